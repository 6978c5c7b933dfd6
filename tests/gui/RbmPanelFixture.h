#pragma once

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/ImageUtils.h"
#include "WindowTest.h"
#include "base/Files.h"
#include "rbm/RbmBytes.h"
#include "rbm/RbmPanel.h"
#include "ui/PictureImage.h"

// The window on the scripted platform with the RBM half's controls at hand, and a scratch
// folder for archives, pictures and what is exported.
class RbmPanelFixture : public WindowTest {
protected:
  using Bytes = std::vector<std::uint8_t>;

  TestFolder folder_;
  std::filesystem::path dir = folder_.path();
  RbmPanel* panel = find<RbmPanel>("GroupBox3");
  QComboBox* list = find<QComboBox>("ImageListCmb");
  QTableWidget* grid = find<QTableWidget>("RBMInfoVal");
  QLabel* image = find<QLabel>("RBMImg");
  QCheckBox* transparency = find<QCheckBox>("TransparentChk");

  QString write(const std::string& name, const Bytes& bytes) {
    tolvane::writeWholeFile(dir / name, bytes);
    return path(name);
  }
  QString path(const std::string& name) const { return QString::fromStdString((dir / name).string()); }
  Bytes read(const std::string& name) const { return tolvane::readWholeFile(dir / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  // "Open" answered with `file` (nullopt: cancelled).
  void open(std::optional<QString> file) {
    platform.openAnswers.push_back(std::move(file));
    find<QPushButton>("OpenRBMBtn")->click();
  }
  // The user picks item `index` from the list.
  void choose(int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // "&Replace" answered with `picture` (nullopt: cancelled).
  void replace(std::optional<QString> picture) {
    platform.openAnswers.push_back(std::move(picture));
    find<QPushButton>("ChangeRBMBtn")->click();
  }
  void extract(std::optional<QString> target) {
    platform.saveAnswers.push_back(std::move(target));
    find<QPushButton>("ExtractRBMBtn")->click();
  }

  QStringList values() const {
    QStringList shown;
    for (int row = 0; row < grid->rowCount(); ++row) shown << grid->item(row, 1)->text();
    return shown;
  }
  QStringList items() const {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
  }
  std::vector<bool> archiveControlsEnabled() {
    std::vector<bool> enabled;
    for (const char* name : {"ExtractRBMBtn", "ExtractAllRBMBtn", "ChangeRBMBtn", "TransparentChk",
                             "ImageListCmb", "RBMInfoVal"})
      enabled.push_back(find<QWidget>(name)->isEnabled());
    return enabled;
  }

  // What RBMImg draws, and a picture as it would draw it, in one comparable format.
  QImage shownImage() const { return image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32); }
  static QImage drawn(const tolvane::Picture& picture) {
    return toQImage(picture).convertToFormat(QImage::Format_ARGB32);
  }
  // The picture the codec makes of an image's pixels.
  static tolvane::Picture decoded(const tolvane::testing::RbmImage& image) {
    return *tolvane::DecodeBitmap(image.pixels, static_cast<std::uint8_t>(image.header.BitFormat),
                                  image.header.Width, image.header.Height,
                                  [](tolvane::CodecMessage m) { ADD_FAILURE() << "codec message " << int(m); });
  }
};

/*
 * Drives the RSRC2 panel through its own widgets, so a test acts as a user would and then checks
 * the display and the file. A test usually writes a file into the scratch folder, opens it,
 * chooses a picture or frame, and then replaces or inserts. Helpers that raise a dialog queue its
 * answer on the shared platform before clicking, because the dialog takes that answer during the
 * click.
 */
#pragma once

// The RSRC2 half of the window on the scripted platform, with sample files in a scratch
// folder.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedPlatform.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "base/Picture.h"
#include "main/MainFrm.h"
#include "rsrc2/Rsrc2Bytes.h"
#include "rsrc2/Rsrc2Panel.h"

class Rsrc2PanelTest : public ::testing::Test {
protected:
  template <class T = QWidget>
  T& control(const char* name) {
    // findChild matches both object name and type at any depth; a miss throws, so a mistyped name
    // ends the test with that name instead of dereferencing null.
    auto* found = frm_.findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return *found;
  }
  Rsrc2Panel& panel() { return control<Rsrc2Panel>("GroupBox2"); }
  QComboBox& frames() { return control<QComboBox>("AnimsListCmb"); }
  QLabel& image() { return control<QLabel>("RSRC2Img"); }
  QString time() { return control<QLineEdit>("TimeTxt").text(); }
  QTimer& timer() { return *panel().RSRC2Timer; }
  bool enabled(const char* name) { return control(name).isEnabled(); }
  QString status() { return control<QStatusBar>("StatusBar1").currentMessage(); }

  std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }
  static QString text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

  std::filesystem::path writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    tolvane::writeWholeFile(path(name), bytes);
    return path(name);
  }
  // The default name means a later writeFile("boot.cnt", ...) replaces the sample on disk while
  // the window still has it open.
  std::filesystem::path writeSample(const tolvane::testing::Rsrc2Recipe& recipe = {}, const std::string& name = "boot.cnt") {
    return writeFile(name, tolvane::testing::buildRsrc2(recipe).bytes);
  }
  // A BMP file of a 16-bit picture with every pixel `colour`.
  std::filesystem::path writePicture(const std::string& name, std::uint32_t width, std::uint32_t height,
                                     std::uint16_t colour) {
    tolvane::Picture picture(width, height, tolvane::PixelFormat::Rgb565);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) picture.setPixel(x, y, colour);
    return writeFile(name, tolvane::writeBmp(picture));
  }

  void open(const std::filesystem::path& file) {
    // Answers are taken first in, first out. Clicking a disabled button does nothing, so its
    // answer would stay queued for the next open dialog.
    platform_.openAnswers.push_back(text(file));
    control<QPushButton>("OpenRSRC2Btn").click();
  }
  void chooseImage(int item) { panel().RSRC2ImgRadioGrpItems->button(item)->click(); }
  void chooseAnimation(int animation) {
    // The animation buttons belong to item 2 of the image group, so that is selected first.
    chooseImage(2);
    panel().AnimsRadioGrpItems->button(animation)->click();
  }
  // The user picks entry `index` of the frame list.
  void chooseFrame(int index) {
    frames().setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised by
    // hand.
    emit frames().activated(index);
  }
  void replaceWith(const std::optional<std::filesystem::path>& picture) {
    platform_.openAnswers.push_back(picture ? std::optional<QString>(text(*picture)) : std::nullopt);
    control<QPushButton>("ChangeRSRC2Btn").click();
  }
  void insert(const std::optional<QString>& time, const std::optional<std::filesystem::path>& picture) {
    // The two answers sit in separate queues; nullopt cancels only its own dialog.
    platform_.inputAnswers.push_back(time);
    platform_.openAnswers.push_back(picture ? std::optional<QString>(text(*picture)) : std::nullopt);
    control<QPushButton>("InsertRSRC2Btn").click();
  }

  QStringList entries() {
    QStringList list;
    for (int i = 0; i < frames().count(); ++i) list << frames().itemText(i);
    return list;
  }
  // The picture RSRC2Img shows, in 5-6-5.
  QImage shown() { return image().pixmap().toImage().convertToFormat(QImage::Format_RGB16); }
  std::uint16_t shownPixel(int x, int y) {
    // The local copy keeps the pixel memory alive while it is read. Each pixel is one 16-bit word,
    // so x = 3 reads bytes 6 and 7 of the row; x and y must lie inside the picture.
    const QImage picture = shown();
    return reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y))[x];
  }
  bool showsNothing() { return image().pixmap().isNull(); }

  TestFolder folder_;
  ScriptedPlatform platform_;
  // Declared last because it is built from platform_, and so it is also destroyed first.
  TMainFrm frm_{platform_};
};

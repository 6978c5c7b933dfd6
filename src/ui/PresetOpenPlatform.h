#pragma once

#include <QString>
#include <optional>

#include "ui/Platform.h"

// Passes every interaction on to another platform, except that it can answer the next open
// dialog or folder browser itself: a file named on the command line or dropped on the window
// is opened by the page's own "Open" handler, and a dropped folder packed by the builder's
// own handler, with the dialog's answer given.
class PresetOpenPlatform : public Platform {
public:
  explicit PresetOpenPlatform(Platform& inner) : inner_(inner) {}

  // Which dialog an answer is for.
  enum class Dialog { Open, Folder };

  // While it lives, the next dialog of its kind takes `path` without being shown; an answer
  // that no dialog took is forgotten when it ends.
  class Answer {
  public:
    Answer(PresetOpenPlatform& platform, const QString& path, Dialog dialog = Dialog::Open)
        : platform_(platform) {
      platform_.preset_ = Preset{path, dialog};
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() { platform_.preset_.reset(); }

  private:
    PresetOpenPlatform& platform_;
  };

  bool executeOpen(FileDialog& dialog, QWidget* owner) override {
    const auto preset = take(Dialog::Open);
    if (!preset) return inner_.executeOpen(dialog, owner);
    dialog.fileName = *preset;
    return true;
  }
  bool executeSave(FileDialog& dialog, QWidget* owner) override { return inner_.executeSave(dialog, owner); }
  std::optional<QString> browseForFolder(const QString& title, QWidget* owner) override {
    if (auto preset = take(Dialog::Folder)) return preset;
    return inner_.browseForFolder(title, owner);
  }
  MsgResult messageBox(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) override {
    return inner_.messageBox(owner, text, caption, icon, buttons);
  }
  std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value,
                                    int maxLength, QWidget* owner) override {
    return inner_.inputQuery(caption, prompt, value, maxLength, owner);
  }
  void processMessages() override { inner_.processMessages(); }
  void showException(const QString& text) override { inner_.showException(text); }

private:
  struct Preset {
    QString path;
    Dialog dialog;
  };

  // The preset answer when it is for `dialog`; it is given once.
  std::optional<QString> take(Dialog dialog) {
    if (!preset_ || preset_->dialog != dialog) return std::nullopt;
    QString path = std::move(preset_->path);
    preset_.reset();
    return path;
  }

  Platform& inner_;
  std::optional<Preset> preset_;
};

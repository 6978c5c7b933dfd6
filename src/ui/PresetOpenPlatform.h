#pragma once

#include <QString>
#include <optional>

#include "ui/Platform.h"

// Passes every interaction on to another platform, except that it can answer the next open
// dialog itself: a file named on the command line is opened by the page's own "Open"
// handler, with the dialog's answer given.
class PresetOpenPlatform : public Platform {
public:
  explicit PresetOpenPlatform(Platform& inner) : inner_(inner) {}

  // While it lives, the next open dialog takes `path` without being shown; an answer that no
  // dialog took is forgotten when it ends.
  class Answer {
  public:
    Answer(PresetOpenPlatform& platform, const QString& path) : platform_(platform) {
      platform_.preset_ = path;
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() { platform_.preset_.reset(); }

  private:
    PresetOpenPlatform& platform_;
  };

  bool executeOpen(FileDialog& dialog, QWidget* owner) override {
    if (!preset_) return inner_.executeOpen(dialog, owner);
    dialog.fileName = *preset_;
    preset_.reset();
    return true;
  }
  bool executeSave(FileDialog& dialog, QWidget* owner) override { return inner_.executeSave(dialog, owner); }
  std::optional<QString> browseForFolder(const QString& title, QWidget* owner) override {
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
  Platform& inner_;
  std::optional<QString> preset_;
};

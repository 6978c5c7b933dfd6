#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "ui/Platform.h"

// A platform that answers dialogs from queues filled by the test and records every box,
// dialog and error. A dialog shown with no answer queued fails the test and is cancelled.
class ScriptedPlatform : public Platform {
public:
  struct Box {
    QWidget* owner;
    QString text;
    QString caption;
    MsgIcon icon;
    MsgButtons buttons;
  };
  struct Input {
    QString caption, prompt, value;
    int maxLength;
  };

  // nullopt cancels the dialog.
  std::deque<std::optional<QString>> openAnswers, saveAnswers, folderAnswers, inputAnswers;
  // Answers to Yes/No boxes; OK boxes need none.
  std::deque<MsgResult> questionAnswers;

  std::vector<FileDialog> openDialogs, saveDialogs;  // each dialog's state when shown
  std::vector<QString> folderTitles;
  std::vector<Box> boxes;
  std::vector<Input> inputs;
  std::vector<QString> exceptions;
  int processMessagesCalls = 0;
  // Runs where the window lets other events in, as a user acting meanwhile would.
  std::function<void()> whileProcessingMessages;

  bool executeOpen(FileDialog& dialog, QWidget*) override {
    openDialogs.push_back(dialog);
    return answerFileDialog(dialog, openAnswers, "open");
  }
  bool executeSave(FileDialog& dialog, QWidget*) override {
    saveDialogs.push_back(dialog);
    return answerFileDialog(dialog, saveAnswers, "save");
  }
  std::optional<QString> browseForFolder(const QString& title, QWidget*) override {
    folderTitles.push_back(title);
    return next(folderAnswers, "folder browser");
  }
  MsgResult messageBox(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) override {
    boxes.push_back({owner, text, caption, icon, buttons});
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    if (questionAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return MsgResult::No;
    }
    const MsgResult answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
  }
  std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value,
                                    int maxLength, QWidget*) override {
    inputs.push_back({caption, prompt, value, maxLength});
    return next(inputAnswers, "input dialog");
  }
  void processMessages() override {
    ++processMessagesCalls;
    if (whileProcessingMessages) whileProcessingMessages();
  }
  void showException(const QString& text) override { exceptions.push_back(text); }

private:
  static std::optional<QString> next(std::deque<std::optional<QString>>& answers, const char* what) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    const bool cancelled = !answers.front().has_value();
    const QString answer = answers.front().value_or(QString());
    answers.pop_front();
    if (cancelled) return std::nullopt;
    return answer;
  }
  static bool answerFileDialog(FileDialog& dialog, std::deque<std::optional<QString>>& answers,
                               const char* what) {
    const auto answer = next(answers, what);
    if (!answer) return false;
    dialog.fileName = *answer;
    return true;
  }
};

// Box `i` of those `platform` has shown has these text, caption, icon and buttons, and `owner`
// (the window, or nullptr for a box without one). A failure names the caller's line.
inline void expectBox(const ScriptedPlatform& platform, std::size_t i, const QString& text, const QString& caption,
                      MsgIcon icon, QWidget* owner, MsgButtons buttons = MsgButtons::Ok,
                      const std::source_location where = std::source_location::current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "message box " + std::to_string(i));
  ASSERT_LT(i, platform.boxes.size());
  const auto& box = platform.boxes[i];
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, caption);
  EXPECT_EQ(box.icon, icon);
  EXPECT_EQ(box.buttons, buttons);
  EXPECT_EQ(box.owner, owner);
}

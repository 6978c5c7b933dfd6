#pragma once

#include <QString>
#include <optional>

class QWidget;

// Every modal interaction of the window goes through this seam, so that tests can answer
// dialogs and read message boxes without a screen.
enum class MsgIcon { None, Error, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

struct FileDialog {          // state of one dialog component (OpenDialog1, SaveImgDlg, ...)
  QString filter;            // "Desc|pattern|Desc|pattern", exactly as the layout gives it
  int filterIndex = 1;
  QString defaultExt;
  QString fileName;          // kept between uses for the window's own dialogs
  bool overwritePrompt = false, pathMustExist = false, fileMustExist = false;
};

class Platform {
public:
  virtual ~Platform() = default;
  virtual bool executeOpen(FileDialog&, QWidget* owner) = 0;     // false: cancelled
  virtual bool executeSave(FileDialog&, QWidget* owner) = 0;     // save and save-picture
  virtual std::optional<QString> browseForFolder(const QString& title, QWidget* owner) = 0;
  virtual MsgResult messageBox(QWidget* owner /* nullptr: no owner */, const QString& text,
                               const QString& caption, MsgIcon, MsgButtons) = 0;
  virtual std::optional<QString> inputQuery(const QString& caption, const QString& prompt,
                                            const QString& value, int maxLength,
                                            QWidget* owner) = 0;  // nullopt: cancelled
  virtual void processMessages() = 0;
  virtual void showException(const QString& text) = 0;         // central error handler
};

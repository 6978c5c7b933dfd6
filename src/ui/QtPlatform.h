#pragma once

#include <QStringList>
#include <QValidator>

#include "ui/Platform.h"

// The platform seam on the desktop: Qt's file dialogs, message boxes and input dialog.
class QtPlatform : public Platform {
public:
  bool executeOpen(FileDialog& dialog, QWidget* owner) override;
  bool executeSave(FileDialog& dialog, QWidget* owner) override;
  std::optional<QString> browseForFolder(const QString& title, QWidget* owner) override;
  MsgResult messageBox(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) override;
  std::optional<QString> inputQuery(const QString& caption, const QString& prompt,
                                    const QString& value, int maxLength, QWidget* owner) override;
  void processMessages() override;
  void showException(const QString& text) override;
};

// "Desc|pattern|Desc|pattern" as Qt's name filters, one per pair: "Desc (*.a *.b)".
QStringList qtNameFilters(const QString& filter);

// Limits what the user types to `maxLength` characters while keeping a longer preset
// whole: the text may not grow past the larger of the limit and its current length.
class TypingLimit : public QValidator {
public:
  TypingLimit(int maxLength, int presetLength, QObject* parent = nullptr);
  State validate(QString& input, int& position) const override;

private:
  int maxLength_;
  mutable int currentLength_;
};

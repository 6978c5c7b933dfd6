/*
 * Carries out the window's modal interactions with Qt's own dialogs. Opening and saving share one
 * routine, which loads a FileDialog state into a QFileDialog and writes the user's choice back.
 * Filter texts are converted to Qt's form on the way in, and the chosen filter is turned back into
 * an index on the way out. Text input is limited by a validator that remembers the last accepted
 * length.
 */
#include "ui/QtPlatform.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QValidator>

namespace {

// Gives the 1-based index that FileDialog keeps: the second filter yields 2, and a text not in the
// list yields 1.
int filterPosition(const QStringList& filters, const QString& selected) {
  const auto at = filters.indexOf(selected);
  return at < 0 ? 1 : int(at) + 1;
}

// Writes to `state` only after acceptance, so a cancelled dialog leaves its file name and filter
// index as they were.
bool runFileDialog(FileDialog& state, QWidget* owner, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen && state.fileMustExist ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !state.overwritePrompt);
  const QStringList filters = qtNameFilters(state.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1 and the list from 0; an index outside the list selects the first
    // filter.
    dialog.selectNameFilter(filters.value(state.filterIndex - 1, filters.first()));
  }
  dialog.setDefaultSuffix(state.defaultExt);
  if (!state.fileName.isEmpty()) dialog.selectFile(state.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  state.fileName = dialog.selectedFiles().first();
  state.filterIndex = filterPosition(filters, dialog.selectedNameFilter());
  return true;
}

}  // namespace

TypingLimit::TypingLimit(int maxLength, int presetLength, QObject* parent)
    : QValidator(parent), maxLength_(maxLength), currentLength_(presetLength) {}

QValidator::State TypingLimit::validate(QString& input, int&) const {
  // With a limit of 5 and a preset of 8 characters, deleting one is accepted and lowers
  // currentLength_ to 7; typing it again makes 8, over both bounds, and is refused.
  if (input.size() > maxLength_ && input.size() > currentLength_) return Invalid;
  currentLength_ = int(input.size());
  return Acceptable;
}

QStringList qtNameFilters(const QString& filter) {
  // Removes a pattern list that ends the description, since one is appended below: "Archivos BMP
  // (*.BMP) " with "*.BMP" gives "Archivos BMP (*.BMP)", not the list twice.
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps by pairs; a last description without a pattern is dropped, and an empty filter gives an
  // empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    description.remove(trailingPatterns);
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
    filters << description.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

bool QtPlatform::executeOpen(FileDialog& dialog, QWidget* owner) {
  return runFileDialog(dialog, owner, QFileDialog::AcceptOpen);
}

bool QtPlatform::executeSave(FileDialog& dialog, QWidget* owner) {
  return runFileDialog(dialog, owner, QFileDialog::AcceptSave);
}

std::optional<QString> QtPlatform::browseForFolder(const QString& title, QWidget* owner) {
  const QString folder = QFileDialog::getExistingDirectory(owner, title);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

MsgResult QtPlatform::messageBox(QWidget* owner, const QString& text, const QString& caption,
                                 MsgIcon icon, MsgButtons buttons) {
  // Indexed by the value of MsgIcon, so both must keep the same order.
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Critical,
                                                 QMessageBox::Information, QMessageBox::Question};
  QMessageBox box(kIcons[int(icon)], caption, text,
                  buttons == MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  owner);
  const int answer = box.exec();
  if (buttons == MsgButtons::Ok) return MsgResult::Ok;
  return answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

std::optional<QString> QtPlatform::inputQuery(const QString& caption, const QString& prompt,
                                              const QString& value, int maxLength, QWidget* owner) {
  QInputDialog dialog(owner);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(value);
  // The edit owns the validator. The preset's length goes in as the starting length, so a value
  // longer than maxLength is still acceptable.
  if (auto* edit = dialog.findChild<QLineEdit*>())
    edit->setValidator(new TypingLimit(maxLength, int(value.size()), edit));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void QtPlatform::processMessages() { QCoreApplication::processEvents(); }

void QtPlatform::showException(const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

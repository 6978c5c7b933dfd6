/*
 * Runs the page on which a string table is opened, looked through, edited and saved. A successful
 * open fills table_ and the language list, and selecting a language fills the string list from
 * table_. An edit goes to table_ and to the visible line; the file on disk changes only on a save.
 * Row numbers in both lists serve directly as indexes into the table, so the lists must keep its
 * order.
 */
#include "rsr/RsrPage.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>

#include "base/Files.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/LabelSize.h"
#include "ui/PathText.h"
#include "ui/QtText.h"
#include "rsr/LanguageNames.h"
#include "ui_RsrPage.h"

namespace {

const QString kRsrFilter = QStringLiteral("Archivo RSR (*.rsr) | *.rsr");
// Shown when the version byte is not 1.
const QString kRsrRejected = QStringLiteral("Fichero RSR incorrecto o versión no soportada.\r\nInformar a Trobel");

// The selected line of a single-selection list box, or -1.
int selectedRow(const QListWidget& list) {
  // An item can stay current after it has been deselected, so being current is not enough.
  const auto* item = list.currentItem();
  return item && item->isSelected() ? list.row(item) : -1;
}

// A count label grows and shrinks with its text.
void showCount(QLabel& label, const QString& text) {
  label.setText(text);
  autoSize(label);
}

void errorBox(Platform& platform, QWidget* owner, const QString& text) {
  platform.messageBox(owner, text, QStringLiteral("ERROR"), MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

RsrPage::RsrPage(Platform& platform, StatusText showStatus, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RsrPage>()), platform_(platform),
      showStatus_(std::move(showStatus)) {
  ui->setupUi(this);
  ui->RSRStringList->setFont(lucidaConsoleFont(11));
  connectHandlers();
}

// Defined here because deleting Ui::RsrPage needs its full type, which the header only declares.
RsrPage::~RsrPage() = default;

void RsrPage::connectHandlers() {
  connect(ui->OpenRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::OpenRSRBtnClick));
  // A change of the selection (by mouse, keyboard, or a line deselected) shows the
  // selection's strings; a click that changed nothing, on the line already selected, shows
  // them too. Each click runs the handler once.
  const auto langClick = guarded(platform_, this, &RsrPage::LangListBoxClick);
  // On a click on another line, the press clears the flag, this signal sets it and shows the
  // strings, and the clicked handler then does nothing. On the line already selected the flag
  // stays false, so clicked does the work.
  connect(ui->LangListBox, &QListWidget::itemSelectionChanged, this, [this, langClick] {
    selectionChangedSincePress_ = true;
    langClick();
  });
  connect(ui->LangListBox, &QAbstractItemView::clicked, this, [this, langClick] {
    if (!selectionChangedSincePress_) langClick();
  });
  // Mouse events of an item view arrive at its viewport; a filter on the list itself would not see
  // the presses.
  ui->LangListBox->viewport()->installEventFilter(this);
  connect(ui->ChangeRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::ChangeRSRBtnClick));
  connect(ui->SaveRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::SaveRSRBtnClick));
}

bool RsrPage::eventFilter(QObject* watched, QEvent* event) {
  // The second press of a double click comes as MouseButtonDblClick, so the flag has to be cleared
  // for that type too.
  if (watched == ui->LangListBox->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
    selectionChangedSincePress_ = false;  // seen before the list box acts on the press
  return QWidget::eventFilter(watched, event);
}

void RsrPage::OpenRSRBtnClick() {
  FileDialog dialog;
  dialog.defaultExt = QStringLiteral("RSR");
  dialog.filter = kRsrFilter;
  dialog.pathMustExist = true;
  dialog.fileMustExist = true;
  if (!platform_.executeOpen(dialog, window())) return;

  showStatus_(dialog.fileName);
  ui->RSRStringList->clear();
  showCount(*ui->StringNumLbl, QStringLiteral("Total: 0 cadenas"));
  // table_ and the language list are replaced only after a successful read, so a rejected file or
  // an exception leaves the earlier ones in place, though the string list is already empty by
  // then.
  if (auto table = tolvane::ReadRSR(tolvane::readWholeFile(toPath(dialog.fileName)))) {
    table_ = std::move(*table);
    showLanguages();
  } else {
    errorBox(platform_, window(), kRsrRejected);
  }
  // After a rejected file this counts the languages of the table still loaded, or 0 if there is
  // none.
  const auto count = table_ ? table_->Header.LangCount : 0u;
  showCount(*ui->LangNumLbl, QStringLiteral("Total: %1 lenguajes").arg(count));
}

void RsrPage::showLanguages() {
  QStringList names;
  // One line per entry, repeated names included, so that a row equals the language's position.
  for (const auto& entry : table_->Header.Langs)
    names << fromCp1252(tolvane::LanguageName(entry.LangId));
  ui->LangListBox->clear();
  ui->LangListBox->addItems(names);
}

void RsrPage::LangListBoxClick() {
  ui->RSRStringList->clear();
  const int language = selectedRow(*ui->LangListBox);
  if (language < 0) return;
  // The rows come from showLanguages, which runs once table_ is set, so a selected row means that
  // a table is loaded.
  const auto& strings = table_->RSRStrings[language];
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(strings.size()));
  for (const auto& s : strings) lines << fromCp1252(s);
  ui->RSRStringList->addItems(lines);
  showCount(*ui->StringNumLbl, QStringLiteral("Total: %1 cadenas").arg(strings.size()));
}

void RsrPage::ChangeRSRBtnClick() {
  const int index = selectedRow(*ui->RSRStringList);
  const int language = selectedRow(*ui->LangListBox);
  if (index < 0 || language < 0) return;
  const QString preset = fromCp1252(table_->RSRStrings[language][index]);
  // Cancel yields the preset unchanged.
  const QString text = platform_
                           .inputQuery(QStringLiteral("Modificar Cadena"),
                                       QStringLiteral("Introduzca la nueva cadena:"), preset, 255,
                                       window())
                           .value_or(preset);
  // The text is converted before anything is stored, so a refusal leaves both the table and the
  // shown line as they were.
  auto storable = tolvane::RSRTextOf(text.toStdString());
  switch (storable.refusal) {
    case tolvane::RSRTextRefusal::NotWindows1252:
      errorBox(platform_, window(),
               QStringLiteral("The new text holds characters that an RSR file cannot store "
                              "(Windows-1252 only). The string was not changed."));
      return;
    case tolvane::RSRTextRefusal::ZeroByte:
      errorBox(platform_, window(),
               QStringLiteral("The new text holds a zero byte, which would end the string in the "
                              "RSR file. The string was not changed."));
      return;
    case tolvane::RSRTextRefusal::None:
      break;
  }
  table_->RSRStrings[language][index] = std::move(storable.bytes);
  ui->RSRStringList->item(index)->setText(text);
}

void RsrPage::SaveRSRBtnClick() {
  if (!table_) {
    errorBox(platform_, window(), QStringLiteral("No RSR table is loaded."));
    return;
  }
  FileDialog dialog;
  dialog.defaultExt = QStringLiteral("RSR");
  dialog.filter = kRsrFilter;
  dialog.overwritePrompt = true;
  dialog.pathMustExist = true;
  if (!platform_.executeSave(dialog, window())) return;
  // WriteRSR builds the whole image before replaceFile is called, so a table it refuses throws
  // while the chosen file is still untouched.
  tolvane::replaceFile(toPath(dialog.fileName), tolvane::WriteRSR(*table_));
}

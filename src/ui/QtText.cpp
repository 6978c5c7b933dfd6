/*
 * Converts between Windows-1252 bytes and Qt strings, with UTF-8 as the intermediate form.
 */
#include "ui/QtText.h"

#include "base/Cp1252.h"

QString fromCp1252(std::string_view bytes) {
  return QString::fromStdString(tolvane::cp1252ToUtf8(bytes));
}

std::optional<std::string> toCp1252(const QString& text) {
  return tolvane::utf8ToCp1252(text.toStdString());
}

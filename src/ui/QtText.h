#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252 bytes as shown and edited in the window, and back.
QString fromCp1252(std::string_view bytes);
// nullopt when the text holds a character the code page cannot represent.
std::optional<std::string> toCp1252(const QString& text);

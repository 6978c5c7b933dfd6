#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

// File names between the window's texts and the core's paths, in the host's encoding.
inline std::filesystem::path toPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

inline QString fromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

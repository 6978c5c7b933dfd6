#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

// File-type icons by an entry's name alone: the MIME type that the name's globs give, its
// icon from the icon theme, and a generated icon for a type the theme has none for. No
// file is created or looked at.
struct FileTypeIcon {
  QString key;  // the icon's identity: two types with the same icon share a key
  QIcon icon;
};

class FileIcons {
public:
  FileIcons();
  FileTypeIcon folder() const;
  FileTypeIcon forName(const QString& name);

private:
  FileTypeIcon forMimeType(const QMimeType& type) const;

  QMimeDatabase mimeTypes_;
  QHash<QString, FileTypeIcon> byMimeType_;
  // Matching the database's globs costs more than anything else in an open, so each ending
  // (the name from its first dot on, lower-cased; a name without a dot on its own) is
  // matched once.
  QHash<QString, FileTypeIcon> byEnding_;
};

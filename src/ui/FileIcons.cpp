#include "ui/FileIcons.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// The theme the icons come from when the desktop names none (a bare X session, the
// offscreen platform): the one the setup installs.
constexpr auto kFallbackTheme = "Adwaita";

// A 16 x 16 page in a colour of its own per key, with the key's first letter on it.
QIcon generatedIcon(const QString& key, const QString& letter) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor colour = QColor::fromHsv(static_cast<int>(qHash(key) % 360), 140, 210);
  painter.setPen(colour.darker(160));
  painter.setBrush(colour);
  painter.drawRect(2, 0, 11, 15);
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(2, 2, 12, 13), Qt::AlignCenter, letter.left(1).toUpper());
  return QIcon(pixmap);
}

FileTypeIcon themeIcon(const QString& name) {
  if (name.isEmpty() || !QIcon::hasThemeIcon(name)) return {};
  return {QStringLiteral("theme:") + name, QIcon::fromTheme(name)};
}

// Without a desktop's platform theme Qt looks for icon themes in its resources only; the
// installed themes live in the XDG data folders.
void useInstalledThemeWhenNoneIsSet() {
  if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor")) return;
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths.append(folder);
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
}

}  // namespace

FileIcons::FileIcons() { useInstalledThemeWhenNoneIsSet(); }

FileTypeIcon FileIcons::folder() const {
  if (auto icon = themeIcon(QStringLiteral("folder")); !icon.key.isEmpty()) return icon;
  return {QStringLiteral("generated:folder"), generatedIcon(QStringLiteral("folder"), QStringLiteral("/"))};
}

FileTypeIcon FileIcons::forName(const QString& name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  const QString ending = dot < 0 ? name : name.mid(dot).toLower();
  const auto seen = byEnding_.constFind(ending);
  if (seen != byEnding_.constEnd()) return *seen;
  const QMimeType type = mimeTypes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  auto known = byMimeType_.constFind(type.name());
  if (known == byMimeType_.constEnd()) known = byMimeType_.insert(type.name(), forMimeType(type));
  return *byEnding_.insert(ending, *known);
}

FileTypeIcon FileIcons::forMimeType(const QMimeType& type) const {
  if (auto icon = themeIcon(type.iconName()); !icon.key.isEmpty()) return icon;
  if (auto icon = themeIcon(type.genericIconName()); !icon.key.isEmpty()) return icon;
  const QString subtype = type.name().section(QLatin1Char('/'), 1);
  return {QStringLiteral("generated:") + type.name(), generatedIcon(type.name(), subtype)};
}

/*
 * Paints a handful of pictures in memory, encodes them and saves them with filler sounds as one
 * startup resource. drawBootPicture turns a step number into 16-bit pixels; writeSampleRsrc2 calls
 * it for both still pictures and for the frames, then assembles the bytes and writes them. Text is
 * painted, so a QGuiApplication must exist before the call.
 */
#include "SampleRsrc2.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <string>

#include "base/Files.h"
#include "rsrc2/Rsrc2Assemble.h"
#include "rsrc2/Rsrc2Items.h"

namespace {

// One picture of a startup animation: a handset logo that grows with `step` on a gradient.
tolvane::Picture drawBootPicture(int width, int height, int step, QColor tint) {
  QImage image(width, height, QImage::Format_RGB16);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, tint.darker(300));
  sky.setColorAt(1, tint);
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  // Step 0 gives 12% of the width and a step adds 5%: at width 128, step 4 gives 0.32 * 128 =
  // 40.96 pixels.
  const double radius = width * (0.12 + 0.05 * step);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(width / 2.0, height * 0.42), radius, radius);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), std::max(7, width / 12), QFont::Bold));
  painter.drawText(QRect(0, height * 3 / 4, width, height / 5), Qt::AlignCenter, QStringLiteral("Tolvane"));
  painter.end();
  tolvane::Picture picture(std::uint32_t(width), std::uint32_t(height), tolvane::PixelFormat::Rgb565);
  // Copied row by row, because QImage pads its scan lines to a multiple of four bytes and the
  // picture has its own row length.
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.row(std::uint32_t(y)).data(), image.constScanLine(y), picture.bytesPerLine());
  return picture;
}

}  // namespace

QString writeSampleRsrc2(const QDir& folder) {
  using namespace tolvane;
  const QColor blue(40, 120, 220), orange(220, 90, 40);
  RSRC2Contents contents;
  // The sizes must be set before the loop below, since RSRC2PictureSize reads them from this
  // header.
  contents.header.InternalWidth = 128;
  contents.header.InternalHeight = 160;
  contents.header.ExternalWidth = 96;
  contents.header.ExternalHeight = 64;
  contents.header.HasInternal = contents.header.HasExternal = 1;
  contents.internalPicture = EncodeRSRC2Item(drawBootPicture(128, 160, 4, blue), RSRC2Target::internalPicture());
  contents.externalPicture = EncodeRSRC2Item(drawBootPicture(96, 64, 2, blue), RSRC2Target::externalPicture());
  const std::string sound = "MMMD sample sound";
  contents.sounds.fill({sound.begin(), sound.end()});
  // Indexed by animation, so it needs an entry for every one up to kRSRC2Animations.
  const int frameCounts[] = {5, 3, 4, 2};
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto size = RSRC2PictureSize(contents.header, RSRC2Target::frame(animation, 0));
    for (int j = 0; j < frameCounts[animation]; ++j)
      contents.animations[std::size_t(animation)].push_back(
          {EncodeRSRC2Item(drawBootPicture(int(size.width), int(size.height), j, animation < 2 ? blue : orange),
                           RSRC2Target::frame(animation, std::uint32_t(j))),
           j == 0 ? 0u : std::uint32_t(80 * (j + 1))});
  }
  const QString path = folder.filePath(QStringLiteral("startup.cnt"));
  writeWholeFile(path.toStdString(), AssembleRSRC2(contents));
  return path;
}

// Saves a picture of each page of the window, for the README: tolvane-screenshots OUT_DIR.
// Pages that open files are shown with a small sample file opened through their own
// "Open" button; the samples are written to a temporary folder first.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstring>
#include <deque>
#include <tuple>

#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "main/MainFrm.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "rsrc2/Rsrc2Panel.h"
#include "ui/QtPlatform.h"
#include "rsr/RsrFormat.h"

namespace {

// The desktop platform, except that open dialogs take their answers from a list.
class SamplePlatform : public QtPlatform {
public:
  std::deque<QString> openAnswers;
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    if (openAnswers.empty()) return false;
    dialog.fileName = openAnswers.front();
    openAnswers.pop_front();
    return true;
  }
};

QString writeSampleRsr(const QDir& folder) {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 3;
  table.Header.Langs = {{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 6}};
  table.RSRStrings = {
      {"Menu", "Messages", "Contacts", "Call register", "Settings", "Alarm clock", "Switch off?"},
      {"Men\xFC", "Mitteilungen", "Kontakte", "Anruflisten", "Einstellungen", "Wecker", "Ausschalten?"},
      {"Men\xFA", "Mensajes", "Contactos", "Registro de llamadas", "Ajustes", "Alarma", "\xBF" "Apagar?"},
  };
  const QString path = folder.filePath(QStringLiteral("strings.rsr"));
  tolvane::writeWholeFile(path.toStdString(), tolvane::WriteRSR(table));
  return path;
}

// A small "System" folder packed into a container.
QString writeSampleContainer(const QDir& folder) {
  namespace fs = std::filesystem;
  const fs::path system = fs::path(folder.path().toStdString()) / "System";
  const auto put = [&](const fs::path& name, std::string_view text) {
    fs::create_directories((system / name).parent_path());
    tolvane::writeWholeFile(system / name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  put("Texts/readme.txt",
      "Startup resources of the handset.\r\n\r\nPictures: 240 x 320, 16-bit.\r\nSounds: SMAF.\r\n");
  put("Texts/version.ini", "[version]\r\nfirmware=0.7\r\n");
  put("Sounds/ring.mmf", "MMMD");
  put("Pictures/logo.bmp", "BM");
  put("Pictures/wallpaper.jpg", "JFIF");
  put("Web/index.html", "<html></html>");
  put("boot.bin", std::string(1000, '\0'));
  const QString path = folder.filePath(QStringLiteral("System.cnt"));
  tolvane::buildContainer(system, {}).save(path.toStdString());
  return path;
}

// One picture of a startup animation: a handset logo that grows with `step` on a gradient.
tolvane::Picture drawBootPicture(int width, int height, int step, QColor tint) {
  QImage image(width, height, QImage::Format_RGB16);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, tint.darker(300));
  sky.setColorAt(1, tint);
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = width * (0.12 + 0.05 * step);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(width / 2.0, height * 0.42), radius, radius);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), std::max(7, width / 12), QFont::Bold));
  painter.drawText(QRect(0, height * 3 / 4, width, height / 5), Qt::AlignCenter, QStringLiteral("Tolvane"));
  painter.end();
  tolvane::Picture picture(std::uint32_t(width), std::uint32_t(height), tolvane::PixelFormat::Rgb565);
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.row(std::uint32_t(y)).data(), image.constScanLine(y), picture.bytesPerLine());
  return picture;
}

// An RSRC2 file with 128 x 160 and 96 x 64 pictures, animations of five, three, four and
// two frames and two short sounds.
QString writeSampleRsrc2(const QDir& folder) {
  using namespace tolvane;
  std::vector<std::uint8_t> image(kRSRC2DataOffset);
  TRSRC2Header header;
  TRSRC2Table table;
  header.InternalWidth = 128;
  header.InternalHeight = 160;
  header.ExternalWidth = 96;
  header.ExternalHeight = 64;
  header.HasInternal = header.HasExternal = 1;
  const auto append = [&](const std::vector<std::uint8_t>& bytes) {
    const auto offset = static_cast<std::uint32_t>(image.size());
    image.insert(image.end(), bytes.begin(), bytes.end());
    return std::pair(offset, static_cast<std::uint32_t>(bytes.size()));
  };
  const auto encodedPicture = [](Picture picture, RSRC2Target target) { return EncodeRSRC2Item(picture, target); };
  std::tie(header.InternalOffset, header.InternalSize) =
      append(encodedPicture(drawBootPicture(128, 160, 4, QColor(40, 120, 220)), RSRC2Target::internalPicture()));
  std::tie(header.ExternalOffset, header.ExternalSize) =
      append(encodedPicture(drawBootPicture(96, 64, 2, QColor(40, 120, 220)), RSRC2Target::externalPicture()));
  const int frameCounts[] = {5, 3, 4, 2};
  const QColor tints[] = {QColor(40, 120, 220), QColor(40, 120, 220), QColor(220, 90, 40), QColor(220, 90, 40)};
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    auto& section = table.Sections[std::size_t(animation / 2)];
    if (animation % 2 == 0) {
      const std::string sound = "MMMD sample sound " + std::to_string(animation / 2);
      std::tie(section.SoundOffset, section.SoundSize) = append({sound.begin(), sound.end()});
    }
    const bool external = animation % 2 == 1;
    RSRC2FrameCount(table, animation) = std::uint32_t(frameCounts[animation]);
    for (int j = 0; j < frameCounts[animation]; ++j) {
      const auto target = RSRC2Target::frame(animation, std::uint32_t(j));
      auto& frame = RSRC2Slots(table, animation)[std::size_t(j)];
      std::tie(frame.Offset, frame.Size) = append(encodedPicture(
          drawBootPicture(external ? 96 : 128, external ? 64 : 160, j, tints[animation]), target));
      frame.Duration = j == 0 ? 0 : std::uint32_t(80 * (j + 1));
    }
  }
  StoreRSRC2Tables(image, header, table);
  const QString path = folder.filePath(QStringLiteral("startup.cnt"));
  writeWholeFile(path.toStdString(), image);
  return path;
}

template <class T>
T* control(QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

// The RSRC2 half in animation mode, on the third frame of "Startup".
void openSampleRsrc2(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleRsrc2(folder));
  control<QPushButton>(window, "OpenRSRC2Btn")->click();
  auto* panel = control<Rsrc2Panel>(window, "GroupBox2");
  panel->RSRC2ImgRadioGrpItems->button(2)->click();
  control<QComboBox>(window, "AnimsListCmb")->setCurrentIndex(2);
  panel->AnimsListCmbChange();
}

void openSamples(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleContainer(folder));
  control<QPushButton>(window, "Button1")->click();
  auto* tree = control<QTreeWidget>(window, "TreeView1");
  tree->expandAll();
  const auto readme = tree->findItems(QStringLiteral("readme.txt"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!readme.isEmpty()) tree->setCurrentItem(readme.first());

  platform.openAnswers.push_back(writeSampleRsr(folder));
  control<QPushButton>(window, "OpenRSRBtn")->click();
  control<QListWidget>(window, "LangListBox")->setCurrentRow(0);
  control<QListWidget>(window, "RSRStringList")->setCurrentRow(4);

  openSampleRsrc2(window, platform, folder);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  QTemporaryDir samples;
  SamplePlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  openSamples(mainFrm, platform, QDir(samples.path()));
  auto* pages = control<QTabWidget>(mainFrm, "PageControl1");
  const char* names[] = {"explorer", "rbm-rsrc2", "rsr", "credits"};
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QApplication::processEvents();
    mainFrm.grab().save(out.filePath(QString::fromLatin1(names[page]) + ".png"));
  }
  return 0;
}

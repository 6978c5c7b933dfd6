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

#include "codec/ImageUtils.h"
#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "main/MainFrm.h"
#include "rsrc2/Rsrc2Panel.h"
#include "SampleRsrc2.h"
#include "rbm/RbmFormat.h"
#include "ui/QtPlatform.h"
#include "rsr/RsrFormat.h"

namespace {

// The desktop platform, except that open dialogs take their answers from a list.
class SamplePlatform : public QtPlatform {
public:
  // File names handed out first in, first out, one for each dialog; queue a name before triggering
  // the button that asks for it.
  std::deque<QString> openAnswers;
  // Shows no dialog: the next queued name goes straight into the dialog object. With an empty
  // queue it returns false and leaves the dialog untouched.
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    if (openAnswers.empty()) return false;
    dialog.fileName = openAnswers.front();
    openAnswers.pop_front();
    return true;
  }
};

// LangCount, the entries of Langs and the rows of RSRStrings must agree: three of each here, with
// seven strings per row in the same order. Accented letters are single Latin-1 bytes, such as 0xFC
// for u with umlaut. The literal with 0xBF is split because the A of "Apagar" is a hex digit and
// would otherwise be read as part of the escape.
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
  // The folder to pack is a subfolder, so System.cnt, saved beside it, does not end up among its
  // own input.
  const fs::path system = fs::path(folder.path().toStdString()) / "System";
  // Creates the parent folders first, so a name may contain subfolders. The bytes are passed as a
  // view without a copy, which holds for the temporary string of boot.bin too, as it lives until
  // the call ends.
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
  // A std::string with an explicit length, since a plain literal would end at its first zero byte.
  put("boot.bin", std::string(1000, '\0'));
  const QString path = folder.filePath(QStringLiteral("System.cnt"));
  tolvane::buildContainer(system, {}).save(path.toStdString());
  return path;
}

// Finds a widget by object name at any depth below the window. The result is null when no child
// has both that name and type T, and the callers here use it unchecked, so a renamed widget must
// be renamed here as well.
template <class T>
T* control(QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

// A handset wallpaper: a sky gradient with a sun; `tint` shifts the sky towards red.
tolvane::Picture samplePicture(std::uint32_t width, std::uint32_t height, std::uint32_t tint) {
  tolvane::Picture picture(width, height, tolvane::PixelFormat::Bgr0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const int dx = int(x) - int(width) * 2 / 3, dy = int(y) - int(height) / 3;
      // Compares squared distances to avoid a root: the radius is a fifth of the width. At 120 x
      // 160 the centre is (80, 53) and the limit 120 * 120 / 25 = 576, which is 24 squared.
      const bool sun = dx * dx + dy * dy < int(width * width / 25);
      // Runs from 0 in the top row to just under 255 in the bottom one. Red adds the tint to at
      // most 127, so a tint up to 128 fits in the byte; a larger one could wrap around.
      const auto shade = static_cast<std::uint8_t>(255 * y / height);
      picture.setPixel(x, y, sun ? tolvane::packBgr0(255, 210, 40)
                                 : tolvane::packBgr0(static_cast<std::uint8_t>(shade / 2 + tint),
                                                     static_cast<std::uint8_t>(120 + shade / 3),
                                                     static_cast<std::uint8_t>(255 - shade / 2)));
    }
  return picture;
}

// An RBM archive of three pictures (packed 16-bit, unpacked 16-bit, 18-bit), records back
// to back behind the index.
QString writeSampleRbm(const QDir& folder) {
  using namespace tolvane;
  const struct {
    Picture picture;
    std::uint8_t bitFormat;
    bool pack;
  } images[] = {{samplePicture(120, 160, 0), 16, true},
                {samplePicture(64, 64, 60), 16, false},
                {samplePicture(96, 128, 120), 18, false}};
  // Room for the file header and the whole index is reserved up front; the images are appended
  // behind it and the index entries filled in as their offsets become known.
  std::vector<std::uint8_t> bytes(TRBMHeader::kSize + TRBMIndexEntry::kSize * std::size(images));
  TRBMHeader{0, kRbmMarker, std::uint32_t(std::size(images))}.write(bytes);
  for (std::size_t i = 0; i < std::size(images); ++i) {
    auto picture = images[i].picture;
    const auto stream = EncodeBitmap(picture, images[i].bitFormat, images[i].pack, [](const CodecMessage&) {});
    const auto size = std::uint32_t(stream->size());
    // Must come before the inserts below: bytes.size() is still the offset at which this image's
    // header will start. The last field is 40 more than the size kept in the image header, so a
    // stream of 1000 bytes gives 1040 here and 1000 there. The span is taken anew on each pass
    // because the inserts may move the buffer.
    TRBMIndexEntry{kRbmMarker, 0, std::uint32_t(bytes.size()), size + 40}.write(
        std::span(bytes).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
    std::vector<std::uint8_t> header(TRBMImageHeader::kSize);
    TRBMImageHeader{std::uint32_t(i + 1), 0, size, images[i].pack ? 1u : 0u, picture.width(), picture.height(),
                    images[i].bitFormat, 0, 0, kRbmUnknown3}
        .write(header);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), stream->bytes().begin(), stream->bytes().end());
  }
  const QString path = folder.filePath(QStringLiteral("wallpapers.rbm"));
  tolvane::writeWholeFile(path.toStdString(), bytes);
  return path;
}

// The answer is queued before the click because click() runs directly connected slots before it
// returns, and the dialog takes its name from the queue. The two openers below follow the same
// order.
void openSampleRbm(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleRbm(folder));
  control<QPushButton>(window, "OpenRBMBtn")->click();
}

// The RSRC2 half in animation mode, on the third frame of "Startup".
void openSampleRsrc2(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleRsrc2(folder));
  control<QPushButton>(window, "OpenRSRC2Btn")->click();
  auto* panel = control<Rsrc2Panel>(window, "GroupBox2");
  panel->RSRC2ImgRadioGrpItems->button(2)->click();
  control<QComboBox>(window, "AnimsListCmb")->setCurrentIndex(2);
  // Setting the index from code does not emit the combo box's activated signal, so the panel's
  // handler is called directly, after the index has changed.
  panel->AnimsListCmbChange();
}

void openSamples(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleContainer(folder));
  control<QPushButton>(window, "Button1")->click();
  auto* tree = control<QTreeWidget>(window, "TreeView1");
  tree->expandAll();
  // The file sits below the Texts folder, and without MatchRecursive findItems would look at
  // top-level items alone.
  const auto readme = tree->findItems(QStringLiteral("readme.txt"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!readme.isEmpty()) tree->setCurrentItem(readme.first());

  openSampleRbm(window, platform, folder);

  platform.openAnswers.push_back(writeSampleRsr(folder));
  control<QPushButton>(window, "OpenRSRBtn")->click();
  control<QListWidget>(window, "LangListBox")->setCurrentRow(0);
  // Entry 4 counts from zero: in the sample's first row of strings that is "Settings".
  control<QListWidget>(window, "RSRStringList")->setCurrentRow(4);

  openSampleRsrc2(window, platform, folder);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  QTemporaryDir samples;
  // Declared before the window, as is the temporary folder, so both outlive it: locals are
  // destroyed in reverse order, and the window refers to this platform.
  SamplePlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  openSamples(mainFrm, platform, QDir(samples.path()));
  auto* pages = control<QTabWidget>(mainFrm, "PageControl1");
  // File names by tab index, so they must follow the tab order. A further tab needs a name here,
  // or the loop would read past the end.
  const char* names[] = {"explorer", "rbm-rsrc2", "rsr", "credits"};
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    // Handles the events queued by the page change, such as layout requests, before the window is
    // grabbed.
    QApplication::processEvents();
    mainFrm.grab().save(out.filePath(QString::fromLatin1(names[page]) + ".png"));
  }
  return 0;
}

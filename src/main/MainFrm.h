#pragma once

#include <QWidget>
#include <memory>

#include "main/FilePlacement.h"
#include "ui/ImageExport.h"
#include "ui/Platform.h"
#include "ui/PresetOpenPlatform.h"

class QAbstractButton;
class QLabel;
class ExplorerPage;
class RbmPanel;
class Rsrc2Panel;
class RsrPage;
namespace Ui {
class TMainFrm;
}

// The main window: a fixed-size shell with the page control, the status bar and the
// credits page. Each page owns its controls, its open file and its handlers.
class TMainFrm : public QWidget {
  Q_OBJECT
public:
  explicit TMainFrm(Platform& platform, QWidget* parent = nullptr);
  ~TMainFrm() override;

  // Opens each file on its page through the page's "Open", the dialog answered with the
  // file; a file no page takes is a message box. The last page opened stays shown.
  void openFiles(const QStringList& paths);
  // Files dropped on the window, after the drop has ended: each opens as openFiles opens it,
  // except that a folder dropped on the explorer page is packed by the container builder,
  // its folder browser answered with the folder.
  void dropFiles(const QStringList& paths);

  // The picture export both halves of the RBM && RSRC2 page share, with its dialog.
  const ImageExport& imageExport() const { return imageExport_; }

private:
  void FormCreate();
  void createPages();
  void showStatus(const QString& text);
  void openFile(const QString& path);
  void packFolder(const QString& folder);
  QWidget* pageOf(FilePage page) const;
  void runOpenHandler(FilePage page);
  void createShortcuts();
  QAbstractButton* currentOpenButton();
  void showPageAfter(int step);

  std::unique_ptr<Ui::TMainFrm> ui;
  Platform& platform_;
  // What the pages talk to: the window's platform, able to answer an open dialog itself.
  PresetOpenPlatform pagePlatform_{platform_};
  ImageExport imageExport_{pagePlatform_};
  ExplorerPage* explorer_ = nullptr;
  RbmPanel* rbm_ = nullptr;
  Rsrc2Panel* rsrc2_ = nullptr;
  RsrPage* rsr_ = nullptr;
};

// Places the two credit labels on a page of `pageSize`: the acknowledgements centred and
// raised by twice the author line's height, the author line under them across the same
// width. Halving truncates toward zero; a text taller than the page gives a negative Top.
void PlaceCredits(QSize pageSize, QLabel& creditsLbl, QLabel& credits2Lbl);

// The texts FormCreate puts into the window.
namespace MainFrmText {
extern const char* const Caption;
extern const char* const StatusCredit;
extern const char* const Disclaimer;
extern const char* const Acknowledgements;
extern const char* const AuthorLine;
}  // namespace MainFrmText

/*
 * Shows a container as a tree of nodes and previews its files. Opening one reads the directory
 * records once, filling the widget and the tree_ model side by side, from the same reader calls.
 * File contents are not kept: each preview opens the container again by the dialog's file name and
 * reads just that entry. Selecting a node, the context menu and the buttons all reach their
 * handlers through connectHandlers.
 */
#include "container/ExplorerPage.h"

#include <QMenu>
#include <QScopeGuard>

#include <functional>
#include <vector>

#include "base/Errors.h"
#include "container/ContainerReader.h"
#include "container/ContainerSource.h"
#include "ui/PathText.h"
#include "container/Preview.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/QtText.h"
#include "ui_ExplorerPage.h"

using namespace tolvane;

namespace {

// A file node: owns its copy of the container's entry.
class FileNode : public QTreeWidgetItem {
public:
  // Sets file nodes apart from the plain items used for directories, which lets fileEntryOf check
  // the type before it casts.
  static constexpr int Kind = QTreeWidgetItem::UserType + 1;
  FileNode(QTreeWidgetItem* parent, const TFileEntry& entry)
      : QTreeWidgetItem(parent, QStringList{fromCp1252(entry.name())}, Kind), entry(entry) {}
  const TFileEntry entry;
};

// Adds a node for every entry the reader reports, below the node it was started on, and
// tells the page's model of the tree the same.
class NodeBuilder : public ContainerVisitor {
public:
  // open_ starts with the parent node, so entries at the top level of the record have a node to go
  // under. The model must already have entered the directory that this parent stands for, since it
  // is told only of what lies below.
  NodeBuilder(QTreeWidgetItem* parent, ContainerVisitor& model,
              std::function<void(QTreeWidgetItem*)> directoryAdded,
              std::function<void(QTreeWidgetItem*, const TFileEntry&)> fileAdded)
      : open_{parent}, model_(model), directoryAdded_(std::move(directoryAdded)),
        fileAdded_(std::move(fileAdded)) {}

  // The model and open_ go down and up together, so a file lands in the same directory in both.
  // Passing open_.back() to the item attaches it there, and the parent then owns it.
  void enterDirectory(const TDirEntry& entry) override {
    model_.enterDirectory(entry);
    auto* node = new QTreeWidgetItem(open_.back(), QStringList{fromCp1252(entry.name())});
    directoryAdded_(node);
    open_.push_back(node);
  }
  void leaveDirectory() override {
    model_.leaveDirectory();
    open_.pop_back();
  }
  void file(const TFileEntry& entry) override {
    model_.file(entry);
    fileAdded_(new FileNode(open_.back(), entry), entry);
  }

private:
  std::vector<QTreeWidgetItem*> open_;
  ContainerVisitor& model_;
  std::function<void(QTreeWidgetItem*)> directoryAdded_;
  std::function<void(QTreeWidgetItem*, const TFileEntry&)> fileAdded_;
};

// "System/images/logo.bmp": the node's name and those of the nodes above it.
QString entryPath(const QTreeWidgetItem* node) {
  QString path = node->text(0);
  for (const auto* above = node->parent(); above; above = above->parent()) path = above->text(0) + '/' + path;
  return path;
}

// Directory nodes show image 0: the folder icon, the first image any open adds.
constexpr int kFolderImage = 0;

}  // namespace

ExplorerPage::ExplorerPage(Platform& platform, StatusText showStatus, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ExplorerPage>()), platform_(platform),
      showStatus_(std::move(showStatus)) {
  ui->setupUi(this);
  ui->Label1->setFont(msSansSerifFont(11));
  QPalette red = ui->Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ui->Label1->setPalette(red);
  ui->GroupBox1->setFont(lucidaConsoleFont(13));
  ui->TreeView1->setIconSize(QSize(16, 16));

  OpenDialog1.filter = QStringLiteral(
      "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt");
  SaveDialog1.overwritePrompt = true;
  SaveDialog1.pathMustExist = true;

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Visualizar1 = PopupMenu1->addAction(QStringLiteral("Preview"));
  Visualizar1->setObjectName(QStringLiteral("Visualizar1"));
  // Comes last because it connects Visualizar1, which has to exist by then.
  connectHandlers();
}

ExplorerPage::~ExplorerPage() = default;

void ExplorerPage::connectHandlers() {
  connect(ui->Button1, &QPushButton::clicked, this, guarded(platform_, this, &ExplorerPage::Button1Click));
  connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this,
          guarded(platform_, this, &ExplorerPage::TreeView1Change));
  connect(ui->TreeView1, &QWidget::customContextMenuRequested, this,
          guarded(platform_, this, &ExplorerPage::TreeView1ContextPopup));
  // A double click runs the same handler as the extract button, which ignores directory nodes.
  connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this,
          guarded(platform_, this, &ExplorerPage::ExtractBtnClick));
  connect(Visualizar1, &QAction::triggered, this, guarded(platform_, this, &ExplorerPage::Visualizar1Click));
  connect(ui->ExtractBtn, &QToolButton::clicked, this, guarded(platform_, this, &ExplorerPage::ExtractBtnClick));
  connect(ui->ExtractAllBtn, &QToolButton::clicked, this,
          guarded(platform_, this, &ExplorerPage::ExtractAllBtnClick));
  connect(ui->NewRSRCBtn, &QToolButton::clicked, this, guarded(platform_, this, &ExplorerPage::NewRSRCBtnClick));
  connect(ui->SpeedButton1, &QToolButton::clicked, this,
          guarded(platform_, this, &ExplorerPage::SpeedButton1Click));
}

// Gives null for no node and for a directory, so callers use it as the test for "a file is
// selected". The pointer leads into the node and is good only as long as the node lives.
const TFileEntry* ExplorerPage::fileEntryOf(const QTreeWidgetItem* node) {
  if (!node || node->type() != FileNode::Kind || node->childCount() != 0) return nullptr;
  return &static_cast<const FileNode*>(node)->entry;
}

void ExplorerPage::setExtractButtonsEnabled(bool enabled) {
  ui->ExtractBtn->setEnabled(enabled);
  ui->ExtractAllBtn->setEnabled(enabled);
}

// Each icon key is stored once, and later requests get the same index. After an append the new
// image is the last one: with 3 images before, the list has 4 and the index is 3.
int ExplorerPage::imageFor(const FileTypeIcon& icon) {
  const auto known = iconCache_.constFind(icon.key);
  if (known != iconCache_.constEnd()) return *known;
  ImageList1.append(icon.icon);
  return *iconCache_.insert(icon.key, static_cast<int>(ImageList1.size()) - 1);
}

void ExplorerPage::setImage(QTreeWidgetItem* node, int image) {
  node->setIcon(0, ImageList1.at(image));
  node->setData(0, ImageIndexRole, image);
}

void ExplorerPage::Button1Click() {
  // Emptying the selection first runs TreeView1Change, as any change of the selection does.
  ui->TreeView1->setCurrentItem(nullptr);
  ui->TreeView1->clear();
  // The model is emptied along with the widget, even when the dialog is then cancelled; otherwise
  // "extract all" would still have the leaves of the previous container.
  tree_ = {};
  if (!platform_.executeOpen(OpenDialog1, window())) {
    setExtractButtonsEnabled(false);
    return;
  }
  showStatus_(OpenDialog1.fileName);
  const auto path = toPath(OpenDialog1.fileName);
  const FileSource container(path);
  inFile(path, "a resource container", [&] { addRoots(container); });
  setExtractButtonsEnabled(true);
}

void ExplorerPage::addRoots(const ByteSource& container) {
  // One reader serves all roots, so its limit on listed entries counts the whole container and not
  // each root afresh.
  ContainerReader reader(container);
  const auto header = reader.header();
  // The first open puts the folder icon at image 0, the image of every directory node.
  imageFor(fileIcons_.folder());
  ContainerTreeBuilder model(tree_);
  for (std::uint32_t i = 0; i < header.RootCount; ++i) {
    const auto root = reader.rootEntry(i);
    auto* node = new QTreeWidgetItem(QStringList{fromCp1252(root.name())});
    setImage(node, kFolderImage);
    // Must come before AddChild, whose entries the model adds to the directory opened last.
    model.enterDirectory(root);
    // The subtree is built before the node joins the tree, which spares the view a
    // notification per node; what was read before a failure joins it all the same.
    const auto join = qScopeGuard([&] {
      ui->TreeView1->addTopLevelItem(node);
      model.leaveDirectory();
    });
    AddChild(reader, root.RecordOffset, node, model);
  }
}

// Reads everything below one record into nodes under `parent`. The callbacks capture by reference,
// which holds because readDirectory has finished with them before this returns. A file's icon is
// chosen from its name alone; its contents are not read.
void ExplorerPage::AddChild(ContainerReader& container, std::uint32_t recordOffset,
                            QTreeWidgetItem* parent, ContainerVisitor& model) {
  NodeBuilder builder(
      parent, model, [&](QTreeWidgetItem* node) { setImage(node, kFolderImage); },
      [&](QTreeWidgetItem* node, const TFileEntry&) {
        setImage(node, imageFor(fileIcons_.forName(node->text(0))));
      });
  container.readDirectory(recordOffset, builder);
}

void ExplorerPage::showFileInfo(const QString& name, const QString& size) {
  ui->NameLbl->setText(name);
  ui->NameLbl->adjustSize();
  ui->SizeLbl->setText(size);
  ui->SizeLbl->adjustSize();
}

// The old preview goes first, and name and size are shown before any reading. If the read throws,
// the page thus describes the selected file with an empty memo, not with the text of the one
// before.
void ExplorerPage::TreeView1Change(QTreeWidgetItem* node) {
  ui->Memo1->clear();
  const TFileEntry* entry = fileEntryOf(node);
  if (!entry) {
    showFileInfo(QString(), QString());
    return;
  }
  showFileInfo(node->text(0), QString::number(entry->Size) + QStringLiteral(" bytes"));
  if (isPreviewedOnSelection(entry->name())) loadIntoMemo(ReadEntryData(node, OpenDialog1.fileName));
}

void ExplorerPage::TreeView1ContextPopup(const QPoint& position) {
  if (!fileEntryOf(ui->TreeView1->currentItem())) return;
  // The position is relative to the viewport, not to the tree widget's frame, so the viewport has
  // to do the mapping.
  PopupMenu1->popup(ui->TreeView1->viewport()->mapToGlobal(position));
}

// Loads a file of any name, whereas selecting one loads it only if isPreviewedOnSelection accepts
// the name.
void ExplorerPage::Visualizar1Click() {
  const auto* node = ui->TreeView1->currentItem();
  if (!fileEntryOf(node)) return;
  loadIntoMemo(ReadEntryData(node, OpenDialog1.fileName));
}

// `node` must be a file node: the entry is dereferenced unchecked, and both callers test it
// beforehand.
ByteStream ExplorerPage::ReadEntryData(const QTreeWidgetItem* node, const QString& containerPath) {
  const TFileEntry& entry = *fileEntryOf(node);
  const FileSource container(toPath(containerPath));
  // bytesAt would refuse such a range too, but with a bare ReadError; testing here lets the
  // message give the entry's path and how it runs past the end. The size is that of the file as
  // just reopened, so a container cut short since it was listed is noticed.
  if (!entry.fitsIn(container.size()))
    throw ReadError(std::string(kReadBeyondEnd) + "\n" + entryPath(node).toStdString() + ": " +
                    entry.pastEndText(container.size()));
  return ByteStream(container.bytesAt(entry.DataOffset, entry.Size));
}

void ExplorerPage::loadIntoMemo(const ByteStream& bytes) {
  ui->Memo1->setPlainText(fromCp1252(previewText(bytes.bytes())));
}

void ExplorerPage::SpeedButton1Click() { ui->Memo1->clear(); }

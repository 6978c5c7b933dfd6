/*
 * Gives the explorer tests a window whose dialogs are answered from lists, a scratch folder and
 * pointers to the controls they drive. A test writes containers or plain files below dir, queues
 * its answers in platform, clicks a button and then checks the tree, the memo, the recorded boxes
 * and exceptions or the disk. Answers have to be queued before the click, because the handler asks
 * for them while the click is running.
 */
#pragma once

#include <gtest/gtest.h>

#include "TestFolder.h"
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FolderNames.h"
#include "WindowTest.h"
#include "base/Files.h"
#include "container/ContainerBytes.h"
#include "container/ExplorerPage.h"
#include "main/MainFrm.h"

// The window on the scripted platform, with the explorer page's controls at hand and a
// scratch folder for containers and what is extracted from them.
class ExplorerFixture : public WindowTest {
protected:
  TestFolder folder_;
  // Runs after construction, so dir is still empty while the members below are initialised.
  void SetUp() override {
    dir = folder_.path();
  }

  QString writeContainer(const std::string& name, const tolvane::testing::ContainerBytes& bytes) {
    tolvane::writeWholeFile(dir / name, bytes.bytes());
    return QString::fromStdString((dir / name).string());
  }
  void writeFile(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories((dir / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the content can be read by the
    // next step. Binary mode keeps line ends and NUL bytes as given.
    std::ofstream(dir / relative, std::ios::binary) << content;
  }
  // Opens the container through "&Open".
  void open(const QString& path) {
    platform.openAnswers.push_back(path);
    find<QPushButton>("Button1")->click();
  }
  // Goes down from the top level one name at a time, taking the first child whose text matches. A
  // missing name records a failure and returns null without ending the test, so a caller that uses
  // the result at once relies on the node being there.
  QTreeWidgetItem* node(const QStringList& names) {
    QTreeWidgetItem* current = nullptr;
    for (const auto& name : names) {
      const int count = current ? current->childCount() : tree->topLevelItemCount();
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < count && !next; ++i) {
        auto* child = current ? current->child(i) : tree->topLevelItem(i);
        if (child->text(0) == name) next = child;
      }
      if (!next) {
        ADD_FAILURE() << "no node " << names.join('/').toStdString();
        return nullptr;
      }
      current = next;
    }
    return current;
  }
  static int image(const QTreeWidgetItem* item) {
    // A node with no index stored also gives 0 here, the same value as a directory.
    return item->data(0, ExplorerPage::ImageIndexRole).toInt();
  }
  // Every path below the scratch folder, relative to it.
  std::set<std::string> everything() const { return tolvane::testing::everythingIn(dir); }

  std::filesystem::path dir;
  // These lookups run while the fixture is constructed and need frm to exist by then, which the
  // base class ensures. The pointers do not own the controls, and a changed object name makes its
  // pointer null.
  ExplorerPage* page = frm.findChild<ExplorerPage*>(QStringLiteral("MainSht"));
  QTreeWidget* tree = frm.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
  QPlainTextEdit* memo = frm.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  QLabel* nameLbl = frm.findChild<QLabel*>(QStringLiteral("NameLbl"));
  QLabel* sizeLbl = frm.findChild<QLabel*>(QStringLiteral("SizeLbl"));
  QToolButton* extractBtn = frm.findChild<QToolButton*>(QStringLiteral("ExtractBtn"));
  QToolButton* extractAllBtn = frm.findChild<QToolButton*>(QStringLiteral("ExtractAllBtn"));
};

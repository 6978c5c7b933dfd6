#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "ui/Platform.h"

// Answers every open dialog with one file, or with what `nextOpen` gives. Any box, other
// dialog or error ends the run, since the figures would not be those of a successful open.
class OpenOnlyPlatform : public Platform {
public:
  explicit OpenOnlyPlatform(QString file) : nextOpen([file] { return file; }) {}
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    dialog.fileName = nextOpen();
    return true;
  }
  std::function<QString()> nextOpen;
  bool executeSave(FileDialog&, QWidget*) override { fail("a save dialog"); }
  std::optional<QString> browseForFolder(const QString&, QWidget*) override { fail("a folder browser"); }
  MsgResult messageBox(QWidget*, const QString& text, const QString&, MsgIcon, MsgButtons) override {
    fail(text);
  }
  std::optional<QString> inputQuery(const QString&, const QString&, const QString&, int, QWidget*) override {
    fail("an input dialog");
  }
  void processMessages() override {}
  void showException(const QString& text) override { fail(text); }

private:
  [[noreturn]] static void fail(const QString& what) {
    std::fprintf(stderr, "benchmark stopped by %s\n", qPrintable(what));
    std::abort();
  }
};

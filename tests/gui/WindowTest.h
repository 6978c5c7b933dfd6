#pragma once

#include <gtest/gtest.h>

#include <QStatusBar>

#include "ScriptedPlatform.h"
#include "main/MainFrm.h"

// The main window on the scripted platform, its controls found by name.
class WindowTest : public ::testing::Test {
protected:
  template <class T = QWidget>
  T* find(const char* name) {
    auto* widget = frm.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The status bar's text.
  QString status() { return find<QStatusBar>("StatusBar1")->currentMessage(); }

  ScriptedPlatform platform;
  TMainFrm frm{platform};
};

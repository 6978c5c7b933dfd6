// The central error handler's wrapper and the desktop platform's filter conversion.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <new>

#include "ScriptedPlatform.h"
#include "base/Errors.h"
#include "ui/Guard.h"
#include "ui/QtPlatform.h"

namespace {

// Covers two pieces between the window code and the platform: guarded and runGuarded, which catch
// what a handler throws and pass its text to the platform, and the Qt side's filter conversion and
// typing limit. The small object here supplies handlers that throw or note their argument, and the
// scripted platform collects the error texts.
class Failing : public QObject {
public:
  int calls = 0;
  QObject* lastSender = nullptr;
  void fail() {
    ++calls;
    throw tolvane::Error("Cannot open file \"x.rbm\". No such file or directory");
  }
  void exhaust() { throw std::bad_alloc(); }
  void record(QObject* sender) { lastSender = sender; }
};

TEST(Guard, AFailingHandlerReachesTheCentralErrorHandlerAndCanRunAgain) {
  ScriptedPlatform platform;
  Failing owner;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, &owner, guarded(platform, &owner, &Failing::fail));
  button.click();
  button.click();
  // Qt doesn't support exceptions leaving a slot, so the wrapper has to catch them. The second
  // call shows that the connection still works after the first failure.
  EXPECT_EQ(owner.calls, 2);
  ASSERT_EQ(platform.exceptions.size(), 2u);
  EXPECT_EQ(platform.exceptions[0], "Cannot open file \"x.rbm\". No such file or directory");

  runGuarded(platform, [&] { owner.exhaust(); });
  // bad_alloc is reported with this fixed text rather than its what(), whose wording depends on
  // the standard library.
  EXPECT_EQ(platform.exceptions.back(), "Out of memory");
}

TEST(Guard, SharedHandlersReceiveTheControlThatRaisedTheEvent) {
  ScriptedPlatform platform;
  Failing owner;
  QPushButton first, second;
  second.setProperty("Tag", 1);
  // The sender is bound when the connection is made, so one handler can serve several buttons and
  // tell them apart by their Tag.
  QObject::connect(&first, &QPushButton::clicked, &owner, guarded(platform, &owner, &Failing::record, &first));
  QObject::connect(&second, &QPushButton::clicked, &owner, guarded(platform, &owner, &Failing::record, &second));
  second.click();
  ASSERT_EQ(owner.lastSender, &second);
  EXPECT_EQ(owner.lastSender->property("Tag").toInt(), 1);
  first.click();
  EXPECT_EQ(owner.lastSender, &first);
}

TEST(QtPlatform, FiltersBecomeQtNameFilters) {
  // Captions and patterns alternate, split by |. A pattern list in a caption gets blanks for its
  // semicolons, a caption without one has it appended, as in "Text (*.txt)", and extra blanks are
  // dropped.
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt",
       {"All BIN files (*.bin *.cnt)", "BIN files (*.bin)", "RSRC files (*.cnt)"}},
      {"RBM file (*.rbm) | *.rbm", {"RBM file (*.rbm)"}},
      {"RSRC files             (*.cnt) | *.cnt", {"RSRC files (*.cnt)"}},
      {"Text|*.txt", {"Text (*.txt)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(qtNameFilters(c.filter), c.expected) << c.filter;
}

TEST(QtPlatform, InputTypingIsLimitedButALongerPresetStaysWhole) {
  QLineEdit edit;
  // The typing limit is 5 and the preset is 8 long. The edit is the validator's parent and deletes
  // it.
  edit.setValidator(new TypingLimit(5, 8, &edit));
  edit.setText("12345678");
  EXPECT_EQ(edit.text(), "12345678") << "the preset is kept whole";
  edit.end(false);
  edit.insert("9");
  EXPECT_EQ(edit.text(), "12345678") << "no typing past the preset";
  edit.backspace();
  // Seven characters plus "x" would make 8, which was accepted as the preset but now counts as
  // typing past the limit of 5.
  edit.insert("x");
  EXPECT_EQ(edit.text(), "1234567") << "once shorter, it may not grow back past the limit";
  edit.clear();
  edit.insert("abcdefg");
  EXPECT_EQ(edit.text(), "") << "typing in one piece longer than the limit is refused";
  edit.insert("abcde");
  // The sixth character is refused and the five before it stay.
  edit.insert("f");
  EXPECT_EQ(edit.text(), "abcde");
}

}  // namespace

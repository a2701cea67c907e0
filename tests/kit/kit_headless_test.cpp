// The headless back end: virtual clock, frame limit, message box answers,
// presented frames, clipboard, and the kit's key codes and scripted input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "support/headless_kit.h"

namespace {

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class HeadlessKit : public HeadlessKitTest {};

TEST_F(HeadlessKit, ClockMovesOnlyOnWaitsAndMicrosecondReads) {
  const int64_t start = VirtualClockMicroseconds();
  EXPECT_EQ(GetTickMs(), GetTickMs());  // the millisecond clock reads without advancing
  EXPECT_EQ(VirtualClockMicroseconds(), start);

  WaitMs(16);
  // The virtual clock counts microseconds, so a wait of 16 ms moves it by exactly 16000 without
  // real time passing.
  EXPECT_EQ(VirtualClockMicroseconds(), start + 16000);
  WaitMs(0);
  WaitMs(-5);  // nothing to wait
  EXPECT_EQ(VirtualClockMicroseconds(), start + 16000);

  // Each microsecond read returns the time, then steps it.
  const int64_t a = GetTickMicroseconds();
  const int64_t b = GetTickMicroseconds();
  EXPECT_EQ(a, start + 16000);
  EXPECT_EQ(b, a + 1);
  // The new step applies after the next read, not before it. The clock stands at b + 1 here, so
  // the first read returns b + 1 and moves it on by 10, and the second returns b + 11.
  SetVirtualClockReadStep(10);
  EXPECT_EQ(GetTickMicroseconds(), b + 1);
  EXPECT_EQ(GetTickMicroseconds(), b + 11);
  SetVirtualClockReadStep(0);  // a step of 0 would let spins run forever: taken as 1
  const int64_t c = GetTickMicroseconds();
  EXPECT_EQ(GetTickMicroseconds(), c + 1);
}

// A busy wait ends only because each read moves the clock by 1. The first read in the loop gives a
// difference of 1, and the differences 1 to 16650 pass, which makes 16650 passes; 16651 ends it.
TEST_F(HeadlessKit, SpinOnTheMicrosecondClockEnds) {
  const int64_t start = GetTickMicroseconds();
  int passes = 0;
  while (GetTickMicroseconds() - start <= 16650) ++passes;
  EXPECT_EQ(passes, 16650);
}

TEST_F(HeadlessKit, WaitsAreRecordedWhenAsked) {
  WaitMs(3);
  // The wait of 3 ms before this is not recorded but still moves the clock. A wait of 0 is
  // recorded although it moves nothing.
  RecordKitWaits(true);
  WaitMs(33);
  WaitMs(0);
  EXPECT_EQ(KitRecordedWaits(), (std::vector<int>{33, 0}));
  AdvanceVirtualClock(500);
  // 3 + 33 ms and 500 microseconds make 36500 microseconds, and the millisecond clock drops the
  // fraction.
  EXPECT_EQ(GetTickMs(), 36);
}

// Frames are counted by SampleKitInput, not by pumping messages, so pumping twice around one
// sample does not use up the limit of 2.
TEST_F(HeadlessKit, FrameLimitReportsQuitAfterThatManySamplesAndKeepsReporting) {
  SetKitFrameLimit(2);
  EXPECT_EQ(PumpWindowMessages(), 0);
  SampleKitInput();
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_FALSE(WasClosedByKit());
  SampleKitInput();
  EXPECT_EQ(KitFramesSampled(), 2);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_TRUE(WasClosedByKit());
  SetKitFrameLimit(-1);
  EXPECT_EQ(PumpWindowMessages(), -1);  // a closed window stays closed
}

TEST_F(HeadlessKit, MessageBoxesTakeTheConfiguredAnswer) {
  struct Case {
    const char* answer;  // nullptr: not configured
    int buttons;
    int expected;
  };
  // Without a configured answer the box takes its affirmative button. An answer whose button the
  // box lacks goes to its counterpart: "no" becomes Cancel, "cancel" becomes No, "ok" becomes Yes.
  // A box with OK alone returns OK even for "cancel".
  const Case cases[] = {
      {nullptr, KIT_MB_OK, KIT_ID_OK},          {nullptr, KIT_MB_OKCANCEL, KIT_ID_OK},
      {nullptr, KIT_MB_YESNO, KIT_ID_YES},      {"cancel", KIT_MB_OKCANCEL, KIT_ID_CANCEL},
      {"cancel", KIT_MB_OK, KIT_ID_OK},         {"no", KIT_MB_YESNO, KIT_ID_NO},
      {"yes", KIT_MB_YESNO, KIT_ID_YES},        {"no", KIT_MB_OKCANCEL, KIT_ID_CANCEL},
      {"cancel", KIT_MB_YESNO, KIT_ID_NO},      {"ok", KIT_MB_YESNO, KIT_ID_YES},
  };
  for (const Case& c : cases) {
    // The reset drops the previous case's answer, so a nullptr case really tests the default; the
    // back end has to be chosen again after it.
    ResetKit();
    SelectKitBackend(KitBackend::Headless);
    if (c.answer) {
      ASSERT_TRUE(SetKitMessageBoxAnswer(c.answer));
    }
    ::testing::internal::CaptureStderr();
    const int got = ShowKitMessageBox("line one\r\nline two", "Caption", c.buttons);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.expected) << (c.answer ? c.answer : "(default)") << " buttons " << c.buttons;
    EXPECT_NE(err.find("Caption"), std::string::npos);
    // The CR LF of the text must arrive on stderr as a plain LF.
    EXPECT_NE(err.find("line one\nline two"), std::string::npos) << err;
  }
  EXPECT_FALSE(SetKitMessageBoxAnswer("maybe"));
  // Answers are matched by exact case: "ok" is accepted above, "OK" is not.
  EXPECT_FALSE(SetKitMessageBoxAnswer("OK"));
}

TEST_F(HeadlessKit, PresentedFrameIsACopyKeptOnlyWhenAsked) {
  KitBackScreen().Row(0)[0] = 0xFF112233u;
  PresentFrame();
  EXPECT_TRUE(KitPresentedFrame().Empty());

  KeepPresentedFrame(true);
  PresentFrame();
  // ASSERT rather than EXPECT, because reading Row(0) of an empty frame below would not be valid.
  ASSERT_EQ(KitPresentedFrame().width, 640);
  ASSERT_EQ(KitPresentedFrame().height, 480);
  EXPECT_EQ(KitPresentedFrame().Row(0)[0], 0xFF112233u);
  KitBackScreen().Row(0)[0] = 0xFF000000u;  // drawing after the present does not change what was shown
  EXPECT_EQ(KitPresentedFrame().Row(0)[0], 0xFF112233u);
}

TEST_F(HeadlessKit, BackScreenFollowsTheScreenFormat) {
  ResetKit();
  SelectKitBackend(KitBackend::Headless);
  // The format is set between the reset and InitKit, so the back screen is made with this size
  // instead of 640 by 480.
  SetScreenFormat(320, 240, 32, 60);
  ASSERT_EQ(InitKit(), 0);
  EXPECT_EQ(KitBackScreen().width, 320);
  EXPECT_EQ(KitBackScreen().height, 240);
}

TEST_F(HeadlessKit, ClipboardDisplaysAndWindowState) {
  EXPECT_EQ(GetClipboardText(), "");
  EXPECT_TRUE(SetClipboardText("テキスト"));
  EXPECT_EQ(GetClipboardText(), "テキスト");
  // An empty text is refused and the clipboard keeps what it held.
  EXPECT_FALSE(SetClipboardText(""));
  EXPECT_EQ(GetClipboardText(), "テキスト");
  EXPECT_EQ(CountDisplays(), 1);
  KitRect r;
  ASSERT_TRUE(GetDisplayRect(GetDisplayUnderMouse(), &r));
  EXPECT_GT(r.right, r.left);
  // Displays are numbered from 0, so with one display index 1 is already past the end.
  EXPECT_FALSE(GetDisplayRect(1, &r));
  EXPECT_TRUE(IsWindowActive());
  EXPECT_EQ(GetDesktopColourDepth(), 32);
  EXPECT_GT(GetAvailablePhysicalMemory(), 0u);
}

// Sets an environment variable, or unsets it for a null value, until the end of the scope, then
// puts the earlier state back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may no longer hold it once setenv
    // has run.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  // Empty when the variable was not set, which the destructor must tell apart from a variable set
  // to "".
  std::optional<std::string> old_;
};

TEST(KitLocale, LanguageNameFromTheLocaleVariables) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  // LC_ALL goes before LC_MESSAGES, and that before LANG; the "C" locale or no variable at all
  // gives English.
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", "Japanese"},
      {nullptr, nullptr, "en_GB.UTF-8", "English"},
      {nullptr, nullptr, "C.UTF-8", "English"},
      {nullptr, nullptr, nullptr, "English"},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "Japanese"},
      {"de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "German"},
      {"", nullptr, "ja_JP", "Japanese"},  // an empty variable does not count
  };
  for (const Case& c : cases) {
    // All three are set or unset in every case, so the locale of the machine running the test
    // cannot leak in.
    ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
    EXPECT_EQ(GetSystemLanguageName(), c.expected) << (c.lang ? c.lang : "(no LANG)");
  }
}

TEST(KitBackendChoice, EnvironmentChoosesHeadlessOnlyForOne) {
  for (const auto& [value, headless] :
       std::vector<std::pair<const char*, bool>>{{"1", true}, {"0", false}, {nullptr, false}, {"yes", false}}) {
    ScopedEnv e("VESK_HEADLESS", value);
    // The reset comes after the variable is set, so that the back end is chosen anew from this
    // value.
    ResetKit();
    EXPECT_EQ(KitIsHeadless(), headless) << (value ? value : "(unset)");
  }
  // By now the variable has its earlier value again, and this drops the choice made under the last
  // test value.
  ResetKit();
}

}  // namespace

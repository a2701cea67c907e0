// Notices said once in a player's session: a process a restart starts stays
// quiet about what the processes before it said, and says what is new. Each
// "process" here is the reset of the notices, as at program load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/session_notices.h"

namespace {

std::string Said(const char* notice) {
  ::testing::internal::CaptureStderr();
  SaySessionNotice("vesk-game: %s\n", notice);
  return ::testing::internal::GetCapturedStderr();
}

// A new process of the session: what the one before handed on, taken over.
void StartAfterRestart() {
  HandOnSessionNotices();
  ResetSessionNotices();
  TakeOverSessionNotices();
}

TEST(SessionNotices, ARestartedProcessSaysOnlyWhatIsNew) {
  ResetSessionNotices();
  ::unsetenv(SESSION_NOTICES_VARIABLE);
  TakeOverSessionNotices();  // the player's own start: nothing said before
  EXPECT_EQ(Said("no audio device"), "vesk-game: no audio device\n");
  EXPECT_EQ(Said("folder A cannot be written"), "vesk-game: folder A cannot be written\n");

  StartAfterRestart();
  EXPECT_EQ(std::getenv(SESSION_NOTICES_VARIABLE), nullptr) << "inherited by what the game starts";
  EXPECT_EQ(Said("no audio device"), "");
  EXPECT_EQ(Said("folder B cannot be written"), "vesk-game: folder B cannot be written\n");  // another text

  // The third process knows what both before it said.
  StartAfterRestart();
  for (const char* notice : {"no audio device", "folder A cannot be written", "folder B cannot be written"})
    EXPECT_EQ(Said(notice), "") << notice;
  ResetSessionNotices();
}

// A notice given as a box counts the same: the restarted process shows it no more.
TEST(SessionNotices, ABoxGivenBeforeARestartIsNotGivenAgain) {
  ResetSessionNotices();
  ::unsetenv(SESSION_NOTICES_VARIABLE);
  TakeOverSessionNotices();
  EXPECT_TRUE(NewInSession("fonts are missing"));
  EXPECT_TRUE(NewInSession("fonts are missing")) << "once a process stays the caller's business";
  StartAfterRestart();
  EXPECT_FALSE(NewInSession("fonts are missing"));
  EXPECT_TRUE(NewInSession("other fonts are missing"));
  ResetSessionNotices();
}

// A hand-made or damaged value silences nothing it does not name.
TEST(SessionNotices, AnUnreadableListSilencesNothing) {
  for (const char* value : {"", "zz", ",,,", "not-a-hash,1"}) {
    SCOPED_TRACE(value);
    ResetSessionNotices();
    ::setenv(SESSION_NOTICES_VARIABLE, value, 1);
    TakeOverSessionNotices();
    EXPECT_EQ(std::getenv(SESSION_NOTICES_VARIABLE), nullptr);
    EXPECT_EQ(Said("no audio device"), "vesk-game: no audio device\n");
  }
  ResetSessionNotices();
}

}  // namespace

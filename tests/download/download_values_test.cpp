// The download job's values as a game reads them through system variables 43
// to 48 and 51, against a server on the loopback interface.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "gamedata/game_paths.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "shellstate/game_download.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/loopback_http.h"
#include "support/temp_folder.h"

namespace {

// Each test gets a freshly set up program, a temporary game folder and a live interpreter to act
// as the job's waiter. Tests start a job against a local server, poll it to its end on the test's
// own thread, then compare what the variables read. Read and Write add the short index to
// VARID_SYSTEM_BASE, so tests go through GameVariables and not the job's own state.
class DownloadValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    GameSystem.gameState = 1;
    SetGameFolder(here_.folder().str());
    interpreter_.emplace();
  }
  void TearDown() override {
    // The interpreter goes before the program state is reset, the reverse of the order in SetUp.
    interpreter_.reset();
    ResetProgramState();
  }

  static int32_t Read(int32_t index) { return GameVariables.GetNumber(VARID_SYSTEM_BASE + index); }
  static void Write(int32_t index, int32_t v) { GameVariables.SetNumber(VARID_SYSTEM_BASE + index, v); }

  // Sleeps 5 ms between polls, so a stuck job fails after 2000 frames, at least 10 seconds. The
  // ASSERT leaves only this helper; the calling test carries on.
  void RunToEnd() {
    for (int frame = 0; frame < 2000 && DownloadBusy(); ++frame) {
      PollDownload();
      if (DownloadBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(DownloadBusy()) << "the download never ended";
    PollDownload();
  }

  DownloadRequest Request(const std::string& url) {
    DownloadRequest r;
    r.url = url;
    r.folder = "Dl/";
    r.waiter = interpreter_->Ref();
    return r;
  }

  TempCurrentFolder here_;
  std::optional<Game_Interpreter> interpreter_;
};

TEST_F(DownloadValues, BeforeAnyJobNothingWasReceived) {
  EXPECT_EQ(Read(43), 0);
  EXPECT_EQ(Read(48), -1);
  EXPECT_EQ(Read(51), 0);
  Write(48, -1);  // stops nothing
  EXPECT_FALSE(DownloadBusy());
  Write(51, 200);  // read only
  EXPECT_EQ(Read(51), 0);
}

struct StatusCase {
  int status;
  int32_t result;    // 48
  // Compared only when result is 1, so the zeros in the failing rows are not checked.
  int32_t received;  // 43
};

TEST_F(DownloadValues, TheFinishedJobsResultSizeAndStatus) {
  const StatusCase cases[] = {{200, 1, 5}, {404, -1, 0}, {500, -1, 0}, {302, -1, 0}};
  for (const StatusCase& c : cases) {
    LoopbackHttpServer server([&](const LoopbackRequest&) {
      LoopbackResponse r;
      r.status = c.status;
      r.body = "hello";
      return r;
    });
    ASSERT_TRUE(StartDownload(Request(server.Url("/a.txt"))));
    // Must be read before RunToEnd, while this job has not yet been polled.
    EXPECT_EQ(Read(51), -1) << "no answer yet";
    RunToEnd();
    EXPECT_EQ(Read(48), c.result) << c.status;
    EXPECT_EQ(Read(51), c.status);
    if (c.result == 1) {
      EXPECT_EQ(Read(43), c.received);
      EXPECT_EQ(Read(44), c.received);
      EXPECT_EQ(Read(47), 0);
    }
  }
}

}  // namespace

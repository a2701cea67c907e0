// The download job's two threads: the worker fetches while the main thread
// polls, reads the progress and stops it. CI also runs this binary in a
// ThreadSanitizer build, which links only the layers the job lives in, so the
// fixture puts the job's own state back instead of resetting the whole
// program, and the layers above are stood for by the job's hooks.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/net/zip_reader.h"
#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "support/loopback_http.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// What the hooks saw, and whether they ran on the main thread as the job promises.
struct HookLog {
  std::thread::id mainThread;
  std::vector<int> waits;
  std::vector<std::string> texts;
  bool offMainThread = false;
};
HookLog g_log;

void RecordWait(InterpreterRef, int value) {
  if (std::this_thread::get_id() != g_log.mainThread) g_log.offMainThread = true;
  g_log.waits.push_back(value);
}

void RecordText(const DownloadRequest&, std::string body) {
  if (std::this_thread::get_id() != g_log.mainThread) g_log.offMainThread = true;
  g_log.texts.push_back(std::move(body));
}

class DownloadJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDownloadJob();
    g_log = HookLog{};
    g_log.mainThread = std::this_thread::get_id();
    InstalledDownloadHooks = DownloadHooks{RecordWait, RecordText};
    SetGameFolder(game_.str());
    TestPlayMode = 0;
    GameSystem.gameState = 1;
    GameIniSettings.Proxy = "NO";  // loopback only, whatever the environment says
  }
  void TearDown() override {
    ResetDownloadJob();
    GameIniSettings.Proxy.clear();
    EXPECT_FALSE(g_log.offMainThread) << "a hook ran on the worker thread";
  }

  DownloadRequest Request(const std::string& url) const {
    DownloadRequest r;
    r.url = url;
    r.waiter = InterpreterRef{1, 1};  // the hooks only record it
    return r;
  }

  // Polls as the frame routine does, reading the progress each frame, until
  // the job is over; a job that never ends fails the test instead of hanging it.
  void PollToEnd() {
    for (int frame = 0; frame < 4000 && DownloadBusy(); ++frame) {
      PollDownload();
      received_.push_back(PublishedDownload.received);
      if (DownloadBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(DownloadBusy()) << "the download never ended";
    PollDownload();
  }

  std::vector<std::string> FilesLeft() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(game_.path())) {
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), game_.path()).string());
    }
    return names;
  }

  TempFolder game_;
  std::vector<int32_t> received_;
};

LoopbackResponse Body(std::string body) {
  LoopbackResponse r;
  r.body = std::move(body);
  return r;
}

LoopbackResponse Held(std::string body) {
  LoopbackResponse r = Body(std::move(body));
  r.holdUntilReleased = true;
  return r;
}

// Half the body goes out at once, the rest waits for Release(): the worker is
// stopped while it reads, however fast the machine is.
LoopbackResponse HeldPartWay(std::string body) {
  LoopbackResponse r = Held(std::move(body));
  r.bytesBeforeHold = r.body.size() / 2;
  return r;
}

// Large enough that the worker takes many reads while the main thread polls.
std::string LargeBody() {
  std::string body(2 << 20, 'x');
  for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>('a' + (i / 4096) % 26);
  return body;
}

TEST_F(DownloadJob, FileAndStringResultsAreCompletedOnTheMainThread) {
  const std::string large = LargeBody();
  LoopbackHttpServer server([&](const LoopbackRequest& r) { return Body(r.path == "/big.bin" ? large : "text"); });

  ASSERT_TRUE(StartDownload(Request(server.Url("/big.bin"))));
  PollToEnd();
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(PublishedDownload.received, static_cast<int32_t>(large.size()));
  EXPECT_TRUE(std::is_sorted(received_.begin(), received_.end())) << "progress went backwards";
  EXPECT_EQ(ReadFileText(game_.path() / "big.bin"), large);

  DownloadRequest text = Request(server.Url("/t.txt"));
  text.stringMode = true;
  text.targetMode = 1;
  ASSERT_TRUE(StartDownload(text));
  PollToEnd();
  EXPECT_EQ(g_log.texts, std::vector<std::string>{"text"});
  EXPECT_EQ(g_log.waits, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"big.bin"});
}

// Stopping is safe at every moment of the worker's life: waiting on a server
// that has not answered, reading a long body, and just after it ended.
TEST_F(DownloadJob, StopJoinsTheWorkerAndLeavesNoFile) {
  const std::string large = LargeBody();
  struct Case {
    const char* what;
    LoopbackResponse response;
    bool waitForEnd;
  };
  const Case cases[] = {
      {"server stalled before answering", Held("late"), false},
      {"worker reading a long body", HeldPartWay(large), false},
      {"worker already ended", Body("done"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server([&](const LoopbackRequest&) { return c.response; });
    ASSERT_TRUE(StartDownload(Request(server.Url("/f.bin"))));
    for (int i = 0; i < 4000 && server.Requests().empty(); ++i) {
      PollDownload();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(server.Requests().empty());
    if (c.waitForEnd) {
      PollToEnd();
    } else {
      StopDownload();
      EXPECT_FALSE(DownloadBusy());
      EXPECT_EQ(PublishedDownload.result, -1);
      EXPECT_TRUE(FilesLeft().empty());
    }
    EXPECT_EQ(g_log.waits.back(), 0) << "the waiter was not released";
    server.Release();
    StopDownload();  // a second stop changes nothing
    EXPECT_FALSE(DownloadBusy());
    fs::remove_all(game_.path() / "f.bin");
  }
}

// A job started again and again, each stopped at a different point of its
// transfer, never leaves a worker behind.
TEST_F(DownloadJob, RepeatedStartAndStop) {
  const std::string large = LargeBody();
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Body(large); });
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(StartDownload(Request(server.Url("/r.bin"))));
    for (int frame = 0; frame < round; ++frame) {
      PollDownload();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopDownload();
    PollDownload();  // completes a worker that ended before the stop
    EXPECT_FALSE(DownloadBusy()) << "round " << round;
  }
}

// A zip archive of `count` small entries.
std::string ArchiveOfEntries(int count, const fs::path& where) {
  zipFile zip = zipOpen64(where.c_str(), APPEND_STATUS_CREATE);
  for (int i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i) + ".txt";
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0);
    zipWriteInFileInZip(zip, "x", 1);
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return ReadFileText(where);
}

std::atomic<bool> g_unpacking{false};

// Ending the game while an archive unpacks (a close, a signal, a script's
// stop) stops the unpack at its next piece of data, and the download reads
// as failed.
TEST_F(DownloadJob, StopDuringAnUnpackEndsItAsFailed) {
  TempFolder scratch;
  const std::string archive = ArchiveOfEntries(50, scratch.path() / "many.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Body(archive); });
  g_unpacking = false;
  // The first entry written waits for the stop, so the stop meets the unpack.
  InstalledZipUnpackFaults.entryWritten = [](const std::atomic<bool>* cancel) {
    g_unpacking = true;
    for (int i = 0; i < 5000 && !cancel->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  DownloadRequest r = Request(server.Url("/many.zip"));
  r.folder = "Dl/";
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  for (int frame = 0; frame < 4000 && !g_unpacking; ++frame) {
    PollDownload();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(g_unpacking);
  StopDownload();
  ResetZipUnpackFaults();
  EXPECT_FALSE(DownloadBusy());
  EXPECT_EQ(PublishedDownload.result, -1);
  EXPECT_EQ(g_log.waits.back(), 0);
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"Dl/e0.txt"});
}

}  // namespace

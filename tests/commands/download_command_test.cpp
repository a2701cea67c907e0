// The download command end to end against a server on the loopback
// interface: the script's wait, targets and this-common-event cells, the
// address and request forms, and the refusals.
#include <chrono>
#include <filesystem>
#include <thread>

#include "gamedata/basic_data.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "interpreter/interpreter_fixture.h"
#include "shellstate/game_download.h"
#include "support/loopback_http.h"

namespace interp_test {
namespace {

namespace fs = std::filesystem;

// The first two masks go in the command's bits cell, the shifted ones below in its options cell.
// They combine with OR, as in kEncodeQuery | kUrlAsUtf8 = 4 + 2 = 6.
constexpr int32_t kStringMode = 1, kScriptWaits = 2;
constexpr int32_t kUrlAsUtf8 = 1 << 1, kEncodeQuery = 1 << 2, kPost = 1 << 4, kRequestAsUtf8 = 1 << 5,
                  kEncodeRequest = 1 << 6, kReceivedAsUtf8 = 1 << 8;
// Reads 0 while a download is under way and 1 after it succeeded. A script that writes -1 here
// stops the running job.
constexpr int32_t kDownloadResult = VARID_SYSTEM_BASE + 48;

// With hold set, the server keeps the answer back until Release(), so a test can look at the state
// in the middle of a download.
LoopbackResponse Ok(std::string body, bool hold = false) {
  LoopbackResponse r;
  r.body = std::move(body);
  r.holdUntilReleased = hold;
  return r;
}

// Drives the command the way the game does: a common event holds it, frames run the scripts, and a
// poll after each frame moves the one shared download job along. The tests observe it from both
// ends, through the variables, strings and files the game is left with and through the requests
// the loopback server recorded.
class DownloadCommand : public InterpreterTest {
 protected:
  // The game folder is the current directory, so relative folders in a command and the paths the
  // tests read meet in the same place. The UTF-8 setting is only a default; table-driven tests
  // overwrite it for each case.
  void SetUp() override {
    InterpreterTest::SetUp();
    SetGameFolder(fs::current_path().string());
    GameInfo.utf8 = 1;
  }
  void TearDown() override {
    // A test that leaves early on a failed assertion can leave its job running, so the job is
    // stopped before the base fixture is taken down.
    StopDownload();
    InterpreterTest::TearDown();
  }
  // [260, bits, target] or, with options, [260, bits, target, options].
  static Data_EventCommand Download(int32_t bits, int32_t target, std::vector<std::string> strings, int32_t options = -1) {
    // A negative value selects the short form. Options of 0 still send the fourth cell, so "no
    // options" and "all option bits clear" stay distinct.
    return options < 0 ? Cmd(CMD_DOWNLOAD, {bits, target}, 0, std::move(strings))
                       : Cmd(CMD_DOWNLOAD, {bits, target, options}, 0, std::move(strings));
  }
  // A frame as the frame routine runs it: the scripts, then the job's poll.
  void FrameWithPoll() {
    Frame();
    PollDownload();
  }
  // Frames until the job is over and the scripts have seen it; a job that never
  // ends fails the test instead of hanging it.
  void RunToEnd() {
    // Both conditions are needed: a waiting script is still unfinished when the job ends and needs
    // further frames to go on. While the job is busy each frame sleeps 5 ms, so 2000 frames allow
    // about ten seconds.
    for (int frame = 0; frame < 2000 && (DownloadBusy() || !Idle()); ++frame) {
      FrameWithPoll();
      if (DownloadBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(DownloadBusy()) << "the download never ended";
    ASSERT_TRUE(Idle()) << "the script never ended";
  }
  // Runs common event `n` (set up with `commands`) to the end of its download.
  void RunCommon(int n, EventCommandList commands) {
    if (n > 0) Common(0, {});
    Common(n, std::move(commands));
    Start(n);
    // One frame runs first so that the script reaches its commands; RunToEnd leaves its loop at
    // once if nothing is busy and the scripts are idle.
    FrameWithPoll();
    RunToEnd();
  }
  static std::string FileText(const std::string& name) { return ReadFileText(fs::current_path() / name); }
};

TEST_F(DownloadCommand, TheScriptWaitsForTheFileAndSeesTheResult) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("file body", true); });
  Common(0, {Download(kScriptWaits, 0, {server.Url("/files/a.txt"), "Dl/"}), Set(V + 0, 1)});
  Start(0);
  // Several frames, not one, show that the wait lasts as long as the answer is held.
  for (int i = 0; i < 5; ++i) FrameWithPoll();
  EXPECT_EQ(MainInterpreter().downloadWait, 1);
  EXPECT_EQ(Var(0), 0);  // held at the command while the answer is held back
  EXPECT_EQ(GameVariables.GetNumber(kDownloadResult), 0);
  server.Release();
  RunToEnd();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(FileText("Dl/a.txt"), "file body");
  EXPECT_EQ(GameVariables.GetNumber(kDownloadResult), 1);
  // "file body" is nine bytes long.
  EXPECT_EQ(GameVariables.GetNumber(VARID_SYSTEM_BASE + 43), 9);  // bytes received

  // Without the wait bit the script runs on at once.
  Common(0, {Download(0, 0, {server.Url("/files/b.txt"), "Dl/"}), Set(V + 0, 2)});
  Start(0);
  // V0 is still 1 from the first half, so 2 after a single frame proves that the script passed the
  // command without waiting.
  FrameWithPoll();
  EXPECT_EQ(Var(0), 2);
  server.Release();
  RunToEnd();
  EXPECT_EQ(FileText("Dl/b.txt"), "file body");
}

TEST_F(DownloadCommand, StringTargetsIncludingTheRunningCommonEventsOwnCell) {
  // The body carries a variable code. V0 is set to 8 before the downloads, so "text 8" shows that
  // received text is expanded when stored. Both commands wait, which keeps the second from
  // starting while the first still runs.
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("text \\v[0]"); });
  // Cell 5 of this common event: common event 12's own string cell 5.
  RunCommon(12, {Set(V + 0, 8), Download(kStringMode | kScriptWaits, VARID_THIS_COMMON_SELF + 5, {server.Url("/t.txt"), ""}),
                 Download(kStringMode | kScriptWaits, S + 3, {server.Url("/t.txt"), ""})});
  // The cell number is 15000000 + 12 * 100 + 5: common event 12, cell 5.
  EXPECT_EQ(GameVariables.GetString(15001205), "text 8");
  EXPECT_EQ(Str(3), "text 8");
  EXPECT_FALSE(fs::exists(fs::current_path() / "t.txt"));  // a string result touches no file
}

TEST_F(DownloadCommand, AddressAndQueryForms) {
  struct Case {
    const char* what;
    std::string pathAndQuery;  // after the server's address
    int32_t options;
    int32_t utf8Game;
    std::string received;  // the path and query the server saw
  };
  // In the first case the name "name=a b/c?d" keeps its equals sign, the space becomes a plus, the
  // slash %2F and the second question mark %3F. The kana is E3 81 82 in UTF-8 and 82 A0 in the
  // code page, so the escapes show which encoding was used. The UTF-8 bit counts only in a UTF-8
  // game.
  const Case cases[] = {
      {"a query is percent-encoded after its first question mark", "/q.txt?name=a b/c?d", kEncodeQuery, 1,
       "/q.txt?name=a+b%2Fc%3Fd"},
      {"no question mark: sent unchanged", "/plain.txt", kEncodeQuery, 1, "/plain.txt"},
      {"the game's code page by default", "/q.txt?k=\xE3\x81\x82", kEncodeQuery, 1, "/q.txt?k=%82%A0"},
      {"UTF-8 when asked and the game is UTF-8", "/q.txt?k=\xE3\x81\x82", kEncodeQuery | kUrlAsUtf8, 1,
       "/q.txt?k=%E3%81%82"},
      {"the code page when the game is not UTF-8", "/q.txt?k=\xE3\x81\x82", kEncodeQuery | kUrlAsUtf8, 0,
       "/q.txt?k=%82%A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case keeps its request list to that case alone, so exactly one entry
    // is expected.
    LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("x"); });
    GameInfo.utf8 = c.utf8Game;
    RunCommon(0, {Download(kScriptWaits, 0, {server.Url(c.pathAndQuery), ""}, c.options)});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, c.received);
    EXPECT_EQ(requests[0].method, "GET");
  }
}

TEST_F(DownloadCommand, PostRequestForms) {
  struct Case {
    const char* what;
    int32_t options;
    std::vector<std::string> extra;  // string arguments after the address and folder
    std::string method, contentType, body;
  };
  // Without the encode bit the bytes go out raw, only converted to the chosen encoding. With it,
  // "a b&c=d/e" becomes "a+b&c=d%2Fe": the separators & and = survive. Text between the content
  // markers becomes the header and is cut from the body. The post bit alone, with no third string,
  // does not make a POST.
  const Case cases[] = {
      {"a form in the code page", kPost, {"k=\xE3\x81\x82"}, "POST", "application/x-www-form-urlencoded",
       "k=\x82\xA0"},
      {"UTF-8 when asked", kPost | kRequestAsUtf8, {"k=\xE3\x81\x82"}, "POST", "application/x-www-form-urlencoded",
       "k=\xE3\x81\x82"},
      {"percent-encoded whole", kPost | kEncodeRequest, {"a b&c=d/e"}, "POST", "application/x-www-form-urlencoded",
       "a+b&c=d%2Fe"},
      {"own content type", kPost, {"<<CONTENT>>text/plain<<CONTENT_END>>hello \\v[0]"}, "POST", "text/plain",
       "hello 6"},
      {"no third string: a plain GET", kPost, {}, "GET", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("x"); });
    std::vector<std::string> strings = {server.Url("/p.txt"), ""};
    // The request text must come third, after address and folder; an empty extra list leaves the
    // command with two strings.
    strings.insert(strings.end(), c.extra.begin(), c.extra.end());
    RunCommon(0, {Set(V + 0, 6), Download(kScriptWaits, 0, strings, c.options)});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].body, c.body);
    if (c.method == "POST") { EXPECT_EQ(requests[0].Header("Content-Type"), c.contentType); }
  }
}

TEST_F(DownloadCommand, ReceivedTextIsConvertedUnlessTakenAsUtf8) {
  struct Case {
    const char* what;
    int32_t options;  // -1: a command of three arguments
    int32_t utf8Game;
    std::string received;
  };
  const std::string shiftJis = "\x82\xA0";
  const std::string utf8 = "\xE3\x81\x82";
  // The server sends the bytes 82 A0 each time. Conversion turns them into E3 81 82; they stay as
  // they are only when the bit is set and the game is UTF-8 as well.
  const Case cases[] = {
      {"three arguments convert even in a UTF-8 game", -1, 1, utf8},
      {"taken as it stands", kReceivedAsUtf8, 1, shiftJis},
      {"a code-page game always converts", kReceivedAsUtf8, 0, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server([&](const LoopbackRequest&) { return Ok(shiftJis); });
    GameInfo.utf8 = c.utf8Game;
    RunCommon(0, {Download(kStringMode | kScriptWaits, S + 1, {server.Url("/s.txt"), ""}, c.options)});
    EXPECT_EQ(Str(1), c.received);
  }
}

TEST_F(DownloadCommand, RefusalsAreReportedAndStartNothing) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("x"); });
  struct Case {
    const char* what;
    int32_t target;
    std::string url, folder;
    const char* report;
  };
  // Says that files outside the game folder cannot be written or read, and that "./" is not usable
  // either.
  const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
  const char* kBrowser = "【ダウンロード】「http://」または「https://」から始まるURL以外を開くことはできません。";
  const Case cases[] = {
      {"a folder that climbs out", 0, server.Url("/a.txt"), "../out", kOutside},
      {"a folder with a drive", 0, server.Url("/a.txt"), "C:/out", kOutside},
      {"an absolute folder", 0, server.Url("/a.txt"), "/tmp", kOutside},
      {"a backslash that climbs out", 0, server.Url("/a.txt"), "..\\out", kOutside},
      {"a browser address after a space", -4, " " + server.Url("/a.txt"), "", kBrowser},
      {"a browser address of another scheme", -4, "file:///etc/passwd", "", kBrowser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that a report left by the one before cannot satisfy the check.
    GameErrorContext.lastErrorText.clear();
    Common(0, {Download(kScriptWaits, c.target, {c.url, c.folder}), Set(V + 0, 1)});
    Start(0);
    // Opening the browser shows up as an "[open URL]" line on stderr, so its absence means the
    // address was not handed over.
    testing::internal::CaptureStderr();
    FrameWithPoll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(GameErrorContext.lastErrorText.find(TranslateText(c.report)), std::string::npos)
        << GameErrorContext.lastErrorText;
    EXPECT_EQ(err.find("[open URL]"), std::string::npos);
    EXPECT_FALSE(DownloadBusy());
    EXPECT_EQ(Var(0), 1);  // the command is done; nothing waits
  }
  // The folder cases use a reachable address, so an empty list shows that the folder was refused
  // before any connection was made.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(fs::exists(fs::current_path().parent_path() / "out"));
}

TEST_F(DownloadCommand, TheBrowserGetsTheUtf8AddressAndNoDownloadStarts) {
  // Target -4 hands the address to the browser. The kana stays in UTF-8 although the UTF-8 bit is
  // not set, and only the part after the question mark is encoded, "a b" to "a+b".
  Common(0, {Download(kScriptWaits, -4, {"https://example.invalid/\xE3\x81\x82?q=a b", ""}, kEncodeQuery)});
  Start(0);
  testing::internal::CaptureStderr();
  FrameWithPoll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[open URL] https://example.invalid/\xE3\x81\x82?q=a+b\n"), std::string::npos) << err;
  EXPECT_FALSE(DownloadBusy());
  EXPECT_TRUE(GameErrorContext.lastErrorText.empty()) << GameErrorContext.lastErrorText;
}

TEST_F(DownloadCommand, ASecondStartWhileOneRunsIsReportedWithTheAddressAsWritten) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("slow", true); });
  const std::string second = server.Url("/b\\v[0].txt");
  // Neither command waits, so both run in the first frame, the second while the first answer is
  // still held.
  Common(0, {Download(0, 0, {server.Url("/a.txt"), ""}), Download(0, 0, {second, ""})});
  Start(0);
  FrameWithPoll();
  EXPECT_NE(GameErrorContext.lastErrorText.find(TranslateText("前のインターネット接続が未終了です、以下のURLに接続できませんでした")),
            std::string::npos);
  // The report keeps \v[0] unexpanded, as the script wrote it.
  EXPECT_NE(GameErrorContext.lastErrorText.find(second), std::string::npos);
  server.Release();
  RunToEnd();
  EXPECT_EQ(FileText("a.txt"), "slow");
  // The refused command never reached the server.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(DownloadCommand, AWaitingScriptReplacedByATitlePointIsNotReached) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("late", true); });
  Common(0, {Download(kScriptWaits, 0, {server.Url("/late.txt"), ""}), Set(V + 0, 1)});
  Start(0);
  FrameWithPoll();
  EXPECT_EQ(MainInterpreter().downloadWait, 1);
  // The waiting interpreter goes; a fresh one takes its place.
  ResetMainInterpreter();
  MainInterpreter().Start(true);
  // The answer is released only after the swap, so the job ends with the new interpreter in place.
  // The job does not depend on the script that started it: the file is still written, but the old
  // script's next command does not run.
  server.Release();
  RunToEnd();
  EXPECT_EQ(MainInterpreter().downloadWait, 0);
  EXPECT_EQ(FileText("late.txt"), "late");
  EXPECT_EQ(Var(0), 0);
}

TEST_F(DownloadCommand, AParallelScriptStopsAWaitedDownloadThroughSystemVariable48) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("never", true); });
  Common(0, {Download(kScriptWaits, 0, {server.Url("/stop.txt"), ""}), Set(V + 0, 1)});
  // Common event 1 runs in parallel; it stops the download once V1 is above 0.
  Common(1, {If(V + 1, 0, 0), Cmd(CMD_CASE, {1}), Set(kDownloadResult, -1, 1), Set(V + 1, 0, 1), Cmd(CMD_BRANCH_END)},
         0x03);
  Start(0);
  FrameWithPoll();
  EXPECT_TRUE(DownloadBusy());
  // Raises the condition for common event 1, which then writes -1 to the result and puts V1 back
  // to 0, so it stops the download once and not in every frame.
  GameVariables.SetNumber(V + 1, 1);
  FrameWithPoll();  // the stop returns at once, the held answer never arrives
  EXPECT_FALSE(DownloadBusy());
  FrameWithPoll();
  // A stopped download also ends the wait: the script goes on, the result stays -1 and no file is
  // left.
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(GameVariables.GetNumber(kDownloadResult), -1);
  EXPECT_FALSE(fs::exists(fs::current_path() / "stop.txt"));
  // Released only after the checks, so the end seen above came from the stop and not from an
  // answer.
  server.Release();
}

}  // namespace
}  // namespace interp_test

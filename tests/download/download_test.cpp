// The download job against a server on the loopback interface: files, string
// results, zip archives, refused requests, failures and a stop mid-transfer.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_folder_fallback_for_tests.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/atomic_file.h"
#include "platform/kit.h"
#include "platform/net/http_client.h"
#include "platform/net/zip_reader.h"
#include "shell/game_reset.h"
#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/loopback_http.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    GameSystem.gameState = 1;  // reports show only while the game runs
    SetGameFolder(here_.folder().str());
    interpreter_.emplace();  // registered after the reset, so its token resolves
    GameErrorContext.lastErrorText.clear();
  }
  void TearDown() override {
    interpreter_.reset();
    ResetProgramState();
  }

  // Polls once per "frame" until the job is over; a job that never ends fails
  // the test instead of hanging it.
  void RunToEnd() {
    for (int frame = 0; frame < 2000 && DownloadBusy(); ++frame) {
      PollDownload();
      if (DownloadBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(DownloadBusy()) << "the download never ended";
    PollDownload();
  }

  DownloadRequest FileRequest(const std::string& url, const std::string& folder = "") {
    DownloadRequest r;
    r.url = url;
    r.folder = folder;
    r.waiter = interpreter_->Ref();
    return r;
  }

  fs::path Game(const std::string& relative) const { return here_.folder().path() / relative; }

  // Every file left in the game folder, as relative paths.
  std::vector<std::string> FilesLeft() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(here_.folder().path())) {
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), here_.folder().path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempCurrentFolder here_;
  std::optional<Game_Interpreter> interpreter_;
};

LoopbackResponse Ok(std::string body, bool length = true) {
  LoopbackResponse r;
  r.body = std::move(body);
  r.sendLength = length;
  return r;
}

TEST_F(Download, FileArrivesWithProgressAndReleasesTheWaiter) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("hello file"); });
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/files/a.txt?x=1"), "Dl/")));
  EXPECT_EQ(interpreter_->downloadWait, 1);
  RunToEnd();
  EXPECT_EQ(ReadFileText(Game("Dl/a.txt")), "hello file");
  EXPECT_EQ(interpreter_->downloadWait, 0);
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(PublishedDownload.received, 10);
  EXPECT_EQ(PublishedDownload.total, 10);
  EXPECT_EQ(GameSystem.httpStatus, 200);
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"Dl/a.txt"});  // no temporary file stays
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/files/a.txt?x=1");
  EXPECT_EQ(requests[0].Header("User-Agent"), "VESK RPG EDITOR");
}

TEST_F(Download, AReceiverThatRunsOutOfMemoryFailsTheTransfer) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("hello file"); });
  HttpRequest request;
  request.url = server.Url("/a.txt");
  HttpReceiver receiver;
  receiver.onData = [](const char*, size_t) -> bool { throw std::bad_alloc(); };
  const std::atomic<bool> cancel{false};
  EXPECT_EQ(RunHttpRequest(request, receiver, cancel).outcome, HttpOutcome::kFailed);
}

// The temporary file is made beside the game's files under a plain name: a
// file of the player's that happens to hold that name is never overwritten.
TEST_F(Download, TheTemporaryFileNeverOverwritesAFileOfThatName) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("hello file"); });
  here_.folder().Write("a.txt_tmp", "keep me");
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/a.txt"))));
  RunToEnd();
  EXPECT_EQ(ReadFileText(Game("a.txt")), "hello file");
  EXPECT_EQ(ReadFileText(Game("a.txt_tmp")), "keep me");
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"a.txt", "a.txt_tmp"}));
}

TEST_F(Download, AddressEndingInSlashIsIndexHtmAndUnknownLengthIsMinusOne) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("<html/>", false); });
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/site/"))));
  RunToEnd();
  EXPECT_EQ(ReadFileText(Game("index.htm")), "<html/>");
  EXPECT_EQ(PublishedDownload.total, -1);
  EXPECT_EQ(PublishedDownload.remaining, 0);
}

// The announced length is published as it stands, however large; only the
// no-length mark and a length that no 32-bit value holds read as unknown.
TEST_F(Download, AnnouncedLengthIsPublishedWhileTheBodyArrives) {
  struct Case {
    long long announced;
    int32_t published;
  };
  const Case cases[] = {{150'000'000, 150'000'000}, {100'000'000, -1}};
  for (const Case& c : cases) {
    LoopbackHttpServer server([&](const LoopbackRequest&) {
      LoopbackResponse r = Ok("first bytes");
      r.announcedLength = c.announced;
      r.holdUntilReleased = true;
      r.bytesBeforeHold = 5;
      return r;
    });
    ASSERT_TRUE(StartDownload(FileRequest(server.Url("/big.bin"))));
    PollDownload();
    for (int frame = 0; frame < 2000 && PublishedDownload.received == 0; ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PollDownload();
    }
    EXPECT_EQ(PublishedDownload.received, 5) << c.announced;
    EXPECT_EQ(PublishedDownload.total, c.published) << c.announced;
    EXPECT_EQ(PublishedDownload.remaining > 0, c.published > 0) << c.announced;
    StopDownload();
    server.Release();
  }
}

TEST_F(Download, FailuresLeaveNoFile) {
  LoopbackHttpServer server([](const LoopbackRequest& r) {
    LoopbackResponse response = Ok("gone");
    if (r.path == "/missing.txt") response.status = 404;
    return response;
  });
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/missing.txt"))));
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, -1);
  EXPECT_EQ(GameSystem.httpStatus, 404);
  EXPECT_TRUE(FilesLeft().empty());
  EXPECT_EQ(interpreter_->downloadWait, 0);
  EXPECT_TRUE(GameErrorContext.lastErrorText.empty());  // transport failures end silently

  DownloadRequest other = FileRequest("ftp://127.0.0.1/x.txt");
  ASSERT_TRUE(StartDownload(other));
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, -1);
  EXPECT_TRUE(FilesLeft().empty());
}

TEST_F(Download, RefusedRequests) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("x"); });
  // No file name: refused with its report.
  EXPECT_FALSE(StartDownload(FileRequest(server.Url("/dir/.."))));
  EXPECT_NE(GameErrorContext.lastErrorText.find("URL"), std::string::npos);
  EXPECT_EQ(interpreter_->downloadWait, 0);
  // A folder outside the game: the job ends at once, silently outside test play.
  GameErrorContext.lastErrorText.clear();
  for (const char* folder : {"../up/", "C:/x/", "/etc/", "a/../../b/"}) {
    EXPECT_TRUE(StartDownload(FileRequest(server.Url("/f.txt"), folder))) << folder;
    EXPECT_FALSE(DownloadBusy()) << folder;
  }
  EXPECT_TRUE(GameErrorContext.lastErrorText.empty());
  TestPlayMode = 1;
  EXPECT_TRUE(StartDownload(FileRequest(server.Url("/f.txt"), "..\\up\\")));
  EXPECT_NE(GameErrorContext.lastErrorText.find("[./]"), std::string::npos);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"Game_ErrorLog.txt"});  // the reports' log, nothing downloaded
}

TEST_F(Download, SecondStartWhileBusyIsRefusedAndStopCancels) {
  LoopbackHttpServer server([](const LoopbackRequest&) {
    LoopbackResponse r = Ok("late");
    r.holdUntilReleased = true;
    return r;
  });
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/slow.txt"))));
  EXPECT_FALSE(StartDownload(FileRequest(server.Url("/other.txt"))));
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  StopDownload();
  EXPECT_FALSE(DownloadBusy());
  EXPECT_EQ(interpreter_->downloadWait, 0);
  EXPECT_EQ(PublishedDownload.result, -1);
  server.Release();
  EXPECT_TRUE(FilesLeft().empty());
}

TEST_F(Download, PostSendsTheFormWithItsContentType) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("ok"); });
  struct Case {
    const char* requestText;
    const char* contentType;
    const char* body;
  };
  const Case cases[] = {
      {"a=1&b=2", "application/x-www-form-urlencoded", "a=1&b=2"},
      {"<<CONTENT>>application/json<<CONTENT_END>>{\"k\":1}", "application/json", "{\"k\":1}"},
  };
  for (const Case& c : cases) {
    DownloadRequest r = FileRequest(server.Url("/post.php"));
    r.post = true;
    r.requestText = c.requestText;
    ASSERT_TRUE(StartDownload(r));
    RunToEnd();
    const LoopbackRequest sent = server.Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("Content-Type"), c.contentType);
    EXPECT_EQ(sent.body, c.body);
  }
}

// A string variable as the target receives the body in both modes; only
// string mode keeps the file off the disk.
TEST_F(Download, StringResultGoesToTheVariableWithTextCodesExpanded) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("value=\\self[0]"); });
  const struct {
    bool stringMode;
    std::vector<std::string> files;
  } cases[] = {{true, {}}, {false, {"v.txt"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stringMode ? "string mode" : "file mode");
    fs::remove(Game("v.txt"));
    GameVariables.SetString(VARID_STRING_BASE + 4, "before");
    DownloadRequest r = FileRequest(server.Url("/api/v.txt"));
    r.stringMode = c.stringMode;
    r.targetMode = VARID_STRING_BASE + 4;
    ASSERT_TRUE(StartDownload(r));
    RunToEnd();
    EXPECT_EQ(PublishedDownload.result, 1);
    EXPECT_EQ(GameVariables.GetString(VARID_STRING_BASE + 4).rfind("value=", 0), 0u);
    EXPECT_EQ(GameVariables.GetString(VARID_STRING_BASE + 4).find("\\self"), std::string::npos);
    EXPECT_EQ(FilesLeft(), c.files);
  }
}

TEST_F(Download, DirectConnectionIgnoresTheSystemProxy) {
  LoopbackHttpServer server([](const LoopbackRequest&) { return Ok("direct"); });
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);  // nothing listens there
  GameIniSettings.Proxy = "NO";
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/d.txt"))));
  RunToEnd();
  ::unsetenv("http_proxy");
  EXPECT_EQ(ReadFileText(Game("d.txt")), "direct");
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& where) {
  zipFile zip = zipOpen64(where.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
    zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return ReadFileText(where);
}

TEST_F(Download, ZipArchiveUnpacksInsideTheFolderOnly) {
  TempFolder scratch;
  const std::string archive = ZipOf({{"pack/", ""},
                                     {"pack/one.txt", "1"},
                                     {"pack\\sub\\two.txt", "2"},
                                     {"../escape.txt", "no"},
                                     {"/abs.txt", "no"}},
                                    scratch.path() / "a.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Ok(archive); });
  DownloadRequest r = FileRequest(server.Url("/a.zip"), "Data/Add/");
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"Data/Add/pack/one.txt",
                                                   "Data/Add/pack/sub/two.txt"}));
  EXPECT_FALSE(fs::exists(Game("Data/escape.txt")));
}

// An archive that inflates to more than its disk holds (a zip bomb) stops at
// the entry that would take the room the player's saves need: here the
// volume has room for the small entry and the spare bytes, not for the big one.
TEST_F(Download, ZipEntriesStopBeforeTheyFillTheDisk) {
  TempFolder scratch;
  const std::string archive = ZipOf({{"small.txt", std::string(10, 's')},
                                     {"big.txt", std::string(5000, 'b')},
                                     {"after.txt", "a"}},
                                    scratch.path() / "bomb.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Ok(archive); });
  InstalledAtomicWriteFaults.freeBytes = [](const std::string&) -> int64_t { return kZipSpareBytes + 1000; };
  DownloadRequest r = FileRequest(server.Url("/bomb.zip"), "Data/Add/");
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  RunToEnd();
  ResetAtomicWriteFaults();
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"Data/Add/small.txt"}));
  EXPECT_EQ(PublishedDownload.result, -1);  // a skipped entry is no finished download
}

// Links in the game folder that lead outside it: a download's target folder,
// a zip unpacked into such a folder, and a zip entry below one all fail to
// reach the folder outside, which stays as it was; a pre-placed link where
// the temporary file goes is not followed.
TEST_F(Download, LinksOutOfTheGameFolderReachNothingOutside) {
  TempFolder outside, scratch;
  outside.Write("secret.txt", "secret");
  fs::create_directory_symlink(outside.path(), Game("lnkdir"));
  fs::create_directory_symlink("../" + outside.path().filename().string(), Game("climb"));
  fs::create_symlink(outside.path() / "victim.txt", Game("b.txt_tmp"));
  const std::string archive = ZipOf({{"x.txt", "x"}, {"lnkdir/y.txt", "y"}, {"lnkdir/sub/z.txt", "z"}},
                                    scratch.path() / "a.zip");
  LoopbackHttpServer server([&](const LoopbackRequest& q) { return Ok(q.path == "/a.zip" ? archive : "body"); });
  struct Case {
    const char* what;
    const char* url;
    const char* folder;
    int32_t targetMode;
  } const cases[] = {
      {"file into a linked folder", "/b.txt", "lnkdir", 0},
      {"file into a linked folder's new subfolder", "/b.txt", "lnkdir/sub/", 0},
      {"file into a folder that climbs out", "/b.txt", "climb/", 0},
      {"zip into a linked folder", "/a.zip", "lnkdir/", -2},
      {"zip with entries below a linked folder", "/a.zip", "", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadRequest r = FileRequest(server.Url(c.url), c.folder);
    r.targetMode = c.targetMode;
    ASSERT_TRUE(StartDownload(r));
    RunToEnd();
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(outside.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(ReadFileText(outside.path() / "secret.txt"), "secret");
  }
  EXPECT_TRUE(fs::is_symlink(Game("lnkdir")));
  EXPECT_EQ(ReadFileText(Game("x.txt")), "x");  // the zip's own entries inside still land
}

// The archive unpacked is the very file the download wrote: a link placed at
// the old temporary name, before the body arrives or while it does, leads
// to an outside zip (a document, a spreadsheet) that must never be read in.
TEST_F(Download, TheUnpackReadsTheDownloadedFileNeverANamedOne) {
  TempFolder outside, scratch;
  ZipOf({{"secret.txt", "from outside"}}, outside.path() / "private.docx");
  const std::string archive = ZipOf({{"pack/one.txt", "1"}}, scratch.path() / "race.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) {
    LoopbackResponse r = Ok(archive);
    r.holdUntilReleased = true;
    r.bytesBeforeHold = archive.size() / 2;
    return r;
  });
  fs::create_symlink(outside.path() / "private.docx", Game("race.zip_tmp1"));
  DownloadRequest r = FileRequest(server.Url("/race.zip"), "Data/Add/");
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  for (int frame = 0; frame < 2000 && PublishedDownload.received == 0; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PollDownload();
  }
  // Half the body is in: the name the file would have had is taken now.
  fs::remove(Game("race.zip_tmp"));
  fs::create_symlink(outside.path() / "private.docx", Game("race.zip_tmp"));
  server.Release();
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(ReadFileText(Game("Data/Add/pack/one.txt")), "1");
  EXPECT_FALSE(fs::exists(Game("Data/Add/secret.txt")));
}

// A game folder that cannot be written: the archive lands in the fallback
// folder, where the game reads it, and a link the game ships at the old
// temporary name is never followed.
TEST_F(Download, ZipIntoAGameFolderThatCannotBeWrittenLandsInTheFallback) {
  TempFolder home, outside, scratch;
  ZipOf({{"secret.txt", "from outside"}}, outside.path() / "private.xlsx");
  fs::create_symlink(outside.path() / "private.xlsx", Game("race.zip_tmp"));
  const std::string archive = ZipOf({{"pack/one.txt", "1"}, {"two.txt", "2"}}, scratch.path() / "race.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Ok(archive); });
  ::setenv("XDG_DATA_HOME", home.str().c_str(), 1);
  TreatGameFolderAsReadOnly(true);
  SetGameFolder(here_.folder().str());
  TreatGameFolderAsReadOnly(false);
  DownloadRequest r = FileRequest(server.Url("/race.zip"), "Data/Add/");
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  RunToEnd();
  const fs::path fallback = GameFolderFallback();
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(ReadFileText(fallback / "Data/Add/pack/one.txt"), "1");
  EXPECT_EQ(ReadFileText(fallback / "Data/Add/two.txt"), "2");
  EXPECT_FALSE(fs::exists(fallback / "Data/Add/secret.txt"));
  std::vector<uint8_t> read;
  EXPECT_TRUE(ReadWholeGameFile("Data/Add/pack/one.txt", read));  // the game finds it
}

// The body's file has no name until it is whole: a process killed meanwhile
// leaves nothing, and however many leftovers of older runs hold the names a
// temporary file once took, the download goes through.
TEST_F(Download, TemporaryFilesHaveNoNameAndLeftoversNeverBlock) {
  for (int i = 0; i < 100; ++i) here_.folder().Write(i == 0 ? "a.txt_tmp" : "a.txt_tmp" + std::to_string(i), "old");
  const std::vector<std::string> before = FilesLeft();
  LoopbackHttpServer server([](const LoopbackRequest&) {
    LoopbackResponse r = Ok("hello file");
    r.holdUntilReleased = true;
    r.bytesBeforeHold = 5;
    return r;
  });
  ASSERT_TRUE(StartDownload(FileRequest(server.Url("/a.txt"))));
  for (int frame = 0; frame < 2000 && PublishedDownload.received == 0; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PollDownload();
  }
  ASSERT_EQ(PublishedDownload.received, 5);
  EXPECT_EQ(FilesLeft(), before) << "a name the body could be left under";
  server.Release();
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(ReadFileText(Game("a.txt")), "hello file");
  EXPECT_EQ(FilesLeft().size(), before.size() + 1);
}

// Where the file system has no unnamed files, the body's file takes a name
// nobody can guess, which is gone again whether the download succeeds or fails.
TEST_F(Download, WithoutUnnamedFilesNoTemporaryNameStays) {
  TempFolder scratch;
  const std::string archive = ZipOf({{"z.txt", "z"}}, scratch.path() / "a.zip");
  LoopbackHttpServer server([&](const LoopbackRequest& q) {
    LoopbackResponse r = Ok(q.path == "/a.zip" ? archive : "body");
    if (q.path == "/gone.txt") r.status = 404;
    return r;
  });
  InstalledAtomicWriteFaults.noUnnamedFiles = true;
  const struct {
    const char* url;
    int32_t targetMode;
    int32_t result;
  } cases[] = {{"/f.txt", 0, 1}, {"/a.zip", -2, 1}, {"/gone.txt", 0, -1}};
  for (const auto& c : cases) {
    DownloadRequest r = FileRequest(server.Url(c.url), "Dl/");
    r.targetMode = c.targetMode;
    ASSERT_TRUE(StartDownload(r));
    RunToEnd();
    EXPECT_EQ(PublishedDownload.result, c.result) << c.url;
  }
  ResetAtomicWriteFaults();
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"Dl/f.txt", "Dl/z.txt"}));
}

// Entries take the letter case their names already have on disk, in folders
// listed once; a link among them takes no part in the match.
TEST_F(Download, ZipEntriesMatchTheLetterCaseOnDisk) {
  TempFolder outside, scratch;
  here_.folder().Write("Data/Add/Pack/one.TXT", "old");
  fs::create_directory_symlink(outside.path(), Game("Data/Add/Lnk"));
  const std::string archive = ZipOf({{"pack/ONE.txt", "new"},
                                     {"PACK/two.txt", "2"},
                                     {"pack/Sub/", ""},
                                     {"Pack/SUB/three.txt", "3"},
                                     {"lnk/four.txt", "4"}},
                                    scratch.path() / "case.zip");
  LoopbackHttpServer server([&](const LoopbackRequest&) { return Ok(archive); });
  DownloadRequest r = FileRequest(server.Url("/case.zip"), "Data/Add/");
  r.targetMode = -2;
  ASSERT_TRUE(StartDownload(r));
  RunToEnd();
  EXPECT_EQ(PublishedDownload.result, 1);
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"Data/Add/Pack/Sub/three.txt", "Data/Add/Pack/one.TXT",
                                                   "Data/Add/Pack/two.txt", "Data/Add/lnk/four.txt"}));
  EXPECT_EQ(ReadFileText(Game("Data/Add/Pack/one.TXT")), "new");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A zip of entries whose stated sizes are given, each holding a few bytes.
std::string ZipClaiming(const std::vector<std::pair<std::string, int64_t>>& entries, const fs::path& where) {
  zipFile zip = zipOpen64(where.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, stated] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1, 0);
    zipWriteInFileInZip(zip, "abc", 3);
    zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(stated), 0x352441c2);
  }
  zipClose(zip, nullptr);
  return ReadFileText(where);
}

// What one download and one zip may take: past a cap, or without the spare
// room left on the disk, the download fails and leaves nothing more.
TEST_F(Download, SizeLimitsFailTheDownload) {
  TempFolder scratch;
  const int64_t threeGiB = int64_t{3} << 30;
  const std::string overCap = ZipClaiming({{"a.bin", threeGiB}, {"b.bin", threeGiB}}, scratch.path() / "cap.zip");
  const std::string small = ZipOf({{"s.txt", "s"}}, scratch.path() / "small.zip");
  const int64_t plenty = int64_t{1} << 40;
  struct Case {
    const char* what;
    std::string body;
    long long announced;
    int32_t targetMode;
    int64_t freeBytes;
    std::vector<std::string> left;
  } const cases[] = {
      {"entries past the unpacked cap", overCap, -1, -2, plenty, {"Dl/a.bin"}},
      {"a body announced past the download cap", "x", DOWNLOAD_MAX_BYTES + 1, 0, plenty, {}},
      {"a file without the spare room", "0123456789", -1, 0, kZipSpareBytes + 5, {}},
      {"a zip without the spare room", small, -1, -2, kZipSpareBytes + 5, {}},
  };
  static int64_t free;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server([&](const LoopbackRequest&) {
      LoopbackResponse r = Ok(c.body);
      r.announcedLength = c.announced;
      return r;
    });
    free = c.freeBytes;
    InstalledAtomicWriteFaults.freeBytes = [](const std::string&) { return free; };
    DownloadRequest r = FileRequest(server.Url("/get.zip"), "Dl/");
    r.targetMode = c.targetMode;
    ASSERT_TRUE(StartDownload(r));
    RunToEnd();
    ResetAtomicWriteFaults();
    EXPECT_EQ(PublishedDownload.result, -1);
    EXPECT_EQ(FilesLeft(), c.left);
    fs::remove_all(Game("Dl"));
  }
}

}  // namespace

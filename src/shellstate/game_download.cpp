#include "shellstate/game_download.h"
#include "shellstate/game_download_for_tests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "gamedata/error_report.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "gamedata/unpack_folder_tree.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/net/http_client.h"
#include "platform/net/zip_reader.h"
#include "platform/regular_file.h"
#include "platform/unnamed_file.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

DownloadValues PublishedDownload;

namespace {


constexpr int32_t kUnknownTotal = 100'000'000;
// How often a body on its way to the disk asks for the volume's free space.
constexpr int64_t kFreeSpaceCheckBytes = int64_t{1} << 20;
constexpr char kUserAgent[] = "VESK RPG EDITOR";

// The job. The main thread fills the request before the worker starts and
// reads the worker's results only after `ended` says it is done.
struct Game_Download {
  bool busy = false;
  DownloadRequest request;
  std::string fileName;
  std::string targetPath;  // the game folder and the folder, "/"-separated
  std::string proxy;
  int64_t startMs = 0;

  std::atomic<int32_t> received{0}, total{0}, speed{0}, elapsed{0}, remaining{0}, result{-1};
  std::atomic<int32_t> httpStatus{0};
  std::atomic<bool> cancel{false}, ended{false};
  std::thread worker;

  // Written by the worker, read after `ended`.
  std::string errorLines[3];
  std::string stringResult;

  // A worker still running when the job goes is cancelled and waited for.
  ~Game_Download() {
    cancel = true;
    if (worker.joinable()) worker.join();
  }
};

std::unique_ptr<Game_Download> g_job = std::make_unique<Game_Download>();

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string CollapseDoubleSlashes(std::string path) {
  // Every run of slashes becomes one, in one pass: a folder name of a million
  // slashes from a script would otherwise move the rest of it a million times.
  path.erase(std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; }), path.end());
  return path;
}

// The last component of the address without its query; "index.htm" for an
// address that ends in "/". Names that would mean something else on disk are
// no file name at all.
std::string FileNameOfUrl(const std::string& url) {
  const std::string withoutQuery = url.substr(0, url.find('?'));
  const size_t slash = withoutQuery.rfind('/');
  std::string name = slash == std::string::npos ? withoutQuery : withoutQuery.substr(slash + 1);
  if (!withoutQuery.empty() && withoutQuery.back() == '/') name = "index.htm";
  if (name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos) return "";
  return name;
}

void SetWait(InterpreterRef waiter, int value) {
  if (InstalledDownloadHooks.setWait != nullptr && !waiter.empty()) InstalledDownloadHooks.setWait(waiter, value);
}

// Ends the job: the report when there is one, the values at -1, the waiting
// interpreter released. (The worker's file never had a name, or has its own.)
void FinishJob(Game_Download& job, const std::string& line1, const std::string& line2, const std::string& line3) {
  if (!line1.empty() || !line2.empty() || !line3.empty()) ShowErrorOverlay(0, line1, line2, line3);
  job.stringResult.clear();
  job.total = job.received = job.result = -1;
  job.busy = false;
  SetWait(job.request.waiter, 0);
  job.request.waiter = InterpreterRef{};
}

// ---- the worker ---------------------------------------------------------------

bool UnpacksZip(const Game_Download& job) { return job.request.targetMode == -5 || job.request.targetMode == -2; }

// Where the body goes: the target path, plus the file name when the path
// names a folder (with its trailing separator or without: a folder named
// without one still receives the file, instead of the copy failing on the
// folder itself).
std::string FinalTarget(const Game_Download& job) {
  std::string target = job.targetPath;
  if (!target.empty() && (target.back() == '/' || target.back() == '\\')) {
    target = CollapseDoubleSlashes(target + "/" + job.fileName);
  }
  struct stat status;
  if (StatGameFolderEntry(target, &status) && S_ISDIR(status.st_mode)) target = CollapseDoubleSlashes(target + "/" + job.fileName);
  return target;
}

// The body's file, made without a name in the folder of its final target
// (in the fallback when the game folder cannot be written): a process that
// ends before the body is whole leaves nothing, and no name of the game's
// folder can be taken in advance or swapped while the body arrives. When
// the target's folder cannot be had (a link that leads outside), the body
// is still received beside the game's files, and then fails to be put in place.
struct BodyFile {
  std::optional<GameFolderEntry> place;  // the final target's folder and name
  UnnamedFile file;
};

BodyFile CreateBodyFile(const Game_Download& job, const std::string& finalTarget) {
  BodyFile body;
  body.place = OpenGameFolderEntry(finalTarget, true);
  if (body.place) {
    body.file = UnnamedFile::CreateIn(body.place->folder.Get());
  } else if (const std::optional<GameFolderEntry> beside = OpenGameFolderEntry(job.fileName + "_tmp")) {
    body.file = UnnamedFile::CreateIn(beside->folder.Get());
  }
  return body;
}

HttpRequest BuildRequest(const Game_Download& job) {
  HttpRequest http;
  http.url = job.request.url;
  http.post = job.request.post;
  http.proxy = job.proxy;
  http.userAgent = kUserAgent;
  if (http.post) {
    const std::string& text = job.request.requestText;
    http.contentType = "application/x-www-form-urlencoded";
    http.body = text;
    const size_t open = text.find("<<CONTENT>>");
    const size_t close = open == std::string::npos ? open : text.find("<<CONTENT_END>>", open);
    if (close != std::string::npos) {
      const size_t typeStart = open + std::string_view("<<CONTENT>>").size();
      http.contentType = text.substr(typeStart, close - typeStart);
      http.body = text.substr(close + std::string_view("<<CONTENT_END>>").size());
    }
  }
  return http;
}

// Whether the volume of `fd` has room for `bytes` more and the spare bytes
// every download and zip leaves free.
bool RoomFor(int fd, int64_t bytes) { return FreeBytesOnVolumeOf(fd) >= bytes + kZipSpareBytes; }

// Receives the body into the file (unless in string mode) and into memory for
// a string variable, counting the progress the game shows. A body longer than
// DOWNLOAD_MAX_BYTES, or one the disk has no room for, fails.
bool Transfer(Game_Download& job, int fd) {
  bool writeFailed = false;
  // A string variable as the target receives the body whether or not the
  // file is stored as well.
  const bool keepsText = job.request.stringMode || job.request.targetMode > 0;
  HttpReceiver receiver;
  receiver.onHead = [&](long status, int64_t length) {
    job.httpStatus = static_cast<int32_t>(status);
    // A length no 32-bit count holds reads as no length at all.
    job.total = length < 0 || length > INT32_MAX ? kUnknownTotal : static_cast<int32_t>(length);
    return length <= DOWNLOAD_MAX_BYTES && (fd < 0 || length < 0 || RoomFor(fd, length));
  };
  receiver.onData = [&](const char* bytes, size_t count) {
    const int64_t before = job.received;
    const int64_t received = before + static_cast<int64_t>(count);
    // A string result lives in memory.
    if (received > DOWNLOAD_MAX_BYTES || (keepsText && received > kUnknownTotal)) return false;
    if (fd >= 0 && before / kFreeSpaceCheckBytes != received / kFreeSpaceCheckBytes &&
        !RoomFor(fd, kFreeSpaceCheckBytes)) {
      return false;
    }
    if (fd >= 0 && !WriteAllToFile(fd, bytes, count)) {
      writeFailed = true;
      return false;
    }
    if (keepsText) job.stringResult.append(bytes, count);
    job.received = static_cast<int32_t>(received);
    const int32_t elapsed = static_cast<int32_t>((NowMs() - job.startMs) / 1000);
    job.elapsed = elapsed;
    job.speed = static_cast<int32_t>(received / std::max(elapsed, 1));
    if (job.total != kUnknownTotal) job.remaining = (job.total - job.received) / std::max<int32_t>(job.speed, 1);
    return true;
  };
  const HttpResult outcome = RunHttpRequest(BuildRequest(job), receiver, job.cancel);
  if (outcome.status != 0) job.httpStatus = static_cast<int32_t>(outcome.status);
  return outcome.outcome == HttpOutcome::kDone && !writeFailed;
}

// The whole body, flushed, takes the target's name (replacing a file of that
// name) in the folder it was made in.
bool PutInPlace(BodyFile& body) {
  return body.place && ::fsync(body.file.Fd()) == 0 && body.file.LinkAs(body.place->leaf) && SyncFolder(body.place->folder.Get());
}

void RunWorker(Game_Download& job) {
  const std::string finalTarget = FinalTarget(job);
  BodyFile body;
  if (!job.request.stringMode) {
    body = CreateBodyFile(job, finalTarget);
    if (!body.file) {
      job.errorLines[0] = TranslateText("ネット接続エラー：一時ファイルが作成できませんでした");
      job.errorLines[1] = TranslateText("アクセス制限などの設定をご確認ください");
      job.errorLines[2] = GetGameFolder() + "/" + job.fileName + "_tmp";
      job.result = -1;
      return;
    }
  }
  if (!Transfer(job, body.file ? body.file.Fd() : -1)) {
    job.result = -1;
    return;
  }
  if (UnpacksZip(job)) {
    // Read back through the descriptor that wrote it; the file is never named.
    job.result = ExtractZipArchive(body.file.Fd(), job.targetPath, job.cancel) ? 1 : -1;
  } else if (job.request.stringMode) {
    job.result = 1;
  } else if (PutInPlace(body)) {
    job.result = 1;
  } else {
    job.errorLines[0] = TranslateText(
        "[ダウンロード] ファイルがダウンロードできませんでした。以下のファイルが読み取り専用になっていないかご確認下さい。");
    job.errorLines[1] = finalTarget;
    job.result = -1;
  }
}

void WorkerMain(Game_Download* job) {
  RunWorker(*job);
  job->ended.store(true, std::memory_order_release);
}

// The folder below the game folder, or nothing when it names a place outside.
std::optional<std::string> ConfinedFolder(const std::string& folder) {
  if (folder.find(':') != std::string::npos || folder.find("..") != std::string::npos) return std::nullopt;
  std::optional<std::string> relative = NormaliseRelativePath(folder);
  if (!relative) return std::nullopt;
  return relative;
}

void RefuseFolder(Game_Download& job) {
  if (TestPlayMode != 0) {
    FinishJob(job,
              TranslateText("[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
              TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
              ErrorLocation());
  } else {
    FinishJob(job, "", "", "");
  }
}

std::string ProxySetting() {
  const std::string& host = GameIniSettings.Proxy;
  if (host.empty() || host == "NO") return host;
  return host + ":" + GameIniSettings.ProxyPort;
}

void JoinWorker(Game_Download& job) {
  if (job.worker.joinable()) job.worker.join();
}

}  // namespace

DownloadHooks InstalledDownloadHooks;

bool StartDownload(const DownloadRequest& request) {
  Game_Download& job = *g_job;
  if (job.busy) return false;
  JoinWorker(job);  // a worker completed by the last poll has returned already
  job.busy = true;
  job.request = request;
  SetWait(job.request.waiter, 1);
  job.fileName = FileNameOfUrl(request.url);
  if (job.fileName.empty()) {
    FinishJob(job, TranslateText("URLにファイル名が指定されていません"), "URL : " + request.url, "");
    return false;
  }
  const std::optional<std::string> folder = ConfinedFolder(request.folder);
  if (!folder) {
    RefuseFolder(job);
    return true;
  }
  if (!folder->empty()) CreateGameFolderPath(*folder);
  // A folder given with a trailing separator keeps it: the file name is added to it.
  const bool endsWithSeparator = !request.folder.empty() && (request.folder.back() == '/' || request.folder.back() == '\\');
  job.targetPath = CollapseDoubleSlashes(GetGameFolder() + "/" + *folder + (endsWithSeparator || folder->empty() ? "/" : ""));
  job.proxy = ProxySetting();
  job.startMs = NowMs();
  job.received = job.total = job.speed = job.elapsed = job.remaining = 0;
  job.result = 0;
  job.httpStatus = -1;
  GameSystem.httpStatus = -1;
  for (std::string& line : job.errorLines) line.clear();
  job.stringResult.clear();
  job.cancel = false;
  job.ended = false;
  job.worker = std::thread(WorkerMain, &job);
  return true;
}

void PollDownload() {
  Game_Download& job = *g_job;
  PublishedDownload.received = job.received;
  PublishedDownload.total = job.total == kUnknownTotal ? -1 : job.total.load();
  PublishedDownload.speed = job.speed;
  PublishedDownload.elapsed = job.elapsed;
  PublishedDownload.remaining = job.remaining;
  PublishedDownload.result = job.result;
  if (!job.busy) return;
  GameSystem.httpStatus = job.httpStatus;
  if (!job.ended.load(std::memory_order_acquire)) return;
  JoinWorker(job);
  if (job.result == -1) {
    FinishJob(job, job.errorLines[0], job.errorLines[1], job.errorLines[2]);
    return;
  }
  if (job.request.targetMode > 0 && InstalledDownloadHooks.deliverText != nullptr) {
    InstalledDownloadHooks.deliverText(job.request, std::move(job.stringResult));
  }
  job.stringResult.clear();
  job.busy = false;
  SetWait(job.request.waiter, 0);
  job.request.waiter = InterpreterRef{};
}

void StopDownload() {
  Game_Download& job = *g_job;
  if (job.worker.joinable() && !job.ended.load(std::memory_order_acquire)) {
    job.cancel = true;
    JoinWorker(job);
    FinishJob(job, "", "", "");
    PublishedDownload.result = -1;
  }
}

bool DownloadBusy() { return g_job->busy; }

bool DownloadJobIsFresh() {
  const Game_Download& job = *g_job;
  const DownloadRequest& r = job.request;
  const bool noRequest = r.url.empty() && r.folder.empty() && !r.stringMode && r.targetMode == 0 && r.waiter.empty() &&
                         !r.post && r.requestText.empty() && !r.convert && r.mapId == 0 && r.mapEventId == -1 &&
                         r.commonEventId == -1;
  const bool noValues = job.received == 0 && job.total == 0 && job.speed == 0 && job.elapsed == 0 &&
                        job.remaining == 0 && job.result == -1 && job.httpStatus == 0 && !job.cancel && !job.ended;
  bool noErrors = true;
  for (const std::string& line : job.errorLines) noErrors = noErrors && line.empty();
  return !job.busy && noRequest && noValues && noErrors && job.fileName.empty() && job.targetPath.empty() &&
         job.proxy.empty() && job.startMs == 0 && job.stringResult.empty() && !job.worker.joinable();
}

void ResetDownloadJob() {
  StopDownload();
  JoinWorker(*g_job);
  g_job = std::make_unique<Game_Download>();
  PublishedDownload = DownloadValues{};
  InstalledDownloadHooks = DownloadHooks{};
}

bool ExtractZipArchive(int zipFd, const std::string& folder, const std::atomic<bool>& cancel) {
  UnpackFolderTree tree(folder);
  if (!tree) return false;
  const ZipEntryTarget place = [&](std::string_view name, bool isFolder) -> std::optional<ZipEntryPlace> {
    std::string entry(name);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    // The entry must stay below the folder; one whose name leaves it is skipped.
    const std::optional<std::string> relative = NormaliseRelativePath(entry);
    if (!relative || relative->empty()) return std::nullopt;
    if (isFolder) return tree.MakeFolder(*relative) ? std::nullopt : std::optional<ZipEntryPlace>(ZipEntryPlace{});
    const std::optional<UnpackFolderTree::Place> at = tree.PlaceFile(*relative);
    return at ? ZipEntryPlace{at->folderFd, at->leaf} : ZipEntryPlace{};
  };
  ZipUnpackLimits limits;
  limits.maxUnpackedBytes = DOWNLOAD_MAX_UNPACKED_BYTES;
  limits.cancel = &cancel;
  const ZipUnpackOutcome outcome = UnpackZipArchive(zipFd, place, limits);
  // One flush for the whole archive, instead of one for each entry: 10,000
  // small entries took 9.7 ms an entry with a flush and a listing of their
  // folder each, 81 us with one flush at the end (bench_zip_unpack).
  return outcome == ZipUnpackOutcome::kComplete && tree.Sync();
}

// The file operation (1000: screenshots, folders, copies, deletions, the
// frame loop's extra wait), the restart (1001) and the extended operation
// (10001: a second set of file operations, another restart, the tile image
// list). Every path stays inside the game folder; a copy never loses the
// destination before the new bytes are whole.
#include "commands/command_report.h"
#include "commands/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "commands/command_text.h"
#include "gamedata/ascii_case.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/startup_values.h"
#include "commands/command_registry.h"
#include "commands/file_command_paths.h"
#include "commands/tile_image_list_text.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/file_copy.h"
#include "platform/kit_image.h"
#include "platform/owned_image.h"
#include "presentation/picture_files.h"
#include "presentation/token_conversions.h"
#include "savedata/save_store.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kJpegQuality = 85;
constexpr int kExtendedJpegQuality = 95;
constexpr int kChroma2x1 = 1;
constexpr int kPngLevel = 6;

constexpr int32_t kOpJpegShot = 0, kOpCreateFolder = 1, kOpCopy = 2, kOpDelete = 3, kOpPngShot = 4, kOpExtraWait = 5;
constexpr int32_t kExtRelaunch = 14, kExtCreateFolder = 16, kExtJpegShot = 17, kExtCopy = 18, kExtTileImageList = 20;

constexpr char kOutsideGameFolder[] = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

RelaunchRoutine g_relaunch = nullptr;

// A file name of a command: value codes replaced by their values, display
// codes back to their escape text, so that "\" separators stay "\".
std::string ExpandedName(Game_Interpreter& it, const std::string& text) {
  return TokensToEscapeText(ExpandCommandText(it, text, true));
}

// The path to act on, or nothing after the report.
std::optional<std::string> CheckedPath(const std::string& name) {
  std::optional<std::string> path = StrictScriptFilePath(name);
  if (!path) ReportCommandError(TranslateText(kOutsideGameFolder), name, ErrorLocation());
  return path;
}

// The extended operations act without the path test, but never outside the
// game folder; a refusal only its author can cause is shown in test play.
std::optional<std::string> ConfinedPath(const std::string& name) {
  std::optional<std::string> path = ConfinedScriptFilePath(name);
  if (!path && TestPlayMode != 0) ReportCommandError(TranslateText(kOutsideGameFolder), name, ErrorLocation());
  return path;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& head) {
  if (text.size() < head.size()) return false;
  return std::equal(head.begin(), head.end(), text.begin(), [](char a, char b) {
    return LowerAsciiChar(a) == LowerAsciiChar(b);
  });
}

// Pictures name their files from the data folder: a screenshot taken there is
// forgotten under its name within that folder, one elsewhere under "../" and
// its name, so that a picture showing it reads the new image. (Forgotten
// under its whole name, "Data/" included, it would match no picture.)
void ForgetScreenshot(const std::string& name) {
  const std::string path = NormalizeGamePath(name);
  ForgetPictureFile(StartsWithIgnoringCase(path, DataFolder) ? path.substr(DataFolder.size()) : "../" + name);
}

// A screenshot goes through the atomic writer into the folder of its name;
// the encoders write to a path, so they are given the writer's temporary
// file by its descriptor's entry in /proc. It never writes into a folder,
// FIFO or device of that name.
bool WriteShot(const std::string& name, const std::function<bool(const char* path)>& encode) {
  struct stat s;
  if (StatGameFolderEntry(name, &s) && !S_ISREG(s.st_mode)) return false;
  const AtomicFill fill = [&encode](int fd) { return encode(PathOfDescriptor(fd).c_str()); };
  return WriteGameFolderFileWith(name, fill) == AtomicWriteResult::Written;
}

bool SaveJpegShot(const std::string& name, int quality) {
  return WriteShot(name, [quality](const char* path) {
    return SaveDrawTargetJpeg(0, 0, ScreenPixelWidth, ScreenPixelHeight, path, quality, kChroma2x1) == 0;
  });
}

bool SavePngShot(const std::string& name) {
  return WriteShot(name, [](const char* path) {
    const OwnedImage image(CreateRenderTarget(ScreenPixelWidth, ScreenPixelHeight, 0));
    bool ok = image && CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, image.get()) == 0;
    return ok && SaveRenderTargetPng(image.get(), 0, 0, ScreenPixelWidth, ScreenPixelHeight, path, kPngLevel) == 0;
  });
}

void TakeScreenshot(Game_Interpreter& it, bool png) {
  const std::string name = ExpandedName(it, it.StringArg(0));
  const std::optional<std::string> path = CheckedPath(name);
  if (!path) return;
  if (!(png ? SavePngShot(*path) : SaveJpegShot(*path, kJpegQuality))) {
    ReportCommandError(TranslateText("スクリーンショットの保存に失敗しました."), name, ErrorLocation());
    return;
  }
  ForgetScreenshot(name);
}

// One folder, in a folder that exists; one of another letter case counts as there.
void CreateFolder(const std::string& name) {
  if (const std::optional<GameFolderEntry> entry = OpenGameFolderEntry(name))
    ::mkdirat(entry->folder.Get(), entry->leaf.c_str(), 0777);
}

bool CopyReplacing(const std::string& source, const std::string& destination) {
  const OwnedFd from(OpenGameFolderFile(source));
  const std::optional<GameFolderEntry> to = from ? OpenGameFolderEntry(destination) : std::nullopt;
  if (!to) return false;
  const FileCopyResult result = CopyFileInto(from.Get(), to->folder.Get(), to->leaf);
  // A copy onto itself leaves the file as it is, which is what was asked for.
  return result == FileCopyResult::Copied || result == FileCopyResult::SameFile;
}

void CopyFile(Game_Interpreter& it) {
  const std::string source = ExpandedName(it, it.StringArg(0));
  const std::string destination = ExpandedName(it, it.StringArg(1));
  const std::optional<std::string> from = CheckedPath(source);
  if (!from) return;
  const std::optional<std::string> to = CheckedPath(destination);
  if (!to) return;
  if (!CopyReplacing(*from, *to))
    ReportCommandError(TranslateText("ファイルのコピーに失敗しました。"), source + " => " + destination, ErrorLocation());
}

void DeleteFile(Game_Interpreter& it) {
  const std::string name = ExpandedName(it, it.StringArg(0));
  const std::optional<std::string> path = CheckedPath(name);
  if (!path) return;
  if (IsInsideDataFolder(*path)) {
    ReportCommandError(TranslateText("Dataフォルダ内の操作、または上位フォルダ(../)や(./)の指定はできません。"), name,
           ErrorLocation());
    return;
  }
  RemoveGameFolderEntry(*path);
}

void AddExtraWait(Game_Interpreter& it) {
  const int64_t sum = int64_t{GameSystem.frame.extraWait} + it.GetNumber(it.Arg(2));
  GameSystem.frame.extraWait = static_cast<int>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

// Both restarts write pending save files first: a restart must not lose what
// the game just saved.
void Relaunch() {
  FlushPendingSaveFiles();
  if (g_relaunch) g_relaunch();
}

bool ExecFileOperation(Game_Interpreter& it) {
  switch (it.Arg(1)) {
    case kOpJpegShot: TakeScreenshot(it, false); break;
    case kOpCreateFolder: {
      const std::optional<std::string> path = CheckedPath(ExpandedName(it, it.StringArg(0)));
      if (path) CreateFolder(*path);
      break;
    }
    case kOpCopy: CopyFile(it); break;
    case kOpDelete: DeleteFile(it); break;
    case kOpPngShot: TakeScreenshot(it, true); break;
    case kOpExtraWait: AddExtraWait(it); break;
    default: break;
  }
  return true;
}

bool ExecRestartProgram(Game_Interpreter&) {
  Relaunch();
  return true;
}

// "source>>destination"; a failed copy passes silently.
void ExtendedCopy(const std::string& text) {
  const size_t at = text.find(">>");
  if (at == std::string::npos) {
    ReportCommandError("[Copy Error] Not found \">>\"", ErrorLocation(), std::string());
    return;
  }
  const std::optional<std::string> from = ConfinedPath(text.substr(0, at));
  if (!from) return;
  const std::optional<std::string> to = ConfinedPath(text.substr(at + 2));
  if (to) CopyReplacing(*from, *to);
}

bool ExecExtendedOperation(Game_Interpreter& it) {
  switch (it.Arg(1)) {
    case kExtRelaunch: Relaunch(); break;
    case kExtCreateFolder: {
      const std::optional<std::string> path = ConfinedPath(it.StringArg(0));
      if (path) CreateFolder(*path);
      break;
    }
    case kExtJpegShot: {
      const std::optional<std::string> path = ConfinedPath(ExpandedName(it, it.StringArg(0)));
      if (path) SaveJpegShot(*path, kExtendedJpegQuality);
      break;
    }
    case kExtCopy: ExtendedCopy(ExpandedName(it, it.StringArg(0))); break;
    case kExtTileImageList: ApplyTileImageListText(ExpandedName(it, it.StringArg(0))); break;
    default: break;
  }
  return true;
}

}  // namespace

void SetRelaunchRoutine(RelaunchRoutine routine) { g_relaunch = routine; }
RelaunchRoutine GetRelaunchRoutine() { return g_relaunch; }

void RegisterFileHandlers() {
  RegisterCommandHandler(CMD_FILE_OPERATION, &ExecFileOperation);
  RegisterCommandHandler(CMD_RESTART_PROGRAM, &ExecRestartProgram);
  RegisterCommandHandler(CMD_EXTENDED_OPERATION, &ExecExtendedOperation);
}

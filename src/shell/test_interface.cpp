#include "shell/test_interface.h"
#include "shell/test_interface_for_tests.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <new>
#include <set>

#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_fallback.h"
#include "interpreter/variables.h"
#include "savedata/replay_file.h"
#include "platform/atomic_file.h"
#include "platform/kit.h"

namespace {
std::string g_screenshotPath;
std::string g_variableDumpPath;
// Frames at whose end the dump is also written, to "<dump path>.<frame>".
std::set<int64_t> g_dumpFrames;
// The first frame dump that could not be written, reported again when the run ends.
std::string g_frameDumpError;
std::string g_replayRecordPath;
std::string g_replayPlayPath;
bool g_replayStarted = false;

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

// "548,628,1195": frame numbers of 1 or more, separated by commas.
bool ParseDumpFrames(const std::string& text, std::set<int64_t>& out) {
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 18) return false;
    const int64_t frame = std::stoll(item);
    if (frame < 1) return false;
    out.insert(frame);
    at = comma + 1;
  }
  return true;
}

// The dump goes where the person running the game asked, not to a name the
// game gives, so it is the program's own file: replaced whole, never half written.
// A game's strings may fill the memory left: a dump that does not fit is
// reported like one that cannot be written, and the run still ends in order.
bool WriteDumpFile(const std::string& path, std::string* error) {
  std::string text;
  try {
    text = FormatVariableDump(GameVariables);
  } catch (const std::bad_alloc&) {
    if (error) *error = "VESK_VARDUMP: cannot write " + path + ": " + std::strerror(ENOMEM);
    return false;
  }
  errno = 0;
  if (WriteFileAtomically(path, text.data(), text.size()) == AtomicWriteResult::Written) return true;
  const int saved = errno;
  if (error) *error = "VESK_VARDUMP: cannot write " + path + ": " + std::strerror(saved ? saved : EIO);
  return false;
}
}  // namespace

void AnchorTestInterfacePaths(const std::string& startFolder) {
  if (startFolder.empty()) return;
  for (const char* name : {"VESK_INPUT", "VESK_SCREENSHOT", "VESK_VARDUMP", "VESK_REPLAY_RECORD", "VESK_REPLAY_PLAY",
                           "VESK_AUDIO_WAV", "VESK_AUDIO_CAPTURE", "VESK_SOUNDFONT"}) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] == '/') continue;
    const std::string absolute = startFolder + (startFolder.back() == '/' ? "" : "/") + value;
    ::setenv(name, absolute.c_str(), 1);
  }
}

bool ApplyTestInterface(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (const char* v = Env("VESK_HEADLESS"))
    SelectKitBackend(std::strcmp(v, "1") == 0 ? KitBackend::Headless : KitBackend::Sdl);

  if (const char* v = Env("VESK_FRAMES")) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v, &end, 10);
    if (*end != '\0' || errno != 0 || n < 0)
      return fail(std::string("VESK_FRAMES: \"") + v + "\" is not a number of frames (0 or more)");
    SetKitFrameLimit(n);
  }
  if (const char* v = Env("VESK_MSGBOX")) {
    if (!SetKitMessageBoxAnswer(v))
      return fail(std::string("VESK_MSGBOX: \"") + v + "\" is none of ok, cancel, yes, no");
  }
  if (const char* v = Env("VESK_INPUT")) {
    std::string why;
    if (!LoadKitInputScriptFile(v, &why)) return fail("VESK_INPUT: " + why);
  }
  if (const char* v = Env("VESK_SCREENSHOT")) {
    g_screenshotPath = v;
    KeepPresentedFrame(true);
  }
  if (const char* v = Env("VESK_VARDUMP")) g_variableDumpPath = v;
  // Permissions refuse root nothing: a test run as root that needs a game
  // folder which cannot be written asks for one here.
  if (const char* v = Env("VESK_READ_ONLY_GAME_FOLDER")) TreatGameFolderAsReadOnly(std::strcmp(v, "1") == 0);
  if (const char* v = Env("VESK_VARDUMP_FRAMES")) {
    if (!ParseDumpFrames(v, g_dumpFrames))
      return fail(std::string("VESK_VARDUMP_FRAMES: \"") + v + "\" is not a list of frame numbers (1 or more, comma-separated)");
    if (g_variableDumpPath.empty()) return fail("VESK_VARDUMP_FRAMES: needs VESK_VARDUMP, whose path the dumps extend");
    // A game that starts itself again counts its frames anew: its dumps would
    // overwrite this run's, so the new process is not asked for them.
    unsetenv("VESK_VARDUMP_FRAMES");
  }
  if (const char* v = Env("VESK_REPLAY_RECORD")) g_replayRecordPath = v;
  if (const char* v = Env("VESK_REPLAY_PLAY")) g_replayPlayPath = v;
  // A process the game's restart started goes on with the capture of the one before.
  const bool restarted = Env(RESTARTED_RUN_VARIABLE) != nullptr;
  unsetenv(RESTARTED_RUN_VARIABLE);
  const char* audio = Env("VESK_AUDIO_WAV") ? Env("VESK_AUDIO_WAV") : Env("VESK_AUDIO_CAPTURE");
  if (audio) {
    std::string why;
    if (!StartKitAudioCapture(audio, &why, restarted)) return fail("VESK_AUDIO_WAV: " + why);
  }
  return true;
}

bool WriteRequestedScreenshot(std::string* error) {
  if (g_screenshotPath.empty()) return true;
  const KitSurface& frame = KitPresentedFrame().Empty() ? KitBackScreen() : KitPresentedFrame();
  if (frame.Empty()) {
    if (error) *error = "VESK_SCREENSHOT: no frame was shown, nothing to write to " + g_screenshotPath;
    return false;
  }
  // Through the atomic writer, as every file the program replaces: a shot
  // that cannot be written whole (a full disk) leaves the one before it. The
  // encoder writes to a path, so it is given the writer's temporary file by
  // its descriptor's entry in /proc, as the game's own screenshots are.
  const AtomicFill fill = [&frame](int fd) { return WriteSurfacePng(frame, PathOfDescriptor(fd), 6, nullptr); };
  errno = 0;
  if (WriteFileAtomicallyWith(g_screenshotPath, fill) == AtomicWriteResult::Written) return true;
  const int saved = errno;
  if (error) *error = "VESK_SCREENSHOT: cannot write " + g_screenshotPath + ": " + std::strerror(saved ? saved : EIO);
  return false;
}

std::string FormatVariableDump(const Game_Variables& store) {
  std::string out;
  // Normal variables and the reserve arrays behind them, in ID order.
  for (size_t a = 0; a < store.arrays.size() && a < static_cast<size_t>(VARIABLE_ARRAY_COUNT); ++a) {
    const std::vector<int32_t>& values = store.arrays[a];
    const size_t n = std::min(values.size(), static_cast<size_t>(VARID_RESERVE_STRIDE));
    for (size_t i = 0; i < n; ++i) {
      if (values[i] == 0) continue;
      out += std::to_string(VARID_NORMAL_BASE + static_cast<int64_t>(a) * VARID_RESERVE_STRIDE + static_cast<int64_t>(i));
      out += '=';
      out += std::to_string(values[i]);
      out += '\n';
    }
  }
  const size_t strings = std::min(store.strings.size(), static_cast<size_t>(VARID_STRING_END - VARID_STRING_BASE + 1));
  for (size_t i = 0; i < strings; ++i) {
    const std::string& text = store.strings[i];
    if (text.empty()) continue;
    out += std::to_string(VARID_STRING_BASE + static_cast<int64_t>(i));
    out += '=';
    for (char c : text) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
      }
    }
    out += '\n';
  }
  return out;
}

bool WriteRequestedVariableDump(std::string* error) {
  if (g_variableDumpPath.empty()) return true;
  if (!WriteDumpFile(g_variableDumpPath, error)) return false;
  if (g_frameDumpError.empty()) return true;
  if (error) *error = g_frameDumpError;
  return false;
}

void WriteRequestedFrameDump(int64_t frame) {
  if (g_dumpFrames.count(frame) == 0) return;
  std::string why;
  if (WriteDumpFile(g_variableDumpPath + "." + std::to_string(frame), &why)) return;
  std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
  if (g_frameDumpError.empty()) g_frameDumpError = why;
}

bool WriteRequestedReplayRecord(std::string* error) {
  if (g_replayRecordPath.empty()) return true;
  std::string why;
  if (WriteReplayRecordFile(g_replayRecordPath, &why)) return true;
  if (error) *error = "VESK_REPLAY_RECORD: " + why;
  return false;
}

bool StartRequestedReplay() {
  if (g_replayPlayPath.empty() || g_replayStarted) return false;
  g_replayStarted = true;
  std::string why;
  if (PlayReplayRecordFile(g_replayPlayPath, &why)) return true;
  std::fprintf(stderr, "vesk-game: VESK_REPLAY_PLAY: %s\n", why.c_str());
  return false;
}

bool RequestedReplayEndsRun() { return !g_replayPlayPath.empty(); }

void ResetTestInterface() {
  g_screenshotPath.clear();
  g_variableDumpPath.clear();
  g_dumpFrames.clear();
  g_frameDumpError.clear();
  g_replayRecordPath.clear();
  g_replayPlayPath.clear();
  g_replayStarted = false;
}

bool TestInterfaceIsFresh() {
  return g_screenshotPath.empty() && g_variableDumpPath.empty() && g_dumpFrames.empty() && g_frameDumpError.empty() &&
         g_replayRecordPath.empty() && g_replayPlayPath.empty() && !g_replayStarted;
}

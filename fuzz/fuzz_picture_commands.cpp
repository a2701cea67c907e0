// Picture command fuzz target: random arguments of the picture command and
// random Effect-command calls on a small list of pictures, then a few frame
// updates. Hostile ranges, counts, durations and zooms neither crash nor
// hang, and the list stays sorted by ID.
//
// Input: records of one selector byte and eight int32 values. Selector bit 0
// picks the Effect front end (values: first, last, kind, a, b, c, d) or the
// picture command (values: its arguments 1 to 8; arguments 9 to 25 repeat
// them). The image "a.png" (4 x 4) exists; other names fail quietly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "commands/command_registry.h"
#include "fuzz_files.h"
#include "gamedata/error_report.h"
#include "gamedata/event_command.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "platform/kit.h"
#include "platform/kit_image.h"
#include "presentation/font_table.h"
#include "presentation/picture_list.h"
#include "presentation/picture_ranges.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"

namespace {

constexpr size_t kRecord = 1 + 8 * 4;
constexpr int kMaxRecords = 24;
// Wider ranges are allowed up to the refusal, but would make each input take
// seconds: a wide range is folded to this width unless it is refused anyway.
// (At 600, 24 records of shows made up to 14,400 pictures, 40 ms a run.)
constexpr int64_t kFoldedWidth = 150;

void IgnoreReport(int, std::string, std::string, std::string) {}

void SetUpOnce() {
  static const bool done = [] {
    const std::filesystem::path game =
        std::filesystem::temp_directory_path() / ("vesk_fuzz_picture_commands_" + std::to_string(::getpid()));
    std::filesystem::create_directories(game / "Data");
    static const std::filesystem::path removeAtExit = game;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    ResetProgramState();
    SelectKitBackend(KitBackend::Headless);
    InitKit();
    InstallGameHooks();
    ErrorReportHooks hooks = InstalledErrorReportHooks;
    hooks.show = IgnoreReport;
    InstalledErrorReportHooks = hooks;
    SetGameFolder(game.string());
    BasePath = game.string() + "/Data/";
    KitSurface s = MakeSurface(4, 4, true, 0xFFFFFFFFu);
    std::string why;
    WriteSurfacePng(s, BasePath + "a.png", 1, &why);
    SelectDefaultFont();
    return true;
  }();
  (void)done;
}

int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int32_t Fold(int32_t first, int32_t last) {
  const int64_t width = int64_t{last} - first;
  if (std::llabs(width) < kFoldedWidth || std::llabs(width) >= PICTURE_RANGE_REFUSED_COUNT) return last;
  return static_cast<int32_t>(first + width % kFoldedWidth);
}

// Whether the command's range, as its arguments resolve (a variable's value
// in place of its ID), spans kFoldedWidth IDs or more short of the refusal:
// a literal first ID with an end read from a variable escapes the fold.
bool WideResolvedRange(Game_Interpreter& in, const Data_EventCommand& command) {
  for (size_t end : {3u, 6u, 15u}) {
    if (end >= command.args.size()) continue;
    const int64_t width = int64_t{in.GetNumber(command.args[end])} - in.GetNumber(command.args[2]);
    if (std::llabs(width) >= kFoldedWidth && std::llabs(width) < PICTURE_RANGE_REFUSED_COUNT) return true;
  }
  return false;
}

void RunPictureCommand(const int32_t* v) {
  Data_EventCommand command;
  command.args.assign(26, 0);
  command.args[0] = CMD_PICTURE;
  for (size_t i = 1; i < 26; ++i) command.args[i] = v[(i - 1) % 8];
  // The argument count itself varies with the first value's top bits.
  command.args.resize(3 + static_cast<size_t>(static_cast<uint32_t>(v[0]) >> 28) * 23 / 15);
  for (size_t end : {3u, 6u, 15u})
    if (end < command.args.size()) command.args[end] = Fold(command.args[2], command.args[end]);
  command.MutableStrings().push_back((v[1] & 1) ? "a.png" : "<SQUARE>");
  Game_Interpreter& in = MainInterpreter();
  if (WideResolvedRange(in, command)) return;
  in.currentCommand = &command;
  if (CommandHandler handler = GetCommandHandler(CMD_PICTURE)) handler(in);
  in.currentCommand = nullptr;
}

void CheckSorted() {
  const auto& list = GamePictureList.pictures;
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i - 1].id > list[i].id) __builtin_trap();
}

}  // namespace

// The font library keeps its process-wide state behind offset pointers that
// the leak checker cannot follow; a check after an input that filled a cache
// would report that state. String pictures use it, so it is not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libexpat.so\n"; }

// The game folder, the kit and the font lookup are made before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzFullLengthInputs(argc, argv, kMaxRecords * kRecord);
  SetUpOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GamePictureList.Reset(true);
  for (int32_t id : {-3, 0, 1, 2, 5, 8, 13, 100}) {
    const int32_t one = 1, zero = 0, full = 255, hundred = 100, neutral = 6579300;
    ShowPictureImages(id, id, "a.png", one, one, id, id, one, full, zero, zero, hundred, hundred, zero, zero, neutral,
                      zero, false, false);
  }
  int records = 0;
  for (size_t at = 0; at + kRecord <= size && records < kMaxRecords; at += kRecord, ++records) {
    int32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = ReadInt(data + at + 1 + 4 * i);
    if (data[at] & 1) {
      const int32_t last = Fold(v[0], v[1]);
      ApplyPictureEffect(v[0], last, v[2], v[3], v[4], v[5], v[6]);
    } else {
      RunPictureCommand(v);
    }
    CheckSorted();
    if (data[at] & 2) UpdatePictures();
    (void)GetPictureProperty(v[0], v[7]);
  }
  UpdatePictures();
  CheckSorted();
  return 0;
}

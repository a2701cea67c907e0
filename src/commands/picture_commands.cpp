// The picture command: shows, moves, erases pictures or clears their delayed
// commands over one picture ID or a range, with the watch trace of the test
// play's debug window.
#include <algorithm>
#include <cstdint>
#include <string>

#include "commands/command_registry.h"
#include "gamedata/error_report.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "presentation/picture.h"
#include "presentation/picture_ranges.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"

namespace {

enum PictureOperation { kShow = 0, kMove = 1, kErase = 2, kClearDelays = 3 };
enum ShowKind { kFileName = 0, kFileNameVariable = 1, kText = 2, kFrame = 3, kFrameVariable = 4 };
enum ZoomMode { kBoth = 0, kVerticalOnly = 1, kHorizontalOnly = 2, kSeparate = 3, kKeepZoom = 4 };

// These flags share argument 1 with six four-bit fields; they start at bit 24, just above the zoom
// mode in bits 20 to 23, so neither disturbs the other.
constexpr int32_t kRangeBit = 1 << 24;
constexpr int32_t kScrollLinkBit = 1 << 25;
constexpr int32_t kFreeTransformBit = 1 << 26;
constexpr int32_t kTiledFrameBit = 1 << 27;
// The colour argument's own bit: the components come from three values.
constexpr int32_t kColourByComponentsBit = 1 << 25;
// One byte per component, each 100: 6553600 + 25600 + 100 = 6579300.
constexpr int32_t kNeutralColour = 100 * 65536 + 100 * 256 + 100;
constexpr int32_t kMaxColourPercent = 200;

// The command's bit fields (argument 1) and the values every operation shares.
struct PictureCommand {
  int operation = 0, showKind = 0, blend = 0, anchor = 0, zoomMode = 0;
  int32_t bits = 0;
  bool relative = false;
  // These defaults stand when the command has too few arguments or its zoom mode leaves an axis
  // alone.
  int32_t colour = kNeutralColour, delay = 0, zoomX = 100, zoomY = 100;
  int32_t first = 0, last = 0;
};

// Three components are packed in base 256, the first one highest: 200, 100 and 0 give 200 × 65536
// + 100 × 256 + 0 = 13132800. The clamp to 0..200 keeps each within its byte, so no value can
// carry into its neighbour.
int32_t PackedColour(Game_Interpreter& it) {
  const int32_t raw = it.Arg(13);
  if ((raw & kColourByComponentsBit) == 0) return raw;
  int32_t packed = 0;
  for (int i = 16; i <= 18; ++i) packed = packed * 256 + std::clamp(it.ResolvedArg(i), 0, kMaxColourPercent);
  return packed;
}

// A mode that names one axis leaves the other at the 100 set in PictureCommand; a mode above 4
// leaves both there.
void ReadZooms(Game_Interpreter& it, PictureCommand& c) {
  switch (c.zoomMode) {
    case kBoth: c.zoomX = c.zoomY = it.ResolvedArg(10); break;
    case kVerticalOnly: c.zoomY = it.ResolvedArg(10); break;
    case kHorizontalOnly: c.zoomX = it.ResolvedArg(10); break;
    case kSeparate:
      c.zoomX = it.ResolvedArg(10);
      c.zoomY = it.ResolvedArg(19);
      break;
    case kKeepZoom: c.zoomX = c.zoomY = PICTURE_KEEP_VALUE; break;
    default: break;
  }
}

// The argument that ends a range, by operation; -1 when the command has none.
int RangeEndArgument(const PictureCommand& c, int32_t count) {
  if ((c.bits & kRangeBit) == 0) return -1;
  // The count must exceed the index for the argument to exist, so a command too short for its
  // range bit falls back to a single picture.
  if ((c.operation == kShow || c.operation == kMove) && count > 15) return 15;
  if (c.operation == kErase && count > 6) return 6;
  if (c.operation == kClearDelays && count > 3) return 3;
  return -1;
}

// Argument 1 is cut into four-bit fields from the lowest bit up. For example 0x01300020 is
// operation 0 (show), kind 2 (text), zoom mode 3 (separate) and the range bit.
PictureCommand ReadPictureCommand(Game_Interpreter& it) {
  PictureCommand c;
  c.bits = it.Arg(1);
  c.operation = c.bits & 0xF;
  c.showKind = (c.bits >> 4) & 0xF;
  c.blend = (c.bits >> 8) & 0xF;
  c.anchor = (c.bits >> 12) & 0xF;
  c.relative = ((c.bits >> 16) & 0xF) == 1;
  c.zoomMode = (c.bits >> 20) & 0xF;
  const int32_t count = it.ArgCount();
  if (c.operation == kShow || c.operation == kMove) {
    if (count >= 14) c.colour = PackedColour(it);
    if (count >= 15) c.delay = it.ResolvedArg(14);
    ReadZooms(it, c);
  } else if (c.operation == kErase) {
    // An erase has its delay in argument 4, which a show reads as its column count, so the
    // operation must be known before this is read.
    if (count >= 5) c.delay = it.ResolvedArg(4);
    c.colour = PICTURE_KEEP_COLOUR;
  }
  c.first = c.last = it.ResolvedArg(2);
  const int endArgument = RangeEndArgument(c, count);
  if (endArgument >= 0) {
    const int32_t end = it.ResolvedArg(endArgument);
    // The last ID is worked out while c.first still holds the starting ID. With 8 to 3, last
    // becomes 8 and then first 3; in the other order both would end as 3.
    c.last = std::max(c.first, end);
    c.first = std::min(c.first, end);
  }
  return c;
}

// One line in the debug log for every watched picture the command touches.
void TracePictureWatch(const PictureCommand& c) {
  if (!DebugWindowOpen || WatchedPictures.empty()) return;
  static const char* const kWords[4] = {"New", "Move", "Delete", "Delay Reset"};
  // The operation field can hold up to 15 but kWords has four entries, so this check keeps the
  // index inside the table.
  if (c.operation < kShow || c.operation > kClearDelays) return;
  std::string word = TranslateText(kWords[c.operation]);
  if (c.operation != kClearDelays && c.delay >= 1)
    word += std::string("(") + TranslateText("D") + std::to_string(c.delay) + ")";
  // Both ends of the range are included: with 5 and 9 watched, a command on 3 to 8 logs only 5.
  // Walking the watched IDs keeps the work independent of how wide the range is.
  const auto end = WatchedPictures.upper_bound(c.last);
  for (auto id = WatchedPictures.lower_bound(c.first); id != end; ++id)
    AppendDebugLogEntry(FormatReportLine(TranslateText("# PictureWatch=> %d <%s>"), *id, word.c_str()) +
                        "\r\n    " + DebugLocationSuffix());
}

// The file name or text of a show, by its kind.
std::string ShowSource(Game_Interpreter& it, int showKind) {
  switch (showKind) {
    // Argument 12 is passed on unresolved, as the string variable's own number. File names and
    // frames need different token conversions, hence two cases.
    case kFileNameVariable: return TokensToEditText(it.GetString(it.Arg(12)));
    case kFrameVariable: return TokensToEscapeText(it.GetString(it.Arg(12)));
    case kText: return ExpandTextCodes(it.StringArg(0), it.mapEventId, it.commonEventId, it.mapId, false);
    default: return it.StringArg(0);
  }
}

// Picks one of three display calls by kind and flags; the ID range goes to each whole. A kind
// above 4 shows nothing, though ExecPicture has traced the command by then.
void Show(Game_Interpreter& it, const PictureCommand& c) {
  if (c.showKind > kFrameVariable) return;
  const std::string source = ShowSource(it, c.showKind);
  int32_t flags = c.blend;
  // The tiled frame bit wins: with both bits set, the scroll link is not added.
  if (c.bits & kTiledFrameBit)
    flags += PICTURE_FLAG_TILED_FRAME;
  else if (c.bits & kScrollLinkBit)
    flags += PICTURE_FLAG_SCROLL_LINK;
  const int32_t anchor = c.anchor;
  const int32_t duration = it.ResolvedArg(3), columns = it.ResolvedArg(4), rows = it.ResolvedArg(5);
  const int32_t pattern = it.ResolvedArg(6), opacity = it.ResolvedArg(7);
  const int32_t x = it.ResolvedArg(8), y = it.ResolvedArg(9), angle = it.ResolvedArg(11);
  const bool image = c.showKind == kFileName || c.showKind == kFileNameVariable;
  // Only the two file name kinds can be shown with free corners; text and frames ignore the bit
  // and take the ordinary path. Zooms and angle are passed as keep values here.
  if (image && (c.bits & kFreeTransformBit)) {
    const int32_t x1 = it.ResolvedArg(20), y1 = it.ResolvedArg(21), x2 = it.ResolvedArg(22), y2 = it.ResolvedArg(23);
    const int32_t x3 = it.ResolvedArg(24), y3 = it.ResolvedArg(25), keep = PICTURE_KEEP_VALUE;
    ShowPictureFreeTransforms(c.first, c.last, source, columns, rows, x, y, x1, y1, x2, y2, x3, y3, pattern, opacity,
                              flags, duration, keep, keep, keep, anchor, c.colour, c.delay, c.relative);
  } else if (c.showKind == kText) {
    ShowPictureTexts(c.first, c.last, source, x, y, pattern, opacity, flags, duration, c.zoomX, c.zoomY, angle, anchor,
                     c.colour, c.delay, c.relative);
  } else {
    // Reached by files and frames alike; the final argument is true for a frame.
    ShowPictureImages(c.first, c.last, source, columns, rows, x, y, pattern, opacity, flags, duration, c.zoomX,
                      c.zoomY, angle, anchor, c.colour, c.delay, c.relative, !image);
  }
}

// Unlike Show, this passes the blend without the tiled frame or scroll link flags, and tests the
// free transform bit without looking at the kind.
void Move(Game_Interpreter& it, const PictureCommand& c) {
  const int32_t blend = c.blend, duration = it.ResolvedArg(3);
  const int32_t pattern = it.ResolvedArg(6), opacity = it.ResolvedArg(7);
  const int32_t x = it.ResolvedArg(8), y = it.ResolvedArg(9);
  if (c.bits & kFreeTransformBit) {
    const int32_t x1 = it.ResolvedArg(20), y1 = it.ResolvedArg(21), x2 = it.ResolvedArg(22), y2 = it.ResolvedArg(23);
    const int32_t x3 = it.ResolvedArg(24), y3 = it.ResolvedArg(25), keep = PICTURE_KEEP_VALUE;
    MovePictureFreeTransforms(c.first, c.last, x, y, x1, y1, x2, y2, x3, y3, pattern, opacity, blend, duration, keep,
                              keep, keep, c.colour, c.delay, c.relative);
    return;
  }
  const int32_t angle = it.ResolvedArg(11);
  MovePictures(c.first, c.last, x, y, pattern, opacity, blend, duration, c.zoomX, c.zoomY, angle, c.colour, c.delay,
               c.relative);
}

// The command is decoded once and traced before it runs, so the log line is written even for an
// operation that then changes nothing. Operations above 3 are neither traced nor carried out.
bool ExecPicture(Game_Interpreter& it) {
  const PictureCommand c = ReadPictureCommand(it);
  TracePictureWatch(c);
  switch (c.operation) {
    case kShow: Show(it, c); break;
    case kMove: Move(it, c); break;
    case kErase: {
      const int32_t duration = it.ResolvedArg(3);
      ErasePictures(c.first, c.last, duration, c.delay, c.colour);
      break;
    }
    case kClearDelays: ClearPictureDelays(c.first, c.last); break;
    default: break;
  }
  return true;
}

}  // namespace

void RegisterPictureHandlers() { RegisterCommandHandler(CMD_PICTURE, &ExecPicture); }

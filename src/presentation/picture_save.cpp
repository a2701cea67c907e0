// A picture's save section, through the save cursor. The writer writes every
// item; the reader reads the items each older save version has, brings the
// picture's graphic back on a live load, and refuses damaged counts before
// it allocates or reads anything.
#include <algorithm>
#include <initializer_list>

#include "gamedata/basic_data.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/text_codec.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"

namespace {

// Save versions from which the items appear.
constexpr int16_t kEffectsFrom = 105;
constexpr int16_t kScrollLinkFrom = 107;
constexpr int16_t kFreeTransformFrom = 114;
constexpr int16_t kEffect5From = 115;
constexpr int16_t kEffect7From = 116;
constexpr int16_t kEffect10From = 117;
constexpr int16_t kLocationsFrom = 115;
constexpr int16_t kShapeFrom = 118;
constexpr int16_t kCurrentTokensFrom = 125;
constexpr int16_t kEffect11From = 129;
constexpr int16_t kMovieFrom = 135;
constexpr int16_t kFiltersFrom = 137;

// The effect fields of the first effect item, in the order the file keeps them.
constexpr int kFirstEffectOrder[18] = {
    PEFFECT_KIND1 + 0, PEFFECT_KIND1 + 1, PEFFECT_KIND1 + 3, PEFFECT_KIND1 + 2,                      // kind 1
    PEFFECT_KIND2 + 0, PEFFECT_KIND2 + 2, PEFFECT_KIND2 + 1, PEFFECT_KIND2 + 3, PEFFECT_KIND2 + 5,  // kind 2
    PEFFECT_KIND2 + 4,
    PEFFECT_KIND4 + 0, PEFFECT_KIND4 + 1, PEFFECT_KIND4 + 2, PEFFECT_KIND4 + 3, PEFFECT_KIND4 + 7,  // kind 4
    PEFFECT_KIND4 + 6, PEFFECT_KIND4 + 4, PEFFECT_KIND4 + 5};

struct EffectRun {
  int first, count;
};
constexpr EffectRun kEffect5{PEFFECT_KIND5, 4};
constexpr EffectRun kEffect7{PEFFECT_KIND7, 5};
constexpr EffectRun kEffect10{PEFFECT_KIND10, 6};
// Kinds 11, 12 and 13 make one item.
constexpr EffectRun kEffect11{PEFFECT_KIND11, 6};
constexpr EffectRun kEffect12{PEFFECT_KIND12, 6};
constexpr EffectRun kEffect13{PEFFECT_KIND13, 4};
constexpr EffectRun kEffect14{PEFFECT_KIND14, 4};

SaveDataBuffer& Cursor() { return SaveDataCursor; }

void WriteBool(bool v) { Cursor().WriteByte(v ? 1 : 0); }
void WriteRun(const Game_Picture& p, EffectRun run) {
  for (int i = 0; i < run.count; ++i) Cursor().WriteInt32(p.effect[static_cast<size_t>(run.first + i)]);
}

bool ReadBool(bool& v) {
  uint8_t b = 0;
  if (!Cursor().ReadByte(b)) return false;
  v = b != 0;
  return true;
}
bool ReadInts(std::initializer_list<int32_t*> fields) {
  for (int32_t* f : fields)
    if (!Cursor().ReadInt32(*f)) return false;
  return true;
}
bool ReadDouble(double& v) {
  int32_t i = 0;
  if (!Cursor().ReadInt32(i)) return false;
  v = i;
  return true;
}
bool ReadRun(Game_Picture& p, EffectRun run) {
  for (int i = 0; i < run.count; ++i)
    if (!Cursor().ReadInt32(p.effect[static_cast<size_t>(run.first + i)])) return false;
  return true;
}
bool Refuse() {
  Cursor().overrun = 1;
  return false;
}

// The picture's text: an int16 count that includes the closing 0. A count of
// 0 or below cannot come from a well-formed file and is refused unread.
bool ReadPictureText(std::string& out) {
  int16_t count = 0;
  if (!Cursor().ReadInt16(count)) return false;
  if (count <= 0) return Refuse();
  std::string bytes(static_cast<size_t>(count), '\0');
  if (!Cursor().ReadBytes(bytes.data(), count)) return false;
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  if (!Cursor().utf8 && !bytes.empty()) bytes = ConvertLocaleToUtf8KeepingTokens(CurrentLocaleName(), bytes);
  out = std::move(bytes);
  return true;
}

// A count of int32 values that follow: never more than the bytes left hold.
bool ReadCount(int32_t& n) {
  if (!Cursor().ReadInt32(n)) return false;
  if (n < 0 || static_cast<int64_t>(n) * 4 > Cursor().Remaining()) return Refuse();
  return true;
}

}  // namespace

bool Game_Picture::WriteSave() const {
  SaveDataBuffer& c = Cursor();
  c.WriteInt32(id);
  WriteBool(erasing);
  WriteBool(erased);
  c.WriteInt16(anchor);
  WriteBool(stringPicture);
  WriteBool(frameOrShape);
  c.WriteString16(stringPicture ? text.sourceText : fileName);
  for (int32_t v : {PictureTrunc(xTarget), PictureTrunc(yTarget), columns, rows, patternTarget, opacityTarget,
                    blendTarget, framesRemaining, transitionLength, PictureTrunc(zoomXTarget),
                    PictureTrunc(zoomYTarget), angleTarget})
    c.WriteInt32(v);
  for (int32_t v : colourTarget) c.WriteInt32(v);
  for (int32_t v : colourStart) c.WriteInt32(v);
  for (int field : kFirstEffectOrder) c.WriteInt32(effect[static_cast<size_t>(field)]);
  WriteBool(scrollLinked);
  WriteBool(tiledFrame);
  WriteBool(freeTransform);
  for (double v : cornerXTarget) c.WriteInt32(PictureTrunc(v));
  for (double v : cornerYTarget) c.WriteInt32(PictureTrunc(v));
  WriteRun(*this, kEffect5);
  WriteRun(*this, kEffect7);
  WriteRun(*this, kEffect10);
  for (int32_t v : {shownBy[1], shownBy[2], shownBy[3], movedBy[1], movedBy[2], movedBy[3]}) c.WriteInt32(v);
  for (int32_t v : {shapeKind, shapeParameter, filled}) c.WriteInt32(v);
  for (EffectRun run : {kEffect11, kEffect12, kEffect13}) WriteRun(*this, run);
  c.WriteInt32(nearestNeighbour);
  WriteRun(*this, kEffect14);
  for (int32_t v : {moviePosition, movieState, movieLoops, movieVolume, movieSpeed}) c.WriteInt32(v);
  c.WriteInt32(static_cast<int32_t>(filterRows.size()));
  for (const std::vector<int32_t>& row : filterRows) {
    c.WriteInt32(static_cast<int32_t>(row.size()));
    for (int32_t v : row) c.WriteInt32(v);
  }
  for (int32_t v : {maskUse, captureKind, cut, cutX, cutWidth, cutY, cutHeight}) c.WriteInt32(v);
  return true;
}

namespace {

// A live load shows the picture again as it was saved.
void BringGraphicBack(Game_Picture& p) {
  if (p.stringPicture) {
    p.hidden = false;
    p.MeasureText();
    return;
  }
  if (p.fileName.empty()) return;
  if (p.frameOrShape) {
    const int32_t w = p.columns, h = p.rows;
    if (p.fileName[0] == '<') {
      p.hidden = false;
    } else {
      p.LoadImage(3, 3, p.fileName);
      if (p.handle != 0) p.hidden = false;
    }
    p.columns = w;
    p.rows = h;
    return;
  }
  p.LoadImage(p.columns, p.rows, p.fileName);
  if (p.handle == 0) return;
  p.hidden = false;
  int32_t w = 0, h = 0;
  GetImageSize(p.handle, &w, &h);
  p.previousPatternWidth = w / std::max(p.columns, 1);
  p.previousPatternHeight = h / std::max(p.rows, 1);
}

bool ReadFilterRows(Game_Picture& p) {
  int32_t n = 0;
  if (!ReadCount(n)) return false;
  p.filterRows.assign(static_cast<size_t>(n), {});
  for (std::vector<int32_t>& row : p.filterRows) {
    int32_t count = 0;
    if (!ReadCount(count)) return false;
    row.resize(static_cast<size_t>(count));
    for (int32_t& v : row)
      if (!Cursor().ReadInt32(v)) return false;
    if (p.handle != 0 && p.handle != -1) p.ApplyFilter(row);
  }
  return true;
}

}  // namespace

bool Game_Picture::ReadSave(bool live) {
  SaveDataBuffer& c = Cursor();
  // The effect state read may be running, in any group.
  effectsIdle = false;
  effectsRunning = PICTURE_ALL_EFFECT_GROUPS;
  const int16_t version = c.loadedVersion;
  if (!c.ReadInt32(id) || !ReadBool(erasing) || !ReadBool(erased) || !c.ReadInt16(anchor) || !ReadBool(stringPicture) ||
      !ReadBool(frameOrShape))
    return false;
  std::string stored;
  if (!ReadPictureText(stored)) return false;
  if (stringPicture) {
    if (version < kCurrentTokensFrom && InstalledSaveTextHooks.upgradeOldTextTokens)
      stored = InstalledSaveTextHooks.upgradeOldTextTokens(stored);
    text.sourceText = std::move(stored);
  } else {
    fileName = std::move(stored);
  }
  if (!ReadDouble(xTarget) || !ReadDouble(yTarget) || !ReadInts({&columns, &rows})) return false;
  if (live) BringGraphicBack(*this);
  if (!ReadInts({&patternTarget, &opacityTarget, &blendTarget, &framesRemaining, &transitionLength}) ||
      !ReadDouble(zoomXTarget) || !ReadDouble(zoomYTarget) || !c.ReadInt32(angleTarget))
    return false;
  if (!ReadInts({&colourTarget[0], &colourTarget[1], &colourTarget[2], &colourStart[0], &colourStart[1], &colourStart[2]}))
    return false;
  if (version >= kEffectsFrom)
    for (int field : kFirstEffectOrder)
      if (!c.ReadInt32(effect[static_cast<size_t>(field)])) return false;
  if (version >= kScrollLinkFrom && !ReadBool(scrollLinked)) return false;
  if (version >= kFreeTransformFrom) {
    if (!ReadBool(tiledFrame) || !ReadBool(freeTransform)) return false;
    for (double& v : cornerXTarget)
      if (!ReadDouble(v)) return false;
    for (double& v : cornerYTarget)
      if (!ReadDouble(v)) return false;
  }
  if (version >= kEffect5From && !ReadRun(*this, kEffect5)) return false;
  if (version >= kEffect7From && !ReadRun(*this, kEffect7)) return false;
  if (version >= kEffect10From && !ReadRun(*this, kEffect10)) return false;
  if (version >= kLocationsFrom &&
      !ReadInts({&shownBy[1], &shownBy[2], &shownBy[3], &movedBy[1], &movedBy[2], &movedBy[3]}))
    return false;
  if (version >= kShapeFrom && !ReadInts({&shapeKind, &shapeParameter, &filled})) return false;
  if (version >= kEffect11From &&
      (!ReadRun(*this, kEffect11) || !ReadRun(*this, kEffect12) || !ReadRun(*this, kEffect13) ||
       !c.ReadInt32(nearestNeighbour) || !ReadRun(*this, kEffect14)))
    return false;
  if (version >= kMovieFrom) {
    if (!ReadInts({&moviePosition, &movieState, &movieLoops, &movieVolume, &movieSpeed})) return false;
    movieSettingsPending = 1;
  }
  if (version >= kFiltersFrom) {
    if (!ReadFilterRows(*this) || !ReadInts({&maskUse, &captureKind, &cut, &cutX, &cutWidth, &cutY, &cutHeight}))
      return false;
    if (cut != 0) {
      patternWidth = previousPatternWidth = std::min(cutWidth, patternWidth);
      patternHeight = previousPatternHeight = std::min(cutHeight, patternHeight);
    }
  }
  // Older files keep no transition anchor either: the starts were taken for the anchor saved.
  transitionAnchor = anchor;
  // The text keeps its own copy of the flag, which only a show sets and no
  // file holds: without it a sharp icon would hand the rest of a loaded
  // nearest-neighbour text over to the game's smoothing.
  if (stringPicture) text.ownerDrawsNearest = nearestNeighbour;
  if ((!stringPicture && fileName.empty()) || captureKind >= 1) EraseNow();
  return true;
}

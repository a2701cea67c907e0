// The character's save record: the fields in a fixed order, later fields
// behind the save version that added them; what is not stored (the fine
// position, the chip kind) is rebuilt from what is.
#include <algorithm>
#include <cstring>
#include <limits>

#include "gamedata/basic_data.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/text_codec.h"
#include "mapworld/game_character.h"

namespace {

// Each constant is the lowest save version whose record holds that group of fields. ReadSave tests
// them with >=, so a version 119 record has the pulse fields but no step size. The values must
// rise in the order in which the groups are stored, because reading is sequential.
constexpr int16_t kVersionAnimationFlags = 112;
constexpr int16_t kVersionPulse = 115;
constexpr int16_t kVersionStepSize = 120;
constexpr int16_t kVersionFade = 133;
constexpr int16_t kVersionLayeredChips = 138;
constexpr int16_t kVersionWalkInPlace = 139;
constexpr int16_t kVersionRestPattern = 140;

// A name with an int16 count including its NUL; code-page names are converted
// keeping text tokens. Read whole, whatever its length.
bool ReadName(SaveDataBuffer& b, std::string& out) {
  int16_t count;
  // The count is checked against the buffer before a pointer into it is formed.
  if (!b.ReadInt16(count) || !b.Fits(count)) return false;
  const char* p = reinterpret_cast<const char*>(b.buffer.data() + b.position);
  // The text ends at the first NUL or at the count, whichever comes first; a count of 0 gives an
  // empty name.
  std::string text(p, count > 0 ? ::strnlen(p, static_cast<size_t>(count)) : 0);
  // The position moves by the stored count, not by the text's length, or the next field would be
  // read from the wrong place. Bytes "ab", NUL, "cd" with count 5 give "ab" and still advance 5.
  b.position += count;
  b.itemWidth = count;
  if (!b.utf8 && !text.empty()) text = ConvertLocaleToUtf8KeepingTokens(CurrentLocaleName(), text);
  out = std::move(text);
  return true;
}

bool ReadInt16As(SaveDataBuffer& b, int16_t& out) { return b.ReadInt16(out); }

bool ReadFlag(SaveDataBuffer& b, uint8_t& out) { return b.ReadByte(out); }

// A saved cell far enough inside int32 that its fine position (cell × 2T plus
// the pixel offset) still fits.
int32_t LimitSavedCell(int32_t cell) {
  // With 32-pixel tiles the limit is 2147483647 / 128 = 16777215. Times 64 that makes a fine
  // position of 1073741760, about half the int32 range, which leaves room for the pixel offset.
  const int32_t limit = std::numeric_limits<int32_t>::max() / (4 * TileSize());
  return std::clamp(cell, -limit, limit);
}

}  // namespace

// Writes every group without a version test, so the order and width of each field here must match
// what ReadSave expects of the newest version. A new field belongs at the end, with its own
// version constant on the reading side.
void Game_Character::WriteSave(SaveDataBuffer& b) const {
  b.WriteInt32(id);
  b.WriteInt32(x);
  b.WriteInt32(y);
  b.WriteInt32(altitude);
  b.WriteByte(erased);
  b.WriteInt32(graphicNumber);
  b.WriteString16(graphicName);
  b.WriteInt16(opacity);
  b.WriteInt16(blendMode);
  b.WriteInt16(direction);
  b.WriteInt16(pattern);
  b.WriteByte(routeActive);
  b.WriteByte(through);
  currentRoute.WriteSave(b);
  savedRoute.WriteSave(b);
  b.WriteInt16(moveType);
  b.WriteInt16(moveSpeed);
  b.WriteInt16(frequency);
  b.WriteInt16(animationSpeed);
  // Route indices are stored in 16 bits and read back unsigned.
  b.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(routeIndex)));
  b.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(savedRouteIndex)));
  b.WriteByte(directionFix);
  b.WriteByte(alwaysOnTop);
  b.WriteByte(turnedToPlayer);
  // The count goes before the entries because ReadSave sizes its list from it.
  b.WriteInt32(static_cast<int32_t>(reservedList.size()));
  for (int32_t v : reservedList) b.WriteInt32(v);
  b.WriteByte(walkingAnimation);
  b.WriteByte(steppingAnimation);
  b.WriteInt32(pulseColor);
  b.WriteInt32(pulsePeriod);
  b.WriteInt32(pulsePhase);
  b.WriteInt32(pulseMode);
  b.WriteInt32(stepSize);
  b.WriteInt32(fadeTarget);
  b.WriteInt32(fadeDuration);
  b.WriteInt32(fadeRemaining);
  b.WriteInt16(static_cast<int16_t>(layeredChips.size()));
  for (const std::string& chip : layeredChips) b.WriteString16(chip);
  b.WriteInt32(cellOverride);
  b.WriteByte(masked);
  b.WriteInt32(pixelOffsetX);
  b.WriteInt32(pixelOffsetY);
  b.WriteInt32(walkInPlace);
  // Two 16-bit values share one int32: restPattern in the low half, pageDirection in the high
  // half. Going through uint16_t keeps a negative restPattern from spreading its sign bits over
  // the upper half: -1 and 2 pack to 0x0002FFFF.
  b.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(restPattern)) |
                                    (static_cast<uint32_t>(static_cast<uint16_t>(pageDirection)) << 16)));
}

// Fields are read straight into the members, and the first failed read returns false without
// undoing earlier ones, so after a failure the character is partly overwritten. Groups newer than
// the loaded version are not read, and their members keep the values they had before the call.
bool Game_Character::ReadSave(SaveDataBuffer& b) {
  const int64_t t2 = 2LL * TileSize();
  int32_t savedId = 0, cellX = 0, cellY = 0;
  if (!b.ReadInt32(savedId)) return false;
  id = savedId;
  if (!b.ReadInt32(cellX)) return false;
  x = LimitSavedCell(cellX);
  // t2 is 64-bit, so the product is formed in 64 bits; the limited cell makes the narrowing
  // lossless.
  fineX = static_cast<int32_t>(x * t2);
  if (!b.ReadInt32(cellY)) return false;
  SetCell(x, LimitSavedCell(cellY));
  // This uses the member y, so it has to come after SetCell.
  fineY = static_cast<int32_t>(y * t2);
  if (!b.ReadInt32(altitude) || !ReadFlag(b, erased) || !b.ReadInt32(graphicNumber)) return false;
  std::string name;
  if (!ReadName(b, name)) return false;
  SetGraphic(name);
  if (!ReadInt16As(b, opacity) || !ReadInt16As(b, blendMode) || !ReadInt16As(b, direction) ||
      !ReadInt16As(b, pattern) || !ReadFlag(b, routeActive) || !ReadFlag(b, through))
    return false;
  if (!currentRoute.ReadSave(b) || !savedRoute.ReadSave(b)) return false;
  if (!ReadInt16As(b, moveType) || !ReadInt16As(b, moveSpeed) || !ReadInt16As(b, frequency) ||
      !ReadInt16As(b, animationSpeed))
    return false;
  int16_t index, savedIndex;
  if (!b.ReadInt16(index)) return false;
  // Going through uint16_t restores indices above 32767: 40000 is stored as -25536 and comes back
  // as 40000.
  routeIndex = static_cast<uint16_t>(index);
  if (!b.ReadInt16(savedIndex)) return false;
  savedRouteIndex = static_cast<uint16_t>(savedIndex);
  if (!ReadFlag(b, directionFix) || !ReadFlag(b, alwaysOnTop) || !ReadFlag(b, turnedToPlayer)) return false;
  int32_t reserved;
  if (!b.ReadInt32(reserved)) return false;
  // The count is checked before the resize, so a damaged one cannot ask for a huge list. The
  // product is 64-bit because 1073741824 * 4 would not fit in int32. The count itself was read
  // successfully, so overrun has to be set by hand.
  if (reserved < 0 || !b.Fits(static_cast<int64_t>(reserved) * 4)) {
    b.overrun = 1;
    return false;
  }
  reservedList.resize(static_cast<size_t>(reserved));
  for (int32_t& v : reservedList)
    if (!b.ReadInt32(v)) return false;
  const int16_t version = b.loadedVersion;
  // The version test stands first in each condition, so for an older record nothing is read and
  // the position does not move.
  if (version >= kVersionAnimationFlags && (!ReadFlag(b, walkingAnimation) || !ReadFlag(b, steppingAnimation)))
    return false;
  if (version >= kVersionPulse && (!b.ReadInt32(pulseColor) || !b.ReadInt32(pulsePeriod) ||
                                   !b.ReadInt32(pulsePhase) || !b.ReadInt32(pulseMode)))
    return false;
  if (version >= kVersionStepSize && !b.ReadInt32(stepSize)) return false;
  if (version >= kVersionFade &&
      (!b.ReadInt32(fadeTarget) || !b.ReadInt32(fadeDuration) || !b.ReadInt32(fadeRemaining)))
    return false;
  if (version >= kVersionLayeredChips) {
    int16_t chips;
    if (!b.ReadInt16(chips)) return false;
    if (chips < 0) {
      b.overrun = 1;
      return false;
    }
    for (int16_t i = 0; i < chips; ++i) {
      std::string chip;
      if (!ReadName(b, chip)) return false;
      // Layers are numbered from 1 here, while the loop counts from 0.
      SetLayeredChip(chip, i + 1);
    }
    int32_t offsetX, offsetY;
    if (!b.ReadInt32(cellOverride) || !ReadFlag(b, masked) || !b.ReadInt32(offsetX) || !b.ReadInt32(offsetY))
      return false;
    // Offsets lie inside the cell; a stored value outside it is damage.
    const int32_t most = std::max(TileSize() / 2 - 1, 0);
    // With 32-pixel tiles the most is 15, so a stored 40 becomes 15.
    pixelOffsetX = std::clamp(offsetX, 0, most);
    pixelOffsetY = std::clamp(offsetY, 0, most);
    // The fine position already holds the cell's corner, so the offset is added to it. An offset
    // of 15 adds 60, less than the 64 units of a cell, so the character stays in its saved cell.
    fineX += 4 * pixelOffsetX;
    fineY += 4 * pixelOffsetY;
  }
  if (version >= kVersionWalkInPlace && !b.ReadInt32(walkInPlace)) return false;
  if (version >= kVersionRestPattern) {
    int32_t packed;
    if (!b.ReadInt32(packed)) return false;
    // Undoes the packing in WriteSave: 0x0002FFFF gives restPattern -1 and pageDirection 2.
    restPattern = static_cast<int16_t>(packed & 0xFFFF);
    pageDirection = static_cast<int16_t>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF);
  }
  return true;
}

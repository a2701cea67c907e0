// The byte layout of a save file around its sections, and the pieces of the
// writer and the loader that work on a file image alone (no store, no running
// game), so that tests and the fuzz target reach them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SaveDataBuffer;
class Game_SaveSlot;

constexpr int SAVE_HEADER_SIZE = 20;
constexpr int SAVE_SEED1_OFFSET = 0;
constexpr int SAVE_CHECKSUM_OFFSET = 2;
constexpr int SAVE_SEED2_OFFSET = 3;
constexpr int SAVE_UTF8_OFFSET = 6;
constexpr int SAVE_ZERO_OFFSET = 8;
constexpr int SAVE_SEED3_OFFSET = 9;
constexpr uint8_t SAVE_UTF8_MARK = 0x55;
// Bytes after the sections that a file may still hold before it counts as damaged.
constexpr int SAVE_TRAILING_LIMIT = 200;

// The header item: the title (int16-counted) and the save version.
void WriteSaveFileHeader(SaveDataBuffer& b);
// The whole file of a snapshot; the seeds and noise come from the runtime
// generator seeded with `timeSeed`.
std::vector<uint8_t> BuildSaveFileImage(Game_SaveSlot& slot, uint32_t timeSeed, bool withReplayRecord = false);
// The file a save name writes (folders created), or nothing for a name that
// leaves the game folder.
std::optional<std::string> SaveFileTarget(const std::string& fileName);

// What the checks made of a file.
enum class SaveVerdict {
  Good,
  TooShort,     // no first body byte, or no end mark: refused silently
  BadMark,      // wrong first or last body byte
  Damaged,      // a section failed or ran past the end, or too many bytes remain
  AnotherGame,  // the title is not this game's
  Newer,        // a save version above this program's
  Tampered,     // the checksum does not match
};

struct JudgedSave {
  SaveVerdict verdict = SaveVerdict::TooShort;
  std::string title;        // read from the header
  int16_t version = 0;
  int32_t bodyStart = 0;    // the first section
};

// Unscrambles the image into the save cursor and judges it whole: body mark,
// header, every section into `scratch`, the remainder, the end mark and the
// checksum. Nothing outside `scratch` and the cursor changes. On a good
// verdict the cursor keeps the plain image for a second reading.
JudgedSave JudgeSaveImage(const std::vector<uint8_t>& image, Game_SaveSlot& scratch);

// Gives the file `fileName` + `suffix` (+ "x"...) as its new name, never
// replacing a file; the new name, or nothing when no rename succeeded.
std::optional<std::string> MoveSaveFileAside(const std::string& fileName, const std::string& suffix);

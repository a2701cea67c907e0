// The envelope shared by the game's data files (a short header, a body stored
// plain, scrambled, or scrambled behind a protection block, and a one-byte
// body checksum) and the one read cursor through which every data-file reader
// takes values out of a loaded file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class DataFileKind { GameInfo, TileSet, Database, CommonEvent, Map, Save };
enum class DataFileForm { Plain, Scrambled, KeyProtected };

struct DataFileLayout {
  int headerSize;
  int seedPos[3];
  int checkPos;        // -1: the kind has no check byte
  int utf8Pos;
  int plainTagPos[5];  // bytes that mark the plain form ...
  char plainTag[5];    // ... and what they must hold (count: plainTagCount)
  int plainTagCount;   // 0: never plain
  bool keyProtectable;
};

const DataFileLayout& LayoutOfDataFile(DataFileKind kind);
// The form a header announces. `header` holds at least the layout's header size.
DataFileForm FormOfDataFileHeader(DataFileKind kind, const uint8_t* header);

// The protection block of the key-protected form: 5 bytes, int32 L, L bytes.
constexpr int DATA_FILE_PROTECTION_BLOCK_SIZE = 9;

// Scrambles, unscrambles or checks bytes [start, end) of a file in memory.
//   mode < 0: store the 8-bit sum in *checkByte, then scramble (writers);
//   mode = 0: scramble or unscramble only;
//   mode > 0: unscramble, then compare the sum with *checkByte.
// On a failed comparison the file `fileName` is moved aside (".broken", then
// ".brokenx", ... never replacing an existing file), the damaged-file message
// is shown and the program ends with exit code 1. Returns false only then
// (when the exit has been replaced, see data_reports.h).
bool ScrambleDataFile(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds, int mode,
                      uint8_t* checkByte, const std::string& fileName);

// Moves a damaged file aside without replacing anything: name + ".broken",
// then ".brokenx", ".brokenxx", ... (a bounded number of tries). Returns the
// new path, empty when every try failed.
std::string MoveDamagedFileAside(const std::string& path);

// A text of a data file that is not marked UTF-8, from the game's code page to UTF-8.
std::string ConvertGameText(const std::string& text);

// The read cursor over one whole loaded data file. Reads never leave the
// buffer: a read past the end gives 0 (or an empty text), leaves the position
// at the end and sets `overrun`, which the readers treat as a damaged file.
struct DataFileCursor {
  std::vector<uint8_t> buffer;
  int position = 0;
  int utf8 = 0;          // 1 when the header's UTF-8 mark is 'U'
  bool overrun = false;

  size_t Size() const { return buffer.size(); }
  size_t Remaining() const { return position < 0 || static_cast<size_t>(position) >= buffer.size() ? 0 : buffer.size() - position; }
  uint8_t ReadByte();
  int16_t ReadInt16();
  int32_t ReadInt32();
  // int32 length n (the NUL included), then n bytes; converted to UTF-8 from
  // the game's code page unless the file is UTF-8. A length that is negative or
  // passes the end of the file is an overrun.
  std::string ReadString();
  // The raw bytes of a stored string, without conversion.
  std::string ReadStringBytes();
  // An int32 list count, checked against the bytes that remain: every item
  // takes at least minItemBytes. A count that cannot fit is an overrun and
  // gives 0.
  int32_t ReadCount(size_t minItemBytes);
  void Skip(size_t n);
  void Reset();
};

// The one cursor all data-file readers share (they run one at a time).
extern DataFileCursor DataCursor;

enum class DataFileLoad { Ok, Missing, Damaged };

// Reads the whole file into DataCursor and prepares its body: takes the seeds,
// the check byte and the UTF-8 flag from the header, unscrambles by form and
// steps over a protection block. The position is then at the body.
DataFileLoad OpenDataFile(DataFileKind kind, const std::string& path);
// Verifies the checksum over the body up to the position the reader reached,
// when the kind has a check byte and a seed is not 0. False after the
// damaged-file path.
bool VerifyDataFile();
// Frees the cursor's buffer.
void CloseDataFile();
// Gives back a buffer a data file was read into and a reader kept (a map's
// events keep theirs): the next file is read into it when it is the larger.
void ReturnDataFileBuffer(std::vector<uint8_t>&& buffer);

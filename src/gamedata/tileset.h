// Tilesets: the images a map draws its tiles from, and per tile a terrain tag
// and a flag word (passability, drawing above characters, bush, counter), as
// "BasicData/TileSetData.dat" stores them. The file has had four format
// levels; older records are widened on reading, so every loaded tileset has
// the newest layout (tile t at flag index t + 32).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RecordReader;

inline constexpr const char* TILESET_FILE_NAME = "BasicData/TileSetData.dat";
constexpr int TILESET_FILE_NAME_COUNT = 32;  // image slots of one tileset
// Version bytes 0xCF to 0xD2 are format levels 1 to 4.
constexpr uint8_t TILESET_VERSION_LEVEL_1 = 0xCF;
constexpr int TILESET_NEWEST_LEVEL = 4;
constexpr uint8_t TILESET_SEPARATOR_BYTE = 0xFF;  // between a record's names and its lists
constexpr uint8_t TILESET_CLOSING_BYTE = 0xCF;
// Flag bits the widening of levels 1 and 2 reads and sets: a tile drawn above
// or level with the characters (0x10, 0x100) gets 0x200 as well.
constexpr int32_t TILESET_FLAG_ABOVE = 0x10;
constexpr int32_t TILESET_FLAG_LEVEL = 0x100;
constexpr int32_t TILESET_FLAG_WIDENED = 0x200;

struct Data_TileSet {
  std::string name;
  std::array<std::string, TILESET_FILE_NAME_COUNT> fileNames;
  std::vector<uint8_t> tags;   // one terrain tag per tile flag index
  std::vector<int32_t> flags;  // one flag word per tile flag index

  // Empty names, tags 0, 1, ..., 31 and 32 flags of 0.
  Data_TileSet();

  // Memberwise, in declaration order.
  void CopyFrom(const Data_TileSet& other);
  void MoveFrom(Data_TileSet& other);
  static Data_TileSet CopyConstruct(const Data_TileSet& other);

  // Reads one record at the reader's position at format level
  // TileSetFormatLevel, replacing every member (the lists take the stored
  // sizes, then older levels are widened). A wrong separator byte sets
  // `badSeparator` and the record is read on. False when the record does not
  // fit in the bytes left; the record is then partly replaced.
  bool Read(RecordReader& r, bool& badSeparator);

  // Brings the tag and flag lists of a record read at `level` (1 to 3) into
  // the newest layout; level 4 lists stay as they are.
  void WidenFromLevel(int level);
};

// All tilesets, indexed by tileset number; constructed with one default
// record (a file may store none).
struct Data_TileSetList {
  std::vector<Data_TileSet> tileSets;

  Data_TileSetList() : tileSets(1) {}
  int32_t Count() const { return static_cast<int32_t>(tileSets.size()); }
  Data_TileSet& operator[](size_t i) { return tileSets[i]; }
  const Data_TileSet& operator[](size_t i) const { return tileSets[i]; }

  // Memberwise.
  void CopyFrom(const Data_TileSetList& other);
  void MoveFrom(Data_TileSetList& other);
};

extern Data_TileSetList TileSetList;
// The format level (1 to 4) of the tileset file being read.
extern int TileSetFormatLevel;

// Reads "<data folder>BasicData/TileSetData.dat" into TileSetList. True when
// the file was read and closed correctly. A missing file: false, no message,
// the list unchanged. Otherwise the read-error message and false: an unknown
// version byte leaves the list unchanged; a damaged file (wrong closing byte,
// truncated, counts that cannot fit) keeps the records read so far. A failed
// checksum takes the envelope's path (see data_file.h).
bool LoadTileSetData();
// The same for any path and list.
bool LoadTileSetDataFromPath(Data_TileSetList& list, const std::string& path);

enum class TileSetBodyResult { Read, UnknownVersion, Damaged };
// The body of a tileset file after its header: version byte, count, records,
// closing byte. Shows the separator message at most once; the other messages
// are the caller's. On Read the reader stands after the closing byte.
TileSetBodyResult ReadTileSetBody(Data_TileSetList& list, RecordReader& r);

// The tileset list and format level as at program load.
void ResetTileSetData();

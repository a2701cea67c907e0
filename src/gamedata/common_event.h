// Common events: the game's shared, numbered scripts, read from
// "BasicData/CommonEvent.dat" and from single ".common" files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/stable_list.h"
#include "gamedata/variable_ids.h"

struct RecordReader;

// Magic numbers of single ".common" files.
constexpr int32_t COMMON_FILE_MAGIC_LOCALE = 0x030C386C;
constexpr int32_t COMMON_FILE_MAGIC_UTF8 = 0x030C386D;
// Common-event numbers run from 0 to 9,999 (the self-variable IDs address no
// more); a ".common" file cannot grow the list beyond this.
constexpr int32_t COMMON_EVENT_LIMIT = 10000;

struct Data_CommonEvent {
  int32_t id = 0;
  std::string name;
  uint8_t trigger = 0x20;  // low four bits the start kind, high four the comparison
  int32_t conditionVariable = VARID_NORMAL_BASE;
  int32_t conditionValue = 0;
  // Read from "CommonEvent.dat", the commands lie in the chunks of the list.
  CellVector<Data_EventCommand> commands{Data_EventCommand()};
  int32_t returnCell = -1;

  // Kept as read; the runtime does not use them.
  uint8_t keptByte1 = 0;
  uint8_t keptByte2 = 0;
  std::vector<uint8_t> byteList{0};
  std::string byteListText;
  TextCells section2Strings = TextCells(11);
  std::vector<uint8_t> section2Bytes = std::vector<uint8_t>(10, 0);
  std::vector<std::vector<std::string>> section2StringLists = std::vector<std::vector<std::string>>(10);
  std::vector<std::vector<int32_t>> section2NumberLists = std::vector<std::vector<int32_t>>(10);
  std::vector<int32_t> section2Numbers = std::vector<int32_t>(5, 0);
  int32_t section3Number = 0;
  TextCells section3Strings = TextCells(100);
  std::string section4Text;
  std::string section5Text;

  // Inserts one default command at the front of the list.
  void AddBlankCommand();
  // One record from a data file: true when read, false when damaged. An
  // unknown marker shows the version message and is otherwise accepted. The
  // commands go into `arena` when given (the chunks of the list that holds
  // this record).
  bool Read(RecordReader& r, ChunkArena* arena = nullptr);
  // The start test: `readNumber` reads a numeric variable by ID (the variable
  // store lies above game data).
  bool IsConditionMet(int32_t (*readNumber)(int32_t id)) const;
};

// All common events; the common event numbered n is element n. Elements never
// move: a reference to one stays valid while the list grows.
struct Data_CommonEventList {
  StableList<Data_CommonEvent> events;

  Data_CommonEventList() { EnsureOne(); }
  void EnsureOne();
  // Grows with default records or shrinks to n, then renumbers every id.
  void Resize(int32_t n);
  int32_t Count() const { return static_cast<int32_t>(events.size()); }
  Data_CommonEvent& operator[](size_t i) { return events[i]; }
  const Data_CommonEvent& operator[](size_t i) const { return events[i]; }
};

extern Data_CommonEventList CommonEventList;

// The body of "CommonEvent.dat" after its header and protection block: the
// version byte, the records and the trailing byte. 0 read; 1 wrong version or
// trailing byte (no message); 2 a damaged record (no message).
int ReadCommonEventBody(Data_CommonEventList& list, RecordReader& r);

// Loads "<data folder><fileName>" into the list; false after its message.
bool LoadCommonEventData(Data_CommonEventList& list, const std::string& fileName);
// The same for a full path.
bool LoadCommonEventDataFromPath(Data_CommonEventList& list, const std::string& path);
// Adds the common events of a ".common" file from `firstIndex` on; the number
// read, -1 on failure.
int32_t LoadCommonEventFile(const std::string& fileName, int32_t firstIndex,
                            Data_CommonEventList& list = CommonEventList);
// The same over a file's bytes.
int32_t ReadCommonEventFileBytes(const uint8_t* data, size_t size, int32_t firstIndex, Data_CommonEventList& list);

// Event commands, move routes and move commands: the records every script of
// the game is made of, their reading from data files and the save form of
// move routes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/cell_vector.h"

struct RecordReader;
struct SaveDataBuffer;
class ChunkArena;

constexpr int32_t CMD_END_OF_LIST = -1;
// A move route with more commands than this is refused by both readers.
constexpr int32_t MOVE_ROUTE_COMMAND_LIMIT = 65536;

struct Data_MoveCommand {
  uint8_t code = 0;
  std::vector<int32_t> args;
  std::string text;

  // The same layout in data files and save data; the text is never converted.
  bool Read(RecordReader& r);
  bool ReadSave(SaveDataBuffer& b);
  bool WriteSave(SaveDataBuffer& b) const;
};

struct Data_MoveRoute {
  uint8_t moveType = 0;
  uint8_t animationSpeed = 3;
  uint8_t moveSpeed = 3;
  uint8_t frequency = 3;
  uint8_t options = 3;
  uint8_t routeFlags = 2;  // bit 0 repeat, bit 1 skip blocked steps, bit 2 the command waits
  CellVector<Data_MoveCommand> commands;

  int HasSlowRateAnimation() const { return options & 1; }
  int HasFullRateAnimation() const { return (options >> 1) & 1; }
  int HasDirectionFix() const { return (options >> 2) & 1; }
  int HasThrough() const { return (options >> 3) & 1; }
  int IsAboveCharacters() const { return (options >> 4) & 1; }
  int HasTwoRowCollision() const { return (options >> 5) & 1; }
  int ShiftsHalfTileUp() const { return (options >> 6) & 1; }
  int ShiftsHalfTileLeft() const { return (options >> 7) & 1; }

  // false when the command count exceeds the limit (commands left as they were)
  // or the data ends early. The commands go into `arena` when given.
  bool Read(RecordReader& r, ChunkArena* arena = nullptr);
  // false on the limit as above, or when the buffer ends early (overrun flag set).
  bool ReadSave(SaveDataBuffer& b);
  bool WriteSave(SaveDataBuffer& b) const;
};

// Most commands have few arguments; those are kept inside the command.
constexpr size_t CMD_INLINE_ARGS = 6;

struct Data_EventCommand {
  CellVector<int32_t, CMD_INLINE_ARGS> args{0};  // args[0] is the command code
  uint8_t indent = 0;
  CellVector<std::string> strings;
  CellVector<Data_MoveRoute> moveRoute;   // zero or one route
  // Filled by the common-event compilation; empty in every command read.
  CellVector<int32_t> jumpTargets;
  CellVector<int32_t*> resolvedCells;

  Data_EventCommand() = default;
  // A command with empty lists, for readers that fill every field at once.
  struct Unfilled {};
  explicit Data_EventCommand(Unfilled) : args() {}

  int32_t Code() const { return args.empty() ? 0 : args[0]; }

  // One command from a data file. False only when the data is damaged (it runs
  // past the end, holds a negative count or an oversized move route). The
  // strings go into `arena` when given (see ReadCommandList).
  bool Read(RecordReader& r, ChunkArena* arena = nullptr);
};

// A command list as the readers store it (it ends with code -1).
using EventCommandList = CellVector<Data_EventCommand>;

// A command list as data files store it: int32 count, then the commands; the
// last command's code becomes CMD_END_OF_LIST. A stored count of 0 gives one
// end-of-list command, so every list read ends with the marker.
bool ReadCommandList(RecordReader& r, std::vector<Data_EventCommand>& list);
// The same into a command list whose commands lie in `arena` when given (the
// arena must outlive the list's use of it; see CellVector::Borrow).
bool ReadCommandList(RecordReader& r, CellVector<Data_EventCommand>& list, ChunkArena* arena);

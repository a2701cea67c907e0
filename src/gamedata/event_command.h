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
  CellVector<int32_t, 4> args;  // most route commands have up to four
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
  // Read's first part: the six settings bytes and the stored command count,
  // with Read's checks of the count. The commands are left to
  // ReadMoveCommands or SkimMoveCommands.
  bool ReadSettings(RecordReader& r, int32_t& count);
  // false on the limit as above, or when the buffer ends early (overrun flag set).
  bool ReadSave(SaveDataBuffer& b);
  bool WriteSave(SaveDataBuffer& b) const;
};

// Read's second part: `count` stored move commands (a count ReadSettings
// accepted) into `commands`, in `arena` when given.
bool ReadMoveCommands(RecordReader& r, int32_t count, CellVector<Data_MoveCommand>& commands, ChunkArena* arena);
// Steps over `count` stored move commands as ReadMoveCommands reads them,
// building nothing: true exactly when it would read them whole, and then at
// the same position after them; on false the reader has failed as it would.
bool SkimMoveCommands(RecordReader& r, int32_t count);

// Most commands have few arguments; those are kept inside the command.
constexpr size_t CMD_INLINE_ARGS = 6;

// A command's lone string argument as a data file stores it, decoded only
// when the command's strings are first asked for: a file's thousands of
// messages are neither decoded nor allocated one by one while it loads, and
// most are never shown. It lies, with its bytes, in the memory the command
// was read into, in place of extras; the decoding is the one the file was
// read with.
struct StoredCommandText {
  bool asciiKept = false;  // an ASCII text is its own decoding
  uint32_t length = 0;
  const char* bytes = nullptr;
  // Null: the bytes are the text (a UTF-8 file).
  std::string (*decode)(const void* context, const char* text, size_t n) = nullptr;
  const void* decodeContext = nullptr;
};

// What only some commands carry besides their arguments: the string arguments,
// the move route and the compiled form. Kept apart from the command so that a
// script is a run of small records.
struct Data_EventCommandExtras {
  CellVector<std::string> strings;
  CellVector<Data_MoveRoute> moveRoute;  // zero or one route
  // Filled by the common-event compilation; empty in every command read.
  CellVector<int32_t> jumpTargets;
  CellVector<int32_t*> resolvedCells;
};

// The lists of a command that carries none of them.
extern const Data_EventCommandExtras kNoCommandExtras;

struct Data_EventCommand {
  CellVector<int32_t, CMD_INLINE_ARGS> args{0};  // args[0] is the command code
  uint8_t indent = 0;

  Data_EventCommand() = default;
  // A command with empty lists, for readers that fill every field at once.
  struct Unfilled {};
  explicit Data_EventCommand(Unfilled) : args() {}
  Data_EventCommand(const Data_EventCommand& o) : args(o.args), indent(o.indent) {
    CopyExtras(o);
    RebaseArgumentCells(o.args.data(), o.args.size());
  }
  Data_EventCommand(Data_EventCommand&& o) noexcept : args(), indent(o.indent) {
    const int32_t* from = o.args.data();
    const size_t n = o.args.size();
    args = std::move(o.args);
    TakeExtras(o);
    RebaseArgumentCells(from, n);
  }
  Data_EventCommand& operator=(const Data_EventCommand& o) {
    if (this != &o) {
      Data_EventCommand copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  Data_EventCommand& operator=(Data_EventCommand&& o) noexcept {
    if (this != &o) {
      const int32_t* from = o.args.data();
      const size_t n = o.args.size();
      args = std::move(o.args);
      indent = o.indent;
      DropExtras();
      TakeExtras(o);
      RebaseArgumentCells(from, n);
    }
    return *this;
  }
  ~Data_EventCommand() {
    if (extras_ && form_ != ExtrasForm::StoredText) DropExtras();
  }

  int32_t Code() const { return args.empty() ? 0 : args[0]; }

  // The string arguments, the move route (zero or one), and the compiled form:
  // empty lists when the command has none.
  const CellVector<std::string>& Strings() const {
    if (form_ == ExtrasForm::StoredText) DecodeStoredText();
    return Extras().strings;
  }
  const CellVector<Data_MoveRoute>& MoveRoute() const { return Extras().moveRoute; }
  const CellVector<int32_t>& JumpTargets() const { return Extras().jumpTargets; }
  const CellVector<int32_t*>& ResolvedCells() const { return Extras().resolvedCells; }
  // The same lists for writing.
  CellVector<std::string>& MutableStrings() { return MutableExtras().strings; }
  CellVector<Data_MoveRoute>& MutableMoveRoute() { return MutableExtras().moveRoute; }
  CellVector<int32_t>& MutableJumpTargets() { return MutableExtras().jumpTargets; }
  CellVector<int32_t*>& MutableResolvedCells() { return MutableExtras().resolvedCells; }
  // Whether any of those lists may be non-empty other than a string still
  // waiting to be decoded (callers that look for a compiled form skip the
  // others without decoding them).
  bool HasExtras() const { return extras_ != nullptr && form_ != ExtrasForm::StoredText; }

  // One command from a data file. False only when the data is damaged (it runs
  // past the end, holds a negative count or an oversized move route). Its
  // strings and move route go into `arena` when given (see ReadCommandList).
  bool Read(RecordReader& r, ChunkArena* arena = nullptr);
  // Read's short way, for the command lists' loops: a command of at most
  // CMD_INLINE_ARGS arguments and nothing else, lying well inside the data.
  // False, with nothing read, for any other command.
  // (Defined beside the readers, which alone use it.)
  inline bool ReadIfPlain(RecordReader& r);

 private:
  // How extras_ is held: extras of its own, extras in memory lent by a list
  // (destroyed here but not freed), or a waiting text in lent memory (neither).
  enum class ExtrasForm : uint8_t { Owned, Lent, StoredText };

  // A command whose text waits has no other extras: its lists read as empty.
  const Data_EventCommandExtras& Extras() const {
    return extras_ && form_ != ExtrasForm::StoredText ? *static_cast<Data_EventCommandExtras*>(extras_)
                                                      : kNoCommandExtras;
  }
  Data_EventCommandExtras& MutableExtras() {
    if (form_ == ExtrasForm::StoredText) DecodeStoredText();
    if (!extras_) {
      extras_ = new Data_EventCommandExtras();
      form_ = ExtrasForm::Owned;
    }
    return *static_cast<Data_EventCommandExtras*>(extras_);
  }
  // Read's way for a command of at most CMD_INLINE_ARGS arguments, one string
  // and no route, all of which lie in the data (p: its first byte, head: the
  // bytes before its string).
  bool ReadWithOneString(RecordReader& r, ChunkArena* arena, const uint8_t* p, size_t argc, size_t head);
  // Makes the waiting stored text the command's one string, in extras of its
  // own. Const: the command's value does not change, only the form it is
  // held in.
  void DecodeStoredText() const;
  // Keeps the string p[0, len) of the reader's bytes as a waiting text in `arena`.
  void KeepStoredText(const RecordReader& r, ChunkArena& arena, const char* p, size_t len);
  // Extras in memory lent by `arena` (the command has none yet).
  Data_EventCommandExtras& ExtrasIn(ChunkArena* arena);
  void CopyExtras(const Data_EventCommand& o);
  // Takes o's extras (this has none); o is left without.
  void TakeExtras(Data_EventCommand& o);
  void DropExtras();
  // A compiled literal operand is the address of one of the command's own
  // arguments: a copy or a move points it at its own arguments, never into
  // another command (`from`: the arguments it was copied or moved from).
  void RebaseArgumentCells(const int32_t* from, size_t n) {
    if (!extras_ || form_ == ExtrasForm::StoredText) return;
    auto& cells = static_cast<Data_EventCommandExtras*>(extras_)->resolvedCells;
    for (int32_t*& cell : cells)
      if (cell >= from && cell < from + n) cell = args.data() + (cell - from);
  }

  // Moving from a command whose extras lie in lent memory moves the lists
  // into extras of its own (decoding a waiting text first).
  mutable ExtrasForm form_ = ExtrasForm::Owned;
  // Data_EventCommandExtras, or StoredCommandText (form_ tells which).
  mutable void* extras_ = nullptr;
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

// Steps over a command list as ReadCommandList reads it, building nothing:
// true exactly when ReadCommandList would read it whole, and then at the
// same position after it; on false the reader has failed as it would.
// `count` gets the stored count.
bool SkimCommandList(RecordReader& r, int32_t& count);
// The `count` commands of a list SkimCommandList accepted, read from its
// first command into `list` as commands of their own (`list` is cleared first).
bool ReadCommandsOfList(RecordReader& r, int32_t count, CellVector<Data_EventCommand>& list);

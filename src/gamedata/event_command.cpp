#include "gamedata/event_command.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gamedata/record_reader.h"
#include "gamedata/stable_list.h"
#include "gamedata/save_data_buffer.h"

namespace {

// Smallest stored sizes, used to check counts against the remaining bytes.
constexpr size_t kMinMoveCommandBytes = 3;   // code, argument count, text length
constexpr size_t kMinEventCommandBytes = 4;  // argument count, indent, string count, route flag

// A move-command text ends at its first NUL.
std::string TextUpToNul(const char* p, size_t n) {
  const void* nul = std::memchr(p, 0, n);
  return std::string(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : n);
}

}  // namespace

bool Data_MoveCommand::Read(RecordReader& r) {
  uint8_t argc, textLen;
  if (!r.U8(code) || !r.U8(argc)) return false;
  if (argc > 0 || !args.empty()) {
    args.resize(argc);
    if (!r.I32s(args.data(), argc)) return false;
  }
  if (!r.U8(textLen) || !r.Need(textLen)) return false;
  const char* stored = reinterpret_cast<const char*>(r.data + r.pos);
  // Most commands store no text or its NUL alone.
  if (textLen == 0 || stored[0] == 0) text.clear();
  else text = TextUpToNul(stored, textLen);
  r.pos += textLen;
  return true;
}

bool Data_MoveCommand::ReadSave(SaveDataBuffer& b) {
  uint8_t argc, textLen;
  if (!b.ReadByte(code) || !b.ReadByte(argc)) return false;
  if (!b.Fits(static_cast<int64_t>(argc) * 4)) return false;
  args.resize(argc);
  for (auto& a : args)
    if (!b.ReadInt32(a)) return false;
  if (!b.ReadByte(textLen) || !b.Fits(textLen)) return false;
  text = TextUpToNul(reinterpret_cast<const char*>(b.buffer.data() + b.position), textLen);
  b.position += textLen;
  b.itemWidth = textLen;
  return true;
}

bool Data_MoveCommand::WriteSave(SaveDataBuffer& b) const {
  // The count and length bytes bound the stored form: at most 255 arguments and
  // a text of 254 bytes (cut at a character boundary), so what is written always
  // reads back as written.
  const size_t argc = std::min<size_t>(args.size(), 255);
  const std::string stored = text.size() > 254 ? CutTextAtBoundary(text, 254) : text;
  b.WriteByte(code);
  b.WriteByte(static_cast<uint8_t>(argc));
  for (size_t i = 0; i < argc; ++i) b.WriteInt32(args[i]);
  b.WriteByte(static_cast<uint8_t>(stored.size() + 1));
  b.WriteBytes(stored.c_str(), static_cast<int32_t>(stored.size() + 1));
  return true;
}

bool Data_MoveRoute::ReadSettings(RecordReader& r, int32_t& count) {
  // The six settings bytes and the count: checked once, taken field by field.
  if (!r.Need(10)) return false;
  const uint8_t* p = r.data + r.pos;
  animationSpeed = p[0];
  moveSpeed = p[1];
  frequency = p[2];
  moveType = p[3];
  options = p[4];
  routeFlags = p[5];
  count = static_cast<int32_t>(RecordReader::LoadU32(p + 6));
  r.pos += 10;
  if (count > MOVE_ROUTE_COMMAND_LIMIT) return false;
  return r.CheckCount(count, kMinMoveCommandBytes);
}

bool Data_MoveRoute::Read(RecordReader& r, ChunkArena* arena) {
  int32_t count;
  return ReadSettings(r, count) && ReadMoveCommands(r, count, commands, arena);
}

bool ReadMoveCommands(RecordReader& r, int32_t count, CellVector<Data_MoveCommand>& commands, ChunkArena* arena) {
  if (arena && count > 0) {
    // Each command made where it lies and read at once.
    Data_MoveCommand* cells = arena->AllocateArray<Data_MoveCommand>(static_cast<size_t>(count));
    commands.Borrow(cells, static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      Data_MoveCommand* c = ::new (cells + i) Data_MoveCommand();
      commands.AdoptConstructed(static_cast<size_t>(i) + 1);
      if (!c->Read(r)) return false;
    }
    return true;
  }
  commands.resize(static_cast<size_t>(count));
  for (auto& c : commands)
    if (!c.Read(r)) return false;
  return true;
}

bool SkimMoveCommands(RecordReader& r, int32_t count) {
  // A reader already failed or past its end reads no command.
  if (r.failed || r.pos > r.size) return count <= 0 || r.Fail();
  // Code, argument count, the arguments, text length, the text: a command
  // that cannot reach the end of the data is stepped over without a check
  // per field.
  constexpr size_t kLargestCommandBytes = 2 + 255 * 4 + 1 + 255;
  const uint8_t* const end = r.data + r.size;
  const uint8_t* p = r.data + r.pos;
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<size_t>(end - p) >= kLargestCommandBytes) {
      p += 2 + static_cast<size_t>(p[1]) * 4;
      p += 1 + static_cast<size_t>(p[0]);
      continue;
    }
    r.pos = static_cast<size_t>(p - r.data);
    uint8_t argc, textLen;
    if (!r.Skip(1) || !r.U8(argc) || !r.Skip(static_cast<size_t>(argc) * 4) || !r.U8(textLen) || !r.Skip(textLen))
      return false;
    p = r.data + r.pos;
  }
  r.pos = static_cast<size_t>(p - r.data);
  return true;
}

bool Data_MoveRoute::ReadSave(SaveDataBuffer& b) {
  int32_t count;
  if (!b.ReadByte(animationSpeed) || !b.ReadByte(moveSpeed) || !b.ReadByte(frequency) || !b.ReadByte(moveType) ||
      !b.ReadByte(options) || !b.ReadByte(routeFlags) || !b.ReadInt32(count))
    return false;
  if (count > MOVE_ROUTE_COMMAND_LIMIT) return false;
  // A count whose commands cannot fit in what remains is a short buffer.
  if (count < 0 || !b.Fits(static_cast<int64_t>(count) * static_cast<int64_t>(kMinMoveCommandBytes))) {
    b.overrun = 1;
    return false;
  }
  commands.resize(static_cast<size_t>(count));
  for (auto& c : commands)
    if (!c.ReadSave(b)) return false;
  return true;
}

bool Data_MoveRoute::WriteSave(SaveDataBuffer& b) const {
  b.WriteByte(animationSpeed);
  b.WriteByte(moveSpeed);
  b.WriteByte(frequency);
  b.WriteByte(moveType);
  b.WriteByte(options);
  b.WriteByte(routeFlags);
  b.WriteInt32(static_cast<int32_t>(commands.size()));
  for (const auto& c : commands) c.WriteSave(b);
  return true;
}

const Data_EventCommandExtras kNoCommandExtras;

Data_EventCommandExtras& Data_EventCommand::ExtrasIn(ChunkArena* arena) {
  if (!arena) return MutableExtras();
  auto* e = ::new (arena->AllocateArray<Data_EventCommandExtras>(1)) Data_EventCommandExtras();
  extras_ = e;
  form_ = ExtrasForm::Lent;
  return *e;
}

void Data_EventCommand::KeepStoredText(const RecordReader& r, ChunkArena& arena, const char* p, size_t len) {
  // The record and its bytes in one piece; the bytes are copied out of the
  // file's buffer, which the next file is read into.
  void* memory = arena.Allocate(sizeof(StoredCommandText) + len, alignof(StoredCommandText));
  auto* t = ::new (memory) StoredCommandText();
  char* bytes = reinterpret_cast<char*>(t + 1);
  if (len > 0) std::memcpy(bytes, p, len);
  t->asciiKept = r.asciiKept;
  t->length = static_cast<uint32_t>(len);
  t->bytes = bytes;
  t->decode = r.utf8 ? nullptr : r.decode;
  t->decodeContext = r.decodeContext;
  extras_ = t;
  form_ = ExtrasForm::StoredText;
}

void Data_EventCommand::DecodeStoredText() const {
  const StoredCommandText& t = *static_cast<const StoredCommandText*>(extras_);
  // As the reader decodes a text it reads straight away.
  const bool decode = t.decode && t.length > 0 && !(t.asciiKept && RecordReader::IsAsciiText(t.bytes, t.length));
  auto* e = new Data_EventCommandExtras();
  try {
    e->strings.push_back(decode ? t.decode(t.decodeContext, t.bytes, t.length)
                                : t.length > 0 ? std::string(t.bytes, t.length) : std::string());
  } catch (...) {
    delete e;
    throw;
  }
  // The record stays in the lent memory, which is freed with the list.
  extras_ = e;
  form_ = ExtrasForm::Owned;
}

void Data_EventCommand::CopyExtras(const Data_EventCommand& o) {
  if (!o.extras_) return;
  // The copy must not point into the memory of the list it was copied from.
  if (o.form_ == ExtrasForm::StoredText) o.DecodeStoredText();
  extras_ = new Data_EventCommandExtras(o.Extras());
  form_ = ExtrasForm::Owned;
}

void Data_EventCommand::TakeExtras(Data_EventCommand& o) {
  if (!o.extras_) return;
  // A stored text is decoded before its bytes are left behind.
  if (o.form_ == ExtrasForm::StoredText) o.DecodeStoredText();
  if (o.form_ == ExtrasForm::Owned) {
    extras_ = o.extras_;
    form_ = ExtrasForm::Owned;
    o.extras_ = nullptr;
    return;
  }
  // Lent memory stays with its lender: the lists move into extras of our own.
  extras_ = new Data_EventCommandExtras(std::move(*static_cast<Data_EventCommandExtras*>(o.extras_)));
  form_ = ExtrasForm::Owned;
  o.DropExtras();
}

void Data_EventCommand::DropExtras() {
  if (!extras_) return;
  auto* e = static_cast<Data_EventCommandExtras*>(extras_);
  if (form_ == ExtrasForm::Owned) delete e;
  else if (form_ == ExtrasForm::Lent) e->~Data_EventCommandExtras();
  extras_ = nullptr;
  form_ = ExtrasForm::Owned;
}

namespace {

// The bytes a command of at most CMD_INLINE_ARGS arguments, no strings and no
// move route can take: argument count, the arguments, indent, string count,
// route flag.
constexpr size_t kPlainCommandBytes = 1 + CMD_INLINE_ARGS * 4 + 3;

}  // namespace

bool Data_EventCommand::ReadWithOneString(RecordReader& r, ChunkArena* arena, const uint8_t* p, size_t argc,
                                          size_t head) {
  args.clear();
  std::memcpy(args.data(), p + 1, CMD_INLINE_ARGS * 4);
  args.SetSizeOfFilled(argc);
  indent = p[1 + argc * 4];
  if (extras_) DropExtras();
  r.pos += head;
  if (arena && (r.utf8 || r.decode)) {
    // Kept as stored until asked for.
    const char* text;
    size_t len;
    if (!r.StoredText(text, len)) return false;
    KeepStoredText(r, *arena, text, len);
    ++r.pos;  // the route flag, checked to be off
    return true;
  }
  CellVector<std::string>& strings = ExtrasIn(arena).strings;
  if (arena) {
    std::string* cell = arena->AllocateArray<std::string>(1);
    strings.Borrow(cell, 1);
    if (!r.StringAt(cell)) return false;
    strings.AdoptConstructed(1);
  } else {
    strings.resize(1);
    if (!r.String(strings[0])) return false;
  }
  ++r.pos;  // the route flag, checked to be off
  return true;
}

bool Data_EventCommand::ReadIfPlain(RecordReader& r) {
  // Most commands have a few arguments and nothing else. When such a command
  // lies well inside the data it is taken in one step: all inline argument
  // slots are copied at once and the count decides how many are real.
  if constexpr (std::endian::native == std::endian::little) {
    if (!r.failed && r.Remaining() >= kPlainCommandBytes && args.capacity() >= CMD_INLINE_ARGS) {
      const uint8_t* p = r.data + r.pos;
      const size_t argc = p[0];
      const uint8_t* tail = p + 1 + argc * 4;
      if (argc >= 1 && argc <= CMD_INLINE_ARGS && tail[1] == 0 && static_cast<int8_t>(tail[2]) < 1) {
        args.clear();
        std::memcpy(args.data(), p + 1, CMD_INLINE_ARGS * 4);
        args.SetSizeOfFilled(argc);
        indent = tail[0];
        if (extras_) DropExtras();
        r.pos += 4 + argc * 4;
        return true;
      }
    }
  }
  return false;
}

bool Data_EventCommand::Read(RecordReader& r, ChunkArena* arena) {
  if (ReadIfPlain(r)) return true;
  if constexpr (std::endian::native == std::endian::little) {
    if (!r.failed && r.Remaining() >= kPlainCommandBytes && args.capacity() >= CMD_INLINE_ARGS) {
      const uint8_t* p = r.data + r.pos;
      const size_t argc = p[0];
      const uint8_t* tail = p + 1 + argc * 4;
      // A message and the like: a few arguments, one string, no route. The
      // arguments are taken as ReadIfPlain takes them, the string as the
      // general path takes it.
      const size_t head = 1 + argc * 4 + 2;
      if (argc >= 1 && argc <= CMD_INLINE_ARGS && tail[1] == 1 && r.Remaining() > head + 4) {
        // The string and the route flag after it lie in the data.
        const size_t textBytes = RecordReader::LoadU32(p + head);
        if (textBytes < r.Remaining() - head - 4 && static_cast<int8_t>(p[head + 4 + textBytes]) < 1)
          return ReadWithOneString(r, arena, p, argc, head);
      }
    }
  }

  int8_t argc, strc, routeFlag;
  if (!r.I8(argc)) return false;
  if (argc < 0) {
    r.failed = true;
    return false;
  }
  args.clear();
  args.reserve(static_cast<size_t>(argc));
  if (!r.I32s(args.data(), static_cast<size_t>(argc))) {
    args.resize(static_cast<size_t>(argc));
    return false;
  }
  args.SetSizeOfFilled(static_cast<size_t>(argc));
  // A command stored without arguments has no code; it is held as code 0 so
  // that every command has one.
  if (args.empty()) args.push_back(0);
  if (extras_) DropExtras();
  if (!r.U8(indent) || !r.I8(strc)) return false;
  if (strc < 0 || !r.CheckCount(strc, 4)) {
    r.failed = true;
    return false;
  }
  if (strc > 0) {
    CellVector<std::string>& strings = ExtrasIn(arena).strings;
    if (arena) {
      std::string* cells = arena->AllocateArray<std::string>(static_cast<size_t>(strc));
      strings.Borrow(cells, static_cast<size_t>(strc));
      for (int8_t k = 0; k < strc; ++k) {
        if (!r.StringAt(cells + k)) return false;
        strings.AdoptConstructed(static_cast<size_t>(k) + 1);
      }
    } else {
      strings.resize(static_cast<size_t>(strc));
      for (auto& s : strings)
        if (!r.String(s)) return false;
    }
  }
  if (!r.I8(routeFlag)) return false;
  if (routeFlag >= 1) {
    CellVector<Data_MoveRoute>& route =
        (extras_ ? *static_cast<Data_EventCommandExtras*>(extras_) : ExtrasIn(arena)).moveRoute;
    if (arena) route.Borrow(arena->AllocateArray<Data_MoveRoute>(1), 1);
    route.resize(1);
    if (!route[0].Read(r, arena)) {
      r.failed = true;
      return false;
    }
  }
  return true;
}

namespace {

template <class List>
bool ReadCommandsInto(RecordReader& r, List& list, int32_t n, ChunkArena* arena) {
  for (int32_t i = 0; i < n; ++i) {
    r.PrefetchAhead();
    Data_EventCommand& c = list.emplace_back(Data_EventCommand::Unfilled{});
    if (!c.ReadIfPlain(r) && !c.Read(r, arena)) return false;
  }
  if (list.empty()) list.resize(1);
  list.back().args[0] = CMD_END_OF_LIST;
  return true;
}

}  // namespace

bool ReadCommandList(RecordReader& r, std::vector<Data_EventCommand>& list) {
  int32_t n;
  if (!r.Count(n, kMinEventCommandBytes)) return false;
  list.clear();
  list.reserve(static_cast<size_t>(n));
  return ReadCommandsInto(r, list, n, nullptr);
}

bool ReadCommandList(RecordReader& r, CellVector<Data_EventCommand>& list, ChunkArena* arena) {
  int32_t n;
  if (!r.Count(n, kMinEventCommandBytes)) return false;
  list.clear();
  const size_t room = std::max<size_t>(static_cast<size_t>(n), 1);
  if (arena) {
    // Even a damaged command list leaves the arena's memory in this list
    // only; the count was checked against the bytes that remain.
    list.Borrow(arena->AllocateArray<Data_EventCommand>(room), room);
  } else {
    list.MakeOwn();
    list.reserve(room);
  }
  return ReadCommandsInto(r, list, n, arena);
}

bool ReadCommandsOfList(RecordReader& r, int32_t count, CellVector<Data_EventCommand>& list) {
  list.clear();
  list.MakeOwn();
  list.reserve(std::max<size_t>(static_cast<size_t>(std::max(count, 0)), 1));
  return ReadCommandsInto(r, list, count, nullptr);
}

namespace {

// A text's length field and bytes, with String's checks.
bool SkipText(RecordReader& r) {
  const size_t rest = r.Remaining();
  if (r.failed || rest < 4) return r.Fail();
  const uint32_t n = RecordReader::LoadU32(r.data + r.pos);
  if (n > rest - 4) return r.Fail();
  r.pos += 4 + static_cast<size_t>(n);
  return true;
}

// A move route as Data_MoveRoute::Read reads it.
bool SkipMoveRoute(RecordReader& r) {
  int32_t count;
  if (!r.Skip(6) || !r.I32(count)) return false;
  if (count > MOVE_ROUTE_COMMAND_LIMIT || !r.CheckCount(count, kMinMoveCommandBytes)) return false;
  return SkimMoveCommands(r, count);
}

// A command as Data_EventCommand::Read reads it.
bool SkipCommand(RecordReader& r) {
  int8_t argc, strc, routeFlag;
  if (!r.I8(argc)) return false;
  if (argc < 0) return r.Fail();
  // The arguments and the indent.
  if (!r.Skip(static_cast<size_t>(argc) * 4) || !r.Skip(1) || !r.I8(strc)) return false;
  if (strc < 0 || !r.CheckCount(strc, 4)) return r.Fail();
  for (int8_t k = 0; k < strc; ++k)
    if (!SkipText(r)) return false;
  if (!r.I8(routeFlag)) return false;
  if (routeFlag >= 1 && !SkipMoveRoute(r)) return r.Fail();
  return true;
}

}  // namespace

bool SkimCommandList(RecordReader& r, int32_t& count) {
  if (!r.Count(count, kMinEventCommandBytes)) return false;
  const uint8_t* const end = r.data + r.size;
  // The position is held here, not in the reader: each command's start
  // depends on the one before, and a round trip through memory would lengthen
  // that chain.
  const uint8_t* p = r.data + r.pos;
  for (int32_t i = 0; i < count; ++i) {
    if ((i & 15) == 0) {
      r.pos = static_cast<size_t>(p - r.data);
      r.PrefetchAhead();
    }
    // The commands most lists are made of, stepped over without the reader's
    // checks one field at a time: a few arguments and nothing else, or a
    // message's one string. Anything else, or a command near the end of the
    // data, goes the general way.
    if (static_cast<size_t>(end - p) >= kPlainCommandBytes && p[0] >= 1 && p[0] <= CMD_INLINE_ARGS) {
      const uint8_t* tail = p + 1 + p[0] * 4;  // indent, string count, then the strings
      if (tail[1] == 0 && static_cast<int8_t>(tail[2]) < 1) {
        p = tail + 3;
        continue;
      }
      // The string and the route flag after it lie in the data.
      if (tail[1] == 1 && end - tail > 6) {
        const size_t textBytes = RecordReader::LoadU32(tail + 2);
        if (textBytes < static_cast<size_t>(end - tail - 6) && static_cast<int8_t>(tail[6 + textBytes]) < 1) {
          p = tail + 7 + textBytes;
          continue;
        }
      }
    }
    r.pos = static_cast<size_t>(p - r.data);
    if (!SkipCommand(r)) return false;
    p = r.data + r.pos;
  }
  r.pos = static_cast<size_t>(p - r.data);
  return true;
}

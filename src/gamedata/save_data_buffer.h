// The save cursor: every save section is written and read through it.
//
// Writers run twice over the same sequence of items, first measuring (only the
// position advances), then storing. Readers check every item against the size
// before touching it; an item that would end beyond the size sets the overrun
// flag and the reader answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t SAVE_DATA_VERSION = 140;
constexpr uint8_t SAVE_BODY_MARK = 25;

// How a text read from a save is treated when the file is not UTF-8 or old.
enum class SaveTextKind {
  Name,       // map, character and file names: plain code-page conversion
  TokenText,  // texts that can hold text tokens: tokens kept, old token form upgraded
  TokenTextKept,  // tokens kept, the stored token form left as it is
};

struct SaveDataBuffer {
  std::vector<uint8_t> buffer;
  int32_t size = 0;       // valid bytes when reading
  int32_t position = 0;
  int32_t itemWidth = 0;  // width of the last item written or read
  int32_t measureOnly = 0;
  uint8_t overrun = 0;
  int32_t utf8 = 1;       // 0: texts are in the game's code page
  int16_t loadedVersion = SAVE_DATA_VERSION;

  // --- pass control ---
  // Starts the measuring pass: no storage, position 0.
  void BeginMeasure();
  // Starts the writing pass into a zeroed buffer of `capacity` bytes, position 0.
  void BeginWrite(int32_t capacity);
  // Starts reading a copy of `data`; `utf8` and `version` describe the file.
  void BeginRead(const uint8_t* data, int32_t count, bool fileIsUtf8, int16_t version);
  void Release();

  // --- writers (measure-aware) ---
  void WriteByte(uint8_t v);
  void WriteInt16(int16_t v);
  void WriteInt32(int32_t v);
  void WriteBytes(const void* data, int32_t count);
  // `count` int32 items at once (one item width per value, as WriteInt32 would).
  void WriteInt32s(const int32_t* values, size_t count);
  // int32 count (length + 1), the bytes and a NUL.
  void WriteString(const std::string& s);
  // int16 count (length + 1), the bytes and a NUL.
  void WriteString16(const std::string& s);

  // --- readers: false (and the overrun flag) when the item does not fit ---
  bool Fits(int64_t width);
  bool ReadByte(uint8_t& v);
  bool ReadInt16(int16_t& v);
  bool ReadInt32(int32_t& v);
  bool ReadBytes(void* out, int32_t count);
  bool Skip(int32_t count);
  // A text with an int32 count (int16 in files older than save version 111),
  // converted and upgraded as `kind` says. A negative count is taken as damage.
  bool ReadString(std::string& out, SaveTextKind kind = SaveTextKind::TokenText);
  // A text that always has an int16 count.
  bool ReadString16(std::string& out, SaveTextKind kind = SaveTextKind::TokenText);

  // Bytes remaining for reading.
  int64_t Remaining() const { return static_cast<int64_t>(size) - position; }

 private:
  void Put(const void* data, int32_t width);
  bool ReadCountedText(int32_t count, std::string& out, SaveTextKind kind);
};

// The one cursor of the program: only one save file is written or read at a time.
extern SaveDataBuffer SaveDataCursor;

// The rewrite of the older two-byte token form of texts in saves older than
// version 125; installed by the text-code side. Unset, texts stay as stored.
struct SaveTextHooks {
  std::string (*upgradeOldTextTokens)(const std::string& text) = nullptr;
};
extern SaveTextHooks InstalledSaveTextHooks;

// The longest prefix of `text` no longer than `limit` bytes that ends on a
// character boundary and does not split a text token.
std::string CutTextAtBoundary(const std::string& text, size_t limit);

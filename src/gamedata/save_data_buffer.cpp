/*
 * Writes and reads save data as little-endian integers and counted texts at one moving position. A
 * save makes the same write calls twice: after BeginMeasure they only advance the position, which
 * gives the capacity for BeginWrite, and then they store bytes. BeginRead copies a file's bytes in
 * and sets the encoding and version that text reads depend on. Every read passes Fits before it
 * touches the buffer.
 */
#include "gamedata/save_data_buffer.h"

#include <bit>
#include <cstring>

#include "gamedata/basic_data.h"
#include "gamedata/text_codec.h"
#include "platform/utf8.h"

SaveDataBuffer SaveDataCursor;
SaveTextHooks InstalledSaveTextHooks;

void SaveDataBuffer::BeginMeasure() {
  measureOnly = 1;
  overrun = 0;
  position = 0;
  itemWidth = 0;
  loadedVersion = SAVE_DATA_VERSION;
}

void SaveDataBuffer::BeginWrite(int32_t capacity) {
  measureOnly = 0;
  overrun = 0;
  position = 0;
  itemWidth = 0;
  // A capacity of zero or less gives an empty buffer, which Put grows as needed.
  buffer.assign(capacity > 0 ? static_cast<size_t>(capacity) : 0, 0);
  size = static_cast<int32_t>(buffer.size());
  loadedVersion = SAVE_DATA_VERSION;
}

void SaveDataBuffer::BeginRead(const uint8_t* data, int32_t count, bool fileIsUtf8, int16_t version) {
  measureOnly = 0;
  overrun = 0;
  position = 0;
  itemWidth = 0;
  // Keeps data + count from pointing before data.
  if (count < 0) count = 0;
  buffer.assign(data, data + count);
  size = count;
  utf8 = fileIsUtf8 ? 1 : 0;
  loadedVersion = version;
}

void SaveDataBuffer::Release() {
  buffer.clear();
  buffer.shrink_to_fit();
  size = 0;
  position = 0;
}

void SaveDataBuffer::Put(const void* data, int32_t width) {
  if (!measureOnly && width > 0) {
    // The measuring pass sizes the buffer exactly; a writer that strays from
    // its measured sequence still must not write outside it.
    size_t end = static_cast<size_t>(position) + static_cast<size_t>(width);
    // With 12 bytes held, writing 4 at position 10 grows the buffer to 14; size follows, since
    // Fits checks against both.
    if (end > buffer.size()) {
      buffer.resize(end, 0);
      size = static_cast<int32_t>(buffer.size());
    }
    std::memcpy(buffer.data() + position, data, static_cast<size_t>(width));
  }
  // Advances while measuring too, so the final position is the byte count.
  position += width;
  itemWidth = width;
}

void SaveDataBuffer::WriteByte(uint8_t v) { Put(&v, 1); }

void SaveDataBuffer::WriteInt16(int16_t v) {
  // Shifts fix the byte order on any host: 0x1234 is stored as 34 12.
  uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF)};
  Put(b, 2);
}

void SaveDataBuffer::WriteInt32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 24)};
  Put(b, 4);
}

void SaveDataBuffer::WriteBytes(const void* data, int32_t count) { Put(data, count); }

void SaveDataBuffer::WriteInt32s(const int32_t* values, size_t count) {
  if (count == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    Put(values, static_cast<int32_t>(count * 4));
    // Put left the whole run's width here; 4 matches what the WriteInt32 loop leaves.
    itemWidth = 4;
  } else {
    for (size_t i = 0; i < count; ++i) WriteInt32(values[i]);
  }
}

void SaveDataBuffer::WriteString(const std::string& s) {
  // The count includes the NUL: "abc" stores 4 and then four bytes, an empty text 1 and a lone
  // NUL.
  int32_t n = static_cast<int32_t>(s.size()) + 1;
  WriteInt32(n);
  Put(s.c_str(), n);
}

void SaveDataBuffer::WriteString16(const std::string& s) {
  // The int16 count limits such texts; the written copy is cut, the text is not.
  std::string cut = s.size() > 32766 ? CutTextAtBoundary(s, 32766) : s;
  // At most 32766 + 1 = 32767, the largest int16.
  int16_t n = static_cast<int16_t>(cut.size() + 1);
  WriteInt16(n);
  Put(cut.c_str(), n);
}

// Sums in 64 bits so that a huge width cannot wrap past the check. On failure the position stays
// put, and overrun remains set until the next Begin call, even if a smaller read then succeeds.
bool SaveDataBuffer::Fits(int64_t width) {
  if (width < 0 || static_cast<int64_t>(position) + width > static_cast<int64_t>(size) ||
      static_cast<int64_t>(position) + width > static_cast<int64_t>(buffer.size())) {
    overrun = 1;
    return false;
  }
  return true;
}

bool SaveDataBuffer::ReadByte(uint8_t& v) {
  if (!Fits(1)) return false;
  v = buffer[position];
  position += 1;
  itemWidth = 1;
  return true;
}

bool SaveDataBuffer::ReadInt16(int16_t& v) {
  if (!Fits(2)) return false;
  const uint8_t* p = buffer.data() + position;
  v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  position += 2;
  itemWidth = 2;
  return true;
}

bool SaveDataBuffer::ReadInt32(int32_t& v) {
  if (!Fits(4)) return false;
  const uint8_t* p = buffer.data() + position;
  v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
  position += 4;
  itemWidth = 4;
  return true;
}

bool SaveDataBuffer::ReadBytes(void* out, int32_t count) {
  if (!Fits(count)) return false;
  if (count > 0) std::memcpy(out, buffer.data() + position, static_cast<size_t>(count));
  position += count;
  itemWidth = count;
  return true;
}

bool SaveDataBuffer::Skip(int32_t count) {
  if (!Fits(count)) return false;
  position += count;
  itemWidth = count;
  return true;
}

bool SaveDataBuffer::ReadCountedText(int32_t count, std::string& out, SaveTextKind kind) {
  // A negative count cannot come from a well-formed file; it takes the one failure path.
  if (!Fits(count)) return false;
  const char* p = reinterpret_cast<const char*>(buffer.data() + position);
  // The text ends at its first NUL, but the position moves over the whole count: six bytes "ab",
  // NUL, "xyz" give "ab" and advance 6.
  size_t len = count > 0 ? ::strnlen(p, static_cast<size_t>(count)) : 0;
  std::string text(p, len);
  position += count;
  itemWidth = count;
  if (!utf8 && !text.empty()) {
    text = kind != SaveTextKind::Name ? ConvertLocaleToUtf8KeepingTokens(CurrentLocaleName(), text)
                                           : ConvertLocaleToUtf8(CurrentLocaleName(), text);
  }
  // Runs after the conversion, so the hook is handed UTF-8. Without a hook the old tokens stay as
  // they are.
  if (kind == SaveTextKind::TokenText && loadedVersion < 125 && InstalledSaveTextHooks.upgradeOldTextTokens)
    text = InstalledSaveTextHooks.upgradeOldTextTokens(text);
  out = std::move(text);
  return true;
}

bool SaveDataBuffer::ReadString(std::string& out, SaveTextKind kind) {
  int32_t count;
  // Before version 111 the count is an int16. It widens with its sign, so a negative one is still
  // refused by Fits.
  if (loadedVersion < 111) {
    int16_t c16;
    if (!ReadInt16(c16)) return false;
    count = c16;
  } else if (!ReadInt32(count)) {
    return false;
  }
  return ReadCountedText(count, out, kind);
}

bool SaveDataBuffer::ReadString16(std::string& out, SaveTextKind kind) {
  int16_t c16;
  if (!ReadInt16(c16)) return false;
  return ReadCountedText(c16, out, kind);
}

// Keeps the longest run of whole characters and tokens within limit bytes. Two 3-byte characters
// cut at 4 leave the first: good is 3, and 3 + 3 passes the limit.
std::string CutTextAtBoundary(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t i = 0, good = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t w;
    if (c == 0x01 && i + 1 < n) {
      // The byte after 0x01 counts itself and what follows, so 0x01 0x05 spans 6 bytes. A token
      // reaching past the text's end also exceeds limit and is dropped whole.
      w = static_cast<size_t>(static_cast<unsigned char>(text[i + 1])) + 1;  // a whole text token
    } else {
      // A character as the one UTF-8 reader walks it (a malformed run goes
      // byte group by byte group, as it is drawn).
      w = static_cast<size_t>(utf8::Decode(text, i).length);
    }
    if (i + w > limit) break;
    i += w;
    good = i;
  }
  return text.substr(0, good);
}

// A bounded reader over one loaded data file, for the record readers of the
// command lists, common events and databases.
//
// The data-file cursor has no size of its own, so every record reader reads
// through this view of its bytes instead: each read is checked against the end,
// a read that would pass it fails and the reader stays failed. Counts are checked
// against the bytes that remain before anything is sized from them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

struct RecordReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool utf8 = true;     // false: strings are in the game's code page
  bool failed = false;  // sticky: set by the first read that did not fit
  // Converts a string of the game's code page to UTF-8 (used when !utf8).
  std::string (*convert)(const std::string& text) = nullptr;
  // The code page keeps ASCII as it is: ASCII texts are not converted.
  bool asciiKept = false;

  RecordReader() = default;
  RecordReader(const uint8_t* d, size_t n, size_t start = 0, bool isUtf8 = true)
      : data(d), size(n), pos(start), utf8(isUtf8) {}

  size_t Remaining() const { return pos <= size ? size - pos : 0; }

  bool Need(size_t n) {
    if (failed || n > Remaining()) {
      failed = true;
      return false;
    }
    return true;
  }

  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = data[pos++];
    return true;
  }
  bool I8(int8_t& v) {
    uint8_t b;
    if (!U8(b)) return false;
    v = static_cast<int8_t>(b);
    return true;
  }
  bool I32(int32_t& v) {
    if (!Need(4)) return false;
    const uint8_t* p = data + pos;
    v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    pos += 4;
    return true;
  }
  // n little-endian int32 values into out.
  bool I32s(int32_t* out, size_t n) {
    if (n > Remaining() / 4) {
      failed = true;
      return false;
    }
    if (!Need(n * 4)) return false;
    const uint8_t* p = data + pos;
    if constexpr (std::endian::native == std::endian::little) {
      if (n > 0) std::memcpy(out, p, n * 4);
    } else {
      for (size_t i = 0; i < n; ++i, p += 4)
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                      (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
    pos += n * 4;
    return true;
  }
  bool Skip(size_t n) {
    if (!Need(n)) return false;
    pos += n;
    return true;
  }
  // A count of items each at least `minBytes` long: false when negative or when
  // that many items cannot lie in the bytes that remain.
  bool Count(int32_t& n, size_t minBytes) {
    if (!I32(n)) return false;
    return CheckCount(n, minBytes);
  }
  bool CheckCount(int32_t n, size_t minBytes) {
    if (failed || n < 0 || (minBytes > 0 && static_cast<size_t>(n) > Remaining() / minBytes)) {
      failed = true;
      return false;
    }
    return true;
  }
  // An int32 length that counts the terminating NUL, then the bytes; the text
  // ends at its first NUL and is converted from the game's code page unless the
  // file is UTF-8.
  bool String(std::string& out) {
    const char* p;
    size_t len;
    if (!StoredText(p, len)) return false;
    out.assign(p, len);
    FinishText(out);
    return true;
  }
  // The same, constructing the text in place at `slot` (uninitialised memory
  // for a std::string); nothing is constructed when the read fails.
  bool StringAt(void* slot) {
    const char* p;
    size_t len;
    if (!StoredText(p, len)) return false;
    FinishText(*::new (slot) std::string(p, len));
    return true;
  }
  // The stored bytes of a text up to its first NUL, unconverted.
  bool StoredText(const char*& p, size_t& len) {
    int32_t n;
    if (!I32(n)) return false;
    if (n < 0) {
      failed = true;
      return false;
    }
    if (!Need(static_cast<size_t>(n))) return false;
    p = reinterpret_cast<const char*>(data + pos);
    pos += static_cast<size_t>(n);
    len = TextLength(p, static_cast<size_t>(n));
    return true;
  }

  // The bytes before the first NUL of p[0, n). Stored texts are mostly short,
  // so they are searched a word at a time here rather than through a call.
  static size_t TextLength(const char* p, size_t n) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        // The lowest marked byte is the first zero byte (marks above it may be false).
        const uint64_t zero = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
        if (zero) return i + static_cast<size_t>(std::countr_zero(zero) >> 3);
      }
    }
    for (; i < n; ++i)
      if (p[i] == 0) return i;
    return n;
  }

 private:
  void FinishText(std::string& text) const {
    if (utf8 || !convert || text.empty()) return;
    if (asciiKept) {
      unsigned char any = 0;
      for (char c : text) any |= static_cast<unsigned char>(c);
      if (any < 0x80) return;
    }
    text = convert(text);
  }
};

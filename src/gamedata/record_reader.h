// A bounded reader over one loaded data file, for the record readers of the
// command lists, common events and databases.
//
// The data-file cursor has no size of its own, so every record reader reads
// through this view of its bytes instead: each read is checked against the end,
// a read that would pass it fails and the reader stays failed. Counts are checked
// against the bytes that remain before anything is sized from them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct RecordReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // Texts up to this length live inside a std::string object.
  static constexpr size_t kShortText = 15;
  static constexpr size_t kPrefetchDistance = 4096;

  bool utf8 = true;     // false: strings are in the game's code page
  bool failed = false;  // sticky: set by the first read that did not fit
  // Converts a string of the game's code page to UTF-8 (used when !utf8).
  std::string (*convert)(const std::string& text) = nullptr;
  // The code page keeps ASCII as it is: ASCII texts are not converted.
  bool asciiKept = false;
  // When set, texts to convert are decoded by this straight from the file's
  // bytes instead, with the same result as `convert` (see LocaleTextDecoder):
  // no copy of the stored bytes is made first.
  std::string (*decode)(const void* context, const char* text, size_t n) = nullptr;
  const void* decodeContext = nullptr;

  RecordReader() = default;
  RecordReader(const uint8_t* d, size_t n, size_t start = 0, bool isUtf8 = true)
      : data(d), size(n), pos(start <= n ? start : n), utf8(isUtf8), failed(start > n) {}
  // Brings the bytes ahead of the position into the cache. The readers go
  // through a file's bytes once, in order, a record at a time; the processor's
  // own prefetcher stops at every 4 KiB page and leaves them waiting on
  // memory. Readers call this once per record.
  void PrefetchAhead() {
    if (prefetched_ < pos) prefetched_ = pos;
    const size_t until = std::min(pos + kPrefetchDistance, size);
    for (; prefetched_ < until; prefetched_ += 64) __builtin_prefetch(data + prefetched_);
  }

  // Whether a stored text stays as it is (else `convert` makes it UTF-8).
  bool KeepsAsStored(std::string_view text) const {
    if (utf8 || !convert || text.empty()) return true;
    if (!asciiKept) return false;
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
  }

  // Stored texts become UTF-8 only through `convert` (else they are kept as stored).
  bool ConvertsText() const { return !utf8 && convert; }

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
    if (failed || n > Remaining() / 4) [[unlikely]]
      return Fail();
    const uint8_t* p = data + pos;
    if constexpr (std::endian::native == std::endian::little) {
      CopyBytes(out, p, n * 4);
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
  // Kept inline in the record readers' loops.
  [[gnu::always_inline]] bool Count(int32_t& n, size_t minBytes) {
    if (!I32(n)) return false;
    return CheckCount(n, minBytes);
  }
  [[gnu::always_inline]] bool CheckCount(int32_t n, size_t minBytes) {
    if (failed || n < 0 || (minBytes > 0 && static_cast<size_t>(n) > Remaining() / minBytes)) [[unlikely]]
      return Fail();
    return true;
  }
  // An int32 length that counts the terminating NUL, then the bytes; the text
  // ends at its first NUL and is converted from the game's code page unless the
  // file is UTF-8.
  bool String(std::string& out) {
    const char* p;
    size_t len;
    if (!StoredText(p, len)) return false;
    if (len == 0) {
      out.clear();
      return true;
    }
    if (DecodesDirectly(p, len)) {
      out = decode(decodeContext, p, len);
      return true;
    }
    if (ShortCopyFits(p, len)) {
      // Replaced by a fresh object; making a short text cannot throw.
      out.~basic_string();
      ConstructText(&out, p, len);
    } else {
      out.assign(p, len);
    }
    FinishText(out);
    return true;
  }
  // The same, constructing the text in place at `slot` (uninitialised memory
  // for a std::string); nothing is constructed when the read fails.
  bool StringAt(void* slot) {
    const char* p;
    size_t len;
    if (!StoredText(p, len)) return false;
    if (DecodesDirectly(p, len)) {
      ::new (slot) std::string(decode(decodeContext, p, len));
      return true;
    }
    FinishText(ConstructText(slot, p, len));
    return true;
  }

  // The same, appended to a list.
  template <class List>
  bool AppendString(List& list) {
    const char* p;
    size_t len;
    if (!StoredText(p, len)) return false;
    if (DecodesDirectly(p, len)) {
      list.emplace_back(decode(decodeContext, p, len));
      return true;
    }
    if (ShortCopyFits(p, len)) {
      std::string& s = list.emplace_back(p, kShortText);
      s.resize(len);
      FinishText(s);
    } else {
      FinishText(list.emplace_back(p, len));
    }
    return true;
  }

  // Constructs the text p[0, len) (inside this reader's bytes) at `slot`.
  std::string& ConstructText(void* slot, const char* p, size_t len) const {
    if (ShortCopyFits(p, len)) {
      std::string* s = ::new (slot) std::string(p, kShortText);
      s->resize(len);
      return *s;
    }
    return *::new (slot) std::string(p, len);
  }
  // A short text is kept inside the string object. When a whole object's worth
  // of bytes can be read at p, it is copied at that fixed size and then cut to
  // its length: no call and no branch on the length.
  bool ShortCopyFits(const char* p, size_t len) const {
    return len <= kShortText && static_cast<size_t>(reinterpret_cast<const char*>(data + size) - p) >= kShortText;
  }

  // The stored bytes of a text up to its first NUL, unconverted.
  bool StoredText(const char*& p, size_t& len) {
    const size_t rest = Remaining();
    if (failed || rest < 4) return Fail();
    const uint32_t n = LoadU32(data + pos);
    // A negative length reads as more than any data holds.
    if (n > rest - 4) return Fail();
    p = reinterpret_cast<const char*>(data + pos + 4);
    pos += 4 + n;
    len = n <= 16 && rest - 4 >= 16 ? ShortTextLength(p, n) : TextLength(p, n);
    return true;
  }
  bool Fail() {
    failed = true;
    return false;
  }
  static uint32_t LoadU32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    } else {
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
             (static_cast<uint32_t>(p[3]) << 24);
    }
  }

  // memcpy for the short lists records mostly hold (a command's arguments, a
  // row's numbers): two fixed-size copies that may overlap instead of a copy
  // of variable size, whose start-up costs more than the copy itself.
  static void CopyBytes(void* to, const void* from, size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    if (n > 64) {
      std::memcpy(d, s, n);
    } else if (n > 32) {
      Copy2<32>(d, s, n);
    } else if (n > 16) {
      Copy2<16>(d, s, n);
    } else if (n > 8) {
      Copy2<8>(d, s, n);
    } else if (n >= 4) {
      Copy2<4>(d, s, n);
    } else {
      for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
  }
  // The first and the last k bytes of n (k <= n <= 2k).
  template <size_t k>
  static void Copy2(unsigned char* d, const unsigned char* s, size_t n) {
    unsigned char head[k], tail[k];
    std::memcpy(head, s, k);
    std::memcpy(tail, s + n - k, k);
    std::memcpy(d, head, k);
    std::memcpy(d + n - k, tail, k);
  }

  // TextLength for n <= 16 where 16 bytes can be read at p: both words are
  // searched at once, without a loop or a byte-wise tail.
  static size_t ShortTextLength(const char* p, size_t n) {
#if defined(__SSE2__)
    // One compare of all 16 bytes; a mark at n caps the result.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    return static_cast<size_t>(std::countr_zero(zeros | (1u << n)));
#else
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t a, b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      // The lowest marked byte of a word is its first zero byte (marks above it may be false).
      const uint64_t za = (a - 0x0101010101010101ull) & ~a & 0x8080808080808080ull;
      const uint64_t zb = (b - 0x0101010101010101ull) & ~b & 0x8080808080808080ull;
      const size_t first = za ? static_cast<size_t>(std::countr_zero(za) >> 3)
                              : zb ? 8 + static_cast<size_t>(std::countr_zero(zb) >> 3) : 16;
      return first < n ? first : n;
    } else {
      return TextLength(p, n);
    }
#endif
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

  // Whether p[0, len) holds ASCII bytes only.
  static bool IsAsciiText(const char* p, size_t len) {
    uint64_t any = 0;
    if (len >= 8) {
      // Whole words, the last one overlapping the one before it.
      uint64_t v;
      for (size_t i = 0; i + 8 < len; i += 8) {
        std::memcpy(&v, p + i, 8);
        any |= v;
      }
      std::memcpy(&v, p + len - 8, 8);
      any |= v;
    } else {
      for (size_t i = 0; i < len; ++i) any |= static_cast<unsigned char>(p[i]);
    }
    return (any & 0x8080808080808080ull) == 0;
  }

 private:
  size_t prefetched_ = 0;  // bytes before this offset have been asked for
  // Whether the stored text p[0, len) is converted through `decode`: as
  // KeepsAsStored decides for `convert`.
  bool DecodesDirectly(const char* p, size_t len) const {
    if (utf8 || !decode || len == 0) return false;
    if (!asciiKept) return true;
    return !IsAsciiText(p, len);
  }

  void FinishText(std::string& text) const {
    if (!KeepsAsStored(text)) text = convert(text);
  }
};

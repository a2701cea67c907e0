// A text of a map file (an event's name, a page's graphic file name) kept as
// stored until it is first read: a map holds thousands of them, which would
// otherwise be decoded and allocated one by one while it loads.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// How the stored bytes of one read become UTF-8, shared by its texts.
struct StoredTextDecoding {
  // Null: the bytes are the text (a UTF-8 file).
  std::string (*decode)(const void* context, const char* text, size_t n) = nullptr;
  const void* context = nullptr;
  bool asciiKept = false;  // an ASCII text is its own decoding
};

// Reads as a std::string. A waiting text's bytes and decoding lie in the
// store of the file it was read from, which the record holding it keeps
// alive; every copy or move of it (and every write) decodes first, so no
// text outlives that memory by pointing into it.
class MapText {
 public:
  MapText() = default;
  MapText(std::string text) : text_(std::move(text)) {}
  MapText(const char* text) : text_(text) {}
  MapText(const MapText& o) : text_(o.str()) {}
  MapText(MapText&& o) noexcept : text_(std::move(o.Decoded())) {}
  MapText& operator=(const MapText& o) {
    if (this != &o) Set(o.str());
    return *this;
  }
  MapText& operator=(MapText&& o) noexcept {
    if (this != &o) Set(std::move(o.Decoded()));
    return *this;
  }
  MapText& operator=(std::string text) {
    Set(std::move(text));
    return *this;
  }
  MapText& operator=(const char* text) { return *this = std::string(text); }

  const std::string& str() const {
    if (bytes_) Decode();
    return text_;
  }
  operator const std::string&() const { return str(); }
  bool empty() const { return bytes_ ? length_ == 0 || bytes_[0] == 0 : text_.empty(); }
  // Whether the text still waits to be decoded.
  bool IsWaiting() const { return bytes_ != nullptr; }

  // Keeps `length` stored bytes, the text ending at the first NUL among them
  // (looked for when it is decoded), to decode with `how` when first read.
  // Both must stay alive until then (the map's memory).
  void Keep(const char* bytes, uint32_t length, const StoredTextDecoding* how) {
    text_.clear();
    bytes_ = bytes;
    length_ = length;
    how_ = how;
  }

  friend bool operator==(const MapText& a, std::string_view b) { return std::string_view(a.str()) == b; }
  friend bool operator==(const MapText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const MapText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const MapText& a, const MapText& b) { return a.str() == b.str(); }
  friend std::ostream& operator<<(std::ostream& os, const MapText& t) { return os << t.str(); }

 private:
  void Set(std::string text) {
    bytes_ = nullptr;
    text_ = std::move(text);
  }
  std::string& Decoded() {
    if (bytes_) Decode();
    return text_;
  }
  // Const: the text's value does not change, only the form it is held in.
  void Decode() const;

  mutable std::string text_;
  mutable const char* bytes_ = nullptr;  // non-null: waiting
  mutable uint32_t length_ = 0;
  mutable const StoredTextDecoding* how_ = nullptr;
};

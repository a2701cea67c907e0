// A font made for one face, pixel size, thickness, rendering type, edge size and
// slant: glyph lookup with fallback faces, rasterising to 8-bit coverage, the
// glyph cache, layout and measuring. Nothing here draws; the kit's text calls
// hand the coverage to the renderer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/font/face_resolver.h"
#include "platform/utf8.h"

namespace font {

struct FontParams {
  std::string face;
  int size = 16;        // pixels, 1..512
  int thickness = 5;    // 0..9
  int type = 0;         // rendering type (bit 0: edge; other bits: antialiased)
  int edgeSize = 1;     // 0..9, used by edge types only
  bool italic = false;
  int cacheCount = 0;   // glyphs kept cached (a floor applies)
};

// Clamps the parameters to their ranges: size 1..512, thickness 0..9 (-1 gives
// `defaultThickness`), edge size 0..9 (-1 gives 1).
FontParams NormaliseParams(std::string face, int size, int thickness, int type, int edgeSize, int italic,
                           int defaultThickness, int cacheCount);

// One rasterised glyph. Boxes are relative to the pen position on the cell's top
// edge: the body's top-left pixel is at (pen + left, cellTop + top).
struct Glyph {
  int advance = 0;
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> body;   // coverage, w * h
  // The edge: the body dilated by the edge size, minus the body itself, so that
  // drawing the edge first and the body over it never shows the edge colour
  // through translucent text.
  int eleft = 0, etop = 0, ew = 0, eh = 0;
  std::vector<uint8_t> ring;   // coverage, ew * eh (empty without an edge)
};

// A whole string rasterised: body and edge coverage in one box, whose top-left
// pixel sits at (x0, y0) relative to the text cell's top-left corner.
struct TextBitmap {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint8_t> body;
  std::vector<uint8_t> ring;   // empty without an edge
  int advance = 0;             // the measured width
};

class Engine;

class FontObject {
 public:
  ~FontObject();
  // Null only when FreeType cannot start. With no face at all the font draws
  // every character as a replacement mark, and notes each as missing.
  static std::unique_ptr<FontObject> Create(const FontParams& p);

  const FontParams& Params() const { return params_; }
  const ResolvedFace& Face() const { return resolved_; }
  int Size() const { return params_.size; }
  int Baseline() const { return baseline_; }
  bool HasEdge() const { return edge_ > 0; }
  int EdgeSize() const { return edge_; }
  bool Antialiased() const { return aa_; }
  size_t CachedGlyphs() const { return cache_.size(); }

  // The glyph of one character (cached). Valid until the next BeginText.
  const Glyph& GetGlyph(char32_t cp);
  // Drops the cache when it grew past its bound. Called before each text
  // operation, so that glyph references taken during one operation stay valid.
  void BeginText();

  // Calls fn(glyph, penX) for every character of the UTF-8 text, left to right;
  // returns the final pen x (the measured width).
  template <class F>
  int Layout(std::string_view text, F&& fn);

  int Measure(std::string_view text);
  TextBitmap Render(std::string_view text);

 private:
  struct FaceSlot;
  FontObject() = default;
  FaceSlot* SlotFor(const FaceFile& f);
  FaceSlot* FindSlotWithChar(char32_t cp, unsigned* glyphIndex);
  void Rasterise(FaceSlot* slot, unsigned glyphIndex, Glyph* g);
  void RenderLoaded(FaceSlot* slot, Glyph* g);
  void MakeRing(Glyph* g) const;
  void DrawReplacementMark(char32_t cp, Glyph* g) const;

  std::shared_ptr<Engine> engine_;
  FontParams params_;
  ResolvedFace resolved_;
  int baseline_ = 0;
  int edge_ = 0;
  bool aa_ = false;
  bool marksOnly_ = false;  // no face at all: replacement marks
  bool embolden_ = false;
  long emboldenStrength_ = 0;  // 26.6 pixels
  size_t cacheLimit_ = 0;
  size_t cacheBytes_ = 0;  // coverage bytes held by the cache
  std::vector<std::unique_ptr<FaceSlot>> slots_;  // [0] primary, then fallbacks as met
  std::vector<FaceFile> chain_;
  bool chainLoaded_ = false;
  std::unordered_map<char32_t, Glyph> cache_;
  const Glyph* ascii_[128] = {};
};

template <class F>
int FontObject::Layout(std::string_view text, F&& fn) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  int pen = 0;
  while (p < end) {
    char32_t cp = *p;
    if (cp < 0x80) {
      ++p;
    } else {
      const utf8::Decoded d = utf8::Decode(p, end);
      cp = d.cp;
      p += d.length;
    }
    const Glyph& g = (cp < 128 && ascii_[cp]) ? *ascii_[cp] : GetGlyph(cp);
    fn(g, pen);
    pen += g.advance;
  }
  return pen;
}

// Drops every face and the FreeType library once no font uses them (tests).
void ResetFontEngine();

}  // namespace font

#include "platform/font/font_object.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font/missing_characters.h"

namespace font {

// ---- FreeType library and open faces, shared by every font -------------------------

class Engine {
 public:
  Engine() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~Engine() {
    for (auto& [key, face] : faces_)
      if (face) FT_Done_Face(face);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool Ok() const { return lib_ != nullptr; }

  // The face of a file, opened once; null when the file cannot be read as a font.
  FT_Face Open(const FaceFile& f) {
    auto key = std::make_pair(f.path, f.index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (!lib_ || FT_New_Face(lib_, f.path.c_str(), f.index, &face) != 0) face = nullptr;
    if (face && !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    if (face) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces_.emplace(key, face);
    return face;
  }

 private:
  FT_Library lib_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
};

namespace {
std::shared_ptr<Engine> g_engine;

std::shared_ptr<Engine> GetEngine() {
  if (!g_engine) g_engine = std::make_shared<Engine>();
  return g_engine;
}

// Glyphs a font keeps at the least, whatever cache count was asked for: a message
// window of kanji uses a few hundred distinct characters.
constexpr size_t kMinCachedGlyphs = 1024;
// And at the most this many coverage bytes, so that large sizes with edges do
// not pile up hundreds of megabytes.
constexpr size_t kMaxCachedBytes = size_t{32} << 20;

bool IsControl(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

void TrimBody(Glyph* g);
}  // namespace

void ResetFontEngine() { g_engine.reset(); }

FontParams NormaliseParams(std::string face, int size, int thickness, int type, int edgeSize, int italic,
                           int defaultThickness, int cacheCount) {
  FontParams p;
  p.face = std::move(face);
  p.size = std::clamp(size, 1, 512);
  p.thickness = std::clamp(thickness < 0 ? defaultThickness : thickness, 0, 9);
  p.type = type;
  p.edgeSize = std::clamp(edgeSize < 0 ? 1 : edgeSize, 0, 9);
  p.italic = italic != 0;
  p.cacheCount = cacheCount;
  return p;
}

struct FontObject::FaceSlot {
  FaceFile file;
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  bool syntheticBold = false;
};

FontObject::~FontObject() {
  for (auto& s : slots_)
    if (s && s->size) FT_Done_Size(s->size);
}

FontObject::FaceSlot* FontObject::SlotFor(const FaceFile& f) {
  for (auto& s : slots_)
    if (s->file.path == f.path && s->file.index == f.index) return s->face ? s.get() : nullptr;
  auto slot = std::make_unique<FaceSlot>();
  slot->file = f;
  slot->face = engine_->Open(f);
  if (slot->face && FT_New_Size(slot->face, &slot->size) == 0) {
    FT_Activate_Size(slot->size);
    if (FT_Set_Pixel_Sizes(slot->face, 0, static_cast<FT_UInt>(params_.size)) != 0) {
      FT_Done_Size(slot->size);
      slot->size = nullptr;
      slot->face = nullptr;
    }
  } else {
    slot->face = nullptr;
  }
  slot->syntheticBold = params_.thickness >= 7 && f.weight < 180;
  slots_.push_back(std::move(slot));
  return slots_.back()->face ? slots_.back().get() : nullptr;
}

std::unique_ptr<FontObject> FontObject::Create(const FontParams& p) {
  auto engine = GetEngine();
  if (!engine->Ok()) return nullptr;
  std::unique_ptr<FontObject> f(new FontObject);
  f->engine_ = engine;
  f->params_ = p;
  // Thickness is a Windows weight in hundreds: 0..6 draw the regular face, 7..9
  // (weight 700 and up, bold) the family's bold face, or, when the family has
  // none, the regular outline widened by max(1, size / 24) pixels × (t − 5) / 2.
  // Emboldening keeps the advance, so measured widths do not depend on thickness.
  const bool bold = p.thickness >= 7;
  FaceSlot* primary = ResolveFontFace(p.face, bold, &f->resolved_) ? f->SlotFor(f->resolved_.face) : nullptr;
  if (!primary) {
    // The resolved file cannot be opened (a game-folder file removed since):
    // try the default chain instead of failing.
    f->slots_.clear();
    if (ResolveFontFace("", bold, &f->resolved_)) primary = f->SlotFor(f->resolved_.face);
  }
  f->aa_ = (p.type & ~1) != 0;
  f->edge_ = (p.type & 1) ? p.edgeSize : 0;
  f->embolden_ = bold;
  f->emboldenStrength_ =
      std::lround(std::max(64.0, p.size * 64.0 / 24.0) * (p.thickness - 5) / 2.0);
  f->cacheLimit_ = std::max(kMinCachedGlyphs, static_cast<size_t>(std::max(p.cacheCount, 0)));

  if (!primary) {
    // No font at all: the game still runs, its text drawn as marks, and the
    // characters are named to the player once (missing_characters.h).
    f->slots_.clear();
    f->marksOnly_ = true;
    f->baseline_ = static_cast<int>(std::lround(p.size * 0.8));
    return f;
  }
  // The cell is `size` pixels high with its top at the draw position; the face's
  // em square is `size` pixels, and the baseline splits the cell in the ratio of
  // the primary face's ascent to descent (OS/2 typographic metrics where the font
  // has them, else the horizontal header). Fallback faces share this baseline.
  FT_Face face = primary->face;
  double asc = face->ascender, desc = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->version != 0xFFFF && os2->sTypoAscender > 0 && os2->sTypoAscender - os2->sTypoDescender > 0) {
      asc = os2->sTypoAscender;
      desc = -os2->sTypoDescender;
    }
  }
  if (asc <= 0 || asc + desc <= 0) {
    asc = 0.8;
    desc = 0.2;
  }
  f->baseline_ = static_cast<int>(std::lround(p.size * asc / (asc + desc)));
  return f;
}

FontObject::FaceSlot* FontObject::FindSlotWithChar(char32_t cp, unsigned* glyphIndex) {
  FaceSlot* primary = slots_.empty() ? nullptr : slots_[0].get();
  if (primary && primary->face) {
    if ((*glyphIndex = FT_Get_Char_Index(primary->face, cp)) != 0) return primary;
  }
  // Characters the face lacks come from the fallback faces of its script, then
  // from any installed face that has them.
  if (!chainLoaded_) {
    chain_ = FallbackChain(resolved_.script, embolden_);
    chainLoaded_ = true;
  }
  for (const auto& f : chain_) {
    FaceSlot* s = SlotFor(f);
    if (s && (*glyphIndex = FT_Get_Char_Index(s->face, cp)) != 0) return s;
  }
  FaceFile any;
  if (FindFaceWithChar(cp, embolden_, &any)) {
    FaceSlot* s = SlotFor(any);
    if (s && (*glyphIndex = FT_Get_Char_Index(s->face, cp)) != 0) return s;
  }
  *glyphIndex = 0;
  return nullptr;
}

void FontObject::Rasterise(FaceSlot* slot, unsigned glyphIndex, Glyph* g) {
  FT_Face face = slot->face;
  FT_Activate_Size(slot->size);
  // Italic is a shear of the outline (about 11 degrees); the advance is kept.
  FT_Matrix shear = {0x10000, 0x3333, 0, 0x10000};
  FT_Set_Transform(face, params_.italic ? &shear : nullptr, nullptr);
  const FT_Int32 target = aa_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP | target) != 0) {
    g->advance = params_.size / 2;
    return;
  }
  g->advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  const bool inked = face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0;
  RenderLoaded(slot, g);
  // Full hinting fits some faces' thin strokes to no pixel row at some
  // sizes (IPA Gothic's underscore at 10 to 28 px): a glyph that has ink but
  // came out blank takes its body from light hinting, which keeps the
  // stroke; its advance stays the hinted one, so the text's layout is as before.
  if (inked && g->w == 0 && FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0)
    RenderLoaded(slot, g);
}

// The glyph loaded in the face's slot, rendered into g's body (emboldened
// first where the face is a synthetic bold); an empty body when nothing is drawn.
void FontObject::RenderLoaded(FaceSlot* slot, Glyph* g) {
  FT_GlyphSlot gs = slot->face->glyph;
  if (gs->format == FT_GLYPH_FORMAT_OUTLINE && slot->syntheticBold)
    FT_Outline_EmboldenXY(&gs->outline, emboldenStrength_, emboldenStrength_);
  if (FT_Render_Glyph(gs, aa_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
  const FT_Bitmap& bm = gs->bitmap;
  g->w = static_cast<int>(bm.width);
  g->h = static_cast<int>(bm.rows);
  g->left = gs->bitmap_left;
  g->top = baseline_ - gs->bitmap_top;
  if (g->w <= 0 || g->h <= 0 || !bm.buffer) {
    g->w = g->h = 0;
    return;
  }
  g->body.assign(static_cast<size_t>(g->w) * g->h, 0);
  for (int y = 0; y < g->h; ++y) {
    const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(g->h - 1 - y) * -bm.pitch;
    uint8_t* dst = g->body.data() + static_cast<size_t>(y) * g->w;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < g->w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256) {
      std::memcpy(dst, src, static_cast<size_t>(g->w));
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1) {
      for (int x = 0; x < g->w; ++x) dst[x] = static_cast<uint8_t>(src[x] * 255 / (bm.num_grays - 1));
    }
  }
  TrimBody(g);
}

namespace {
// Rasterised boxes may carry empty rows or columns (mono scan conversion); they
// are cut off, since every drawn pixel costs a blend.
void TrimBody(Glyph* g) {
  int l = g->w, r = -1, t = g->h, b = -1;
  for (int y = 0; y < g->h; ++y)
    for (int x = 0; x < g->w; ++x)
      if (g->body[static_cast<size_t>(y) * g->w + x]) {
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
  if (r < 0) {
    g->w = g->h = 0;
    g->body.clear();
    return;
  }
  if (l == 0 && t == 0 && r == g->w - 1 && b == g->h - 1) return;
  const int nw = r - l + 1, nh = b - t + 1;
  std::vector<uint8_t> cut(static_cast<size_t>(nw) * nh);
  for (int y = 0; y < nh; ++y)
    std::memcpy(cut.data() + static_cast<size_t>(y) * nw, g->body.data() + static_cast<size_t>(y + t) * g->w + l,
                static_cast<size_t>(nw));
  g->body.swap(cut);
  g->left += l;
  g->top += t;
  g->w = nw;
  g->h = nh;
}
}  // namespace

// The edge is the body grown by the edge size in every direction through a
// round brush (offsets with dx² + dy² ≤ e² + 1, so an edge of 1 covers the eight
// neighbours), with the body's own coverage taken out.
void FontObject::MakeRing(Glyph* g) const {
  const int e = edge_;
  if (e <= 0 || g->w <= 0) return;
  g->eleft = g->left - e;
  g->etop = g->top - e;
  g->ew = g->w + 2 * e;
  g->eh = g->h + 2 * e;
  std::vector<uint8_t> grown(static_cast<size_t>(g->ew) * g->eh, 0);
  // Grow rows first per vertical offset: for each dy the horizontal reach is
  // r(dy) = floor(sqrt(e² + 1 − dy²)).
  std::vector<uint8_t> rowMax(static_cast<size_t>(g->ew));
  for (int sy = 0; sy < g->h; ++sy) {
    const uint8_t* src = g->body.data() + static_cast<size_t>(sy) * g->w;
    for (int dy = -e; dy <= e; ++dy) {
      const int r = static_cast<int>(std::floor(std::sqrt(static_cast<double>(e * e + 1 - dy * dy))));
      uint8_t* dst = grown.data() + static_cast<size_t>(sy + e + dy) * g->ew;
      for (int sx = 0; sx < g->w; ++sx) {
        const uint8_t v = src[sx];
        if (!v) continue;
        uint8_t* d = dst + sx + e - r;
        for (int k = 0; k <= 2 * r; ++k)
          if (d[k] < v) d[k] = v;
      }
    }
  }
  g->ring.swap(grown);
  for (int y = 0; y < g->h; ++y) {
    const uint8_t* b = g->body.data() + static_cast<size_t>(y) * g->w;
    uint8_t* r = g->ring.data() + static_cast<size_t>(y + e) * g->ew + e;
    for (int x = 0; x < g->w; ++x) r[x] = static_cast<uint8_t>(r[x] * (255 - b[x]) / 255);
  }
}

// The mark of a character no face has, drawn without any font: an outlined
// box from the cap height to the baseline, a full cell wide for the wide
// scripts (from Hangul Jamo on), half a cell for the others. A space is blank.
void FontObject::DrawReplacementMark(char32_t cp, Glyph* g) const {
  const int size = params_.size;
  g->advance = cp >= 0x1100 ? size : (size + 1) / 2;
  if (cp == U' ' || cp == 0x3000) return;
  const int line = std::max(1, size / 16);
  g->left = std::max(1, g->advance / 8);
  g->top = std::max(0, baseline_ - size * 7 / 10);
  g->w = std::max(1, g->advance - 2 * g->left);
  g->h = std::max(1, baseline_ - g->top);
  g->body.assign(static_cast<size_t>(g->w) * g->h, 0);
  for (int y = 0; y < g->h; ++y)
    for (int x = 0; x < g->w; ++x)
      if (x < line || y < line || x >= g->w - line || y >= g->h - line)
        g->body[static_cast<size_t>(y) * g->w + x] = 255;
}

const Glyph& FontObject::GetGlyph(char32_t cp) {
  auto it = cache_.find(cp);
  if (it != cache_.end()) return it->second;
  Glyph g;
  if (marksOnly_ && !IsControl(cp)) {
    if (cp != U' ' && cp != 0x3000) NoteCharacterWithoutFace(cp);
    DrawReplacementMark(cp, &g);
    MakeRing(&g);
  } else if (!IsControl(cp)) {
    unsigned gi = 0;
    FaceSlot* slot = FindSlotWithChar(cp, &gi);
    if (!slot) NoteCharacterWithoutFace(cp);
    if (!slot && cp != utf8::UTF8_REPLACEMENT_CHAR) slot = FindSlotWithChar(utf8::UTF8_REPLACEMENT_CHAR, &gi);
    if (!slot) {
      slot = slots_[0].get();  // the primary face's missing-glyph box
      gi = 0;
    }
    Rasterise(slot, gi, &g);
    MakeRing(&g);
  }
  // Control characters draw nothing and take no room.
  cacheBytes_ += g.body.size() + g.ring.size() + sizeof(Glyph);
  const Glyph& stored = cache_.emplace(cp, std::move(g)).first->second;
  if (cp < 128) ascii_[cp] = &stored;
  return stored;
}

void FontObject::BeginText() {
  if (cache_.size() > cacheLimit_ || cacheBytes_ > kMaxCachedBytes) {
    cache_.clear();
    cacheBytes_ = 0;
    std::fill(std::begin(ascii_), std::end(ascii_), nullptr);
  }
}

int FontObject::Measure(std::string_view text) {
  BeginText();
  return Layout(text, [](const Glyph&, int) {});
}

TextBitmap FontObject::Render(std::string_view text) {
  BeginText();
  struct Placed {
    const Glyph* g;
    int pen;
  };
  std::vector<Placed> placed;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  auto extend = [&](int l, int t, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!any) {
      x0 = l, y0 = t, x1 = l + w, y1 = t + h;
      any = true;
      return;
    }
    x0 = std::min(x0, l), y0 = std::min(y0, t), x1 = std::max(x1, l + w), y1 = std::max(y1, t + h);
  };
  TextBitmap out;
  out.advance = Layout(text, [&](const Glyph& g, int pen) {
    placed.push_back({&g, pen});
    extend(pen + g.left, g.top, g.w, g.h);
    if (!g.ring.empty()) extend(pen + g.eleft, g.etop, g.ew, g.eh);
  });
  if (!any) return out;
  out.x0 = x0;
  out.y0 = y0;
  out.w = x1 - x0;
  out.h = y1 - y0;
  out.body.assign(static_cast<size_t>(out.w) * out.h, 0);
  if (edge_ > 0) out.ring.assign(out.body.size(), 0);
  auto stamp = [&](std::vector<uint8_t>& dst, const std::vector<uint8_t>& src, int l, int t, int w, int h) {
    for (int y = 0; y < h; ++y) {
      uint8_t* d = dst.data() + static_cast<size_t>(t - y0 + y) * out.w + (l - x0);
      const uint8_t* s = src.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x)
        if (d[x] < s[x]) d[x] = s[x];
    }
  };
  for (const auto& p : placed) {
    if (p.g->w > 0) stamp(out.body, p.g->body, p.pen + p.g->left, p.g->top, p.g->w, p.g->h);
    if (!p.g->ring.empty()) stamp(out.ring, p.g->ring, p.pen + p.g->eleft, p.g->etop, p.g->ew, p.g->eh);
  }
  // A neighbour's edge never covers a body.
  if (!out.ring.empty())
    for (size_t i = 0; i < out.ring.size(); ++i)
      out.ring[i] = static_cast<uint8_t>(out.ring[i] * (255 - out.body[i]) / 255);
  return out;
}

}  // namespace font

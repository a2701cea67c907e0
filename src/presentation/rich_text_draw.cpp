// Drawing a rich text's glyphs, ruby and inline pictures: from the pen to
// screen coordinates with the owner's origin, scale and angle, the alignment
// shift, the off-screen skip, the drop shadow and the font check.
#include "presentation/rich_text_draw.h"

#include <algorithm>
#include <cmath>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "presentation/int_clamp.h"
#include "presentation/missing_font_report.h"
#include "presentation/rich_text_pass.h"
#include "shellstate/game_ini.h"

namespace {

// Turns the pen position of a layout pass into kit draw calls. Glyphs and both parts of a ruby go
// through DrawWithShadow to DrawTextAt, which picks the rotated, plain or scaled call; pictures
// compute their own rectangle but share the alignment shift. The pass and its rich text are read
// and not changed here, so moving the pen is left to the layout. Centre and right alignment depend
// on raw widths from an earlier measuring pass. After its kit call a draw is also handed to this
// sink, if one is set.
std::vector<RichTextDrawCall>* g_sink = nullptr;

void Record(RichTextDrawCall call) {
  if (g_sink) g_sink->push_back(std::move(call));
}

// The shift of the current line for centre and right alignment: half or all
// of what it lacks of the widest line, from the measured raw widths.
int AlignmentOffset(const RichTextPass& p) {
  const Game_RichText& rt = *p.rt;
  const int64_t raw = rt.line >= 0 && static_cast<size_t>(rt.line) < rt.lineRawWidths.size()
                          ? rt.lineRawWidths[static_cast<size_t>(rt.line)]
                          : 0;
  // Alignment is 0 for left, 1 for centre and 2 for right. With a widest line of 300 and a current
  // one of 200 at scale 1, centre gives 100 * 1 * 0.5 = 50 and right gives 100. The result is
  // already scaled, so callers must not multiply it by scaleX again.
  return Truncated(static_cast<double>(rt.widestRawLine - raw) * p.alignment * p.scaleX * 0.5);
}

struct TextColours {
  uint32_t text, edge;
};

// One text draw at pen-x `xUnits` and the unscaled vertical position `yUnits`
// (from the origin, drawing units), moved by `shift` screen pixels; the
// variant follows the angle and the scales.
int DrawTextAt(const RichTextPass& p, const std::string& s, int handle, int64_t xUnits, int64_t yUnits,
               TextColours c, int shift) {
  const Game_RichText& rt = *p.rt;
  const int align = AlignmentOffset(p);
  const double ox = rt.originX, oy = rt.originY;
  RichTextDrawCall call;
  call.text = s, call.color = c.text, call.edgeColor = c.edge, call.handle = handle;
  call.scaleX = p.scaleX, call.scaleY = p.scaleY, call.angle = p.angle;
  int result;
  if (p.angle != 0.0) {
    // The alignment shift is added before the rotation so that it runs along the tilted line. The
    // shadow shift is added after it, so the shadow falls towards the lower right at every angle.
    const double X = align + static_cast<double>(xUnits) * p.scaleX;
    const double Y = static_cast<double>(yUnits) * p.scaleY;
    const int x = Truncated(X * std::cos(p.angle) - Y * std::sin(p.angle) + ox + shift);
    const int y = Truncated(X * std::sin(p.angle) + Y * std::cos(p.angle) + oy + shift);
    result = DrawTextRotated(x, y, p.scaleX, p.scaleY, 0.0, 0.0, p.angle, c.text, handle, c.edge, 0, s.c_str());
    call.kind = RichTextDrawKind::TextRotated, call.x = x, call.y = y;
  } else if (p.scaleX == 1.0 && p.scaleY == 1.0) {
    // This branch needs both scales to be exactly 1. A sizeFactor of 200 is already multiplied
    // into them, so such text normally takes the scaled call even when the owner asked for scale
    // 1.
    const int x = Truncated(static_cast<float>(align) + static_cast<float>(ox) + static_cast<float>(xUnits) +
                            static_cast<float>(shift));
    const int y = Truncated(static_cast<float>(yUnits) + static_cast<float>(oy) + static_cast<float>(shift));
    result = DrawTextWithFont(x, y, s.c_str(), c.text, handle, c.edge, 0);
    call.kind = RichTextDrawKind::Text, call.x = x, call.y = y;
  } else {
    // The position stays fractional here, unlike in the other two branches, which cut it to whole
    // pixels.
    const float x = static_cast<float>((align + ox) + static_cast<double>(xUnits) * p.scaleX + shift);
    const float y = static_cast<float>(static_cast<double>(yUnits) * p.scaleY + oy + shift);
    result = DrawTextScaledF(x, y, p.scaleX, p.scaleY, s.c_str(), c.text, handle, c.edge, 0);
    call.kind = RichTextDrawKind::TextScaled, call.x = x, call.y = y;
  }
  Record(std::move(call));
  return result;
}

// The shadow pass (when the pass has an offset), then the main pass; the
// main pass's result.
int DrawWithShadow(const RichTextPass& p, const std::string& s, int handle, int64_t xUnits, int64_t yUnits) {
  const Game_RichText& rt = *p.rt;
  // The shadow goes first so that the main text covers it. Text and edge share one colour, and a
  // failure of this draw is not reported to the caller.
  if (p.shadowOffset != 0) {
    const uint32_t shadow = rt.GetColor(rt.shadowColorIndex);
    DrawTextAt(p, s, handle, xUnits, yUnits, {shadow, shadow}, p.shadowOffset);
  }
  return DrawTextAt(p, s, handle, xUnits, yUnits, {rt.GetColor(rt.colorIndex), rt.GetColor(rt.edgeColorIndex)}, 0);
}

// The limit beyond which something of `size` game units before scaling lies
// wholly off the left or top edge: its own size plus two tiles, in screen pixels.
double OffLimit(const RichTextPass& p, int64_t size, double scale) {
  // For size 24, scale 1, a tile of 32 and window scale 2 the limit is -(24 + 64) * 2 = -176.
  return -static_cast<double>(static_cast<int64_t>(Truncated(static_cast<double>(size) * scale)) + 2LL * p.tileSize) *
         p.windowScale;
}

bool GlyphOffScreen(const RichTextPass& p, int z) {
  const Game_RichText& rt = *p.rt;
  const double yTop =
      static_cast<float>(Truncated(static_cast<double>(int64_t{rt.penY} - z + p.lineHeight) * p.scaleY)) + rt.originY;
  // The right and bottom edges need no margin, because the position is that of the glyph's upper
  // left corner.
  if (yTop >= ScreenPixelHeight || yTop <= OffLimit(p, z, p.scaleY)) return true;
  const double xLeft = static_cast<float>(AlignmentOffset(p)) + rt.originX +
                       static_cast<float>(Truncated(static_cast<double>(rt.penX) * p.scaleX));
  return xLeft <= OffLimit(p, z, p.scaleX) || xLeft >= ScreenPixelWidth;
}

}  // namespace

// The pointer is kept, not the vector's contents, so the vector must outlive the recording.
void RecordRichTextDrawsForTests(std::vector<RichTextDrawCall>* sink) { g_sink = sink; }

bool DrawRichTextGlyph(const RichTextPass& p, const std::string& glyph, int handle) {
  const Game_RichText& rt = *p.rt;
  const int z = rt.fontSize;
  // A skipped glyph still returns true, since false would make the layout leave the pen where it
  // is and shift the rest of the line. Rotated text is not tested, because the test works on
  // unrotated positions.
  if (p.angle == 0.0 && GlyphOffScreen(p, z)) return true;
  if (IsFontValid(handle) == 0 && !AnyFontFaceAvailable()) {
    // No font is installed at all: that is said once per run, not once per glyph.
    NoteCharacterWithoutAnyFont(glyph);
    return false;
  }
  // With SoftModeFlag at 1 this check is passed over, and a failing draw shows up through the -1
  // result below.
  if (GameIniSettings.SoftModeFlag != 1 && (GetFontTextureCacheFlag(handle) == 0 || IsFontValid(handle) == 0)) {
    ShowErrorOverlay(1,
                     FormatLongReportLine(TranslateText("次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d"),
                                          glyph.c_str(), z),
                     "", "");
    return false;
  }
  // Smaller glyphs are lowered to the bottom of the line. With line height 32 and size 24, a
  // baselineFactor of 2 gives 8 units and one of 4 gives 16. The layout raises lineHeight to the
  // font size beforehand, so the shift is not negative.
  const int64_t d = (static_cast<int64_t>(p.lineHeight) - z) * p.baselineFactor / 2;
  if (DrawWithShadow(p, glyph, handle, rt.penX, d + rt.penY) == -1)
    ShowErrorOverlay(1, "Can't Draw Message.", rt.sourceText, glyph);
  return true;
}

void DrawRichTextRubyBase(const RichTextPass& p, const std::string& glyph, int handle, int lineMax) {
  const Game_RichText& rt = *p.rt;
  // The caller passes a lineMax no smaller than the font size, so the base sits on the bottom of
  // the line: lineMax 32 and size 24 put it 8 below the pen.
  DrawWithShadow(p, glyph, handle, rt.penX, static_cast<int64_t>(rt.penY) + lineMax - rt.fontSize);
}

void DrawRichTextRubyAnnotation(const RichTextPass& p, const std::vector<std::string>& characters, int baseStart,
                                int lineMax, int baseSize, int rubySize) {
  if (characters.empty()) return;  // nothing to draw, and no share of the base to divide
  const Game_RichText& rt = *p.rt;
  const int handle = p.FontHandle(rubySize);
  // The annotation ends where the base begins. At window scale 1, with lineMax 32, base 24 and
  // ruby 10, it starts at -2 from the pen and reaches 8, the top of the base.
  const int64_t v = static_cast<int64_t>(lineMax) - p.PixelSize(rubySize) - baseSize + rt.penY;
  std::string whole;
  for (const std::string& c : characters) whole += c;
  const int64_t width = MeasureTextWithFont(whole.c_str(), static_cast<int>(whole.size()), handle, 0);
  // The pen must already stand behind the base text, as its distance from baseStart is taken as
  // the base's width.
  const int64_t base = static_cast<int64_t>(rt.penX) - baseStart;
  if (width > base) {
    // An annotation wider than its base is drawn in one piece, centred over it: a base from 100 to
    // 140 and a width of 60 give 120 - 30 = 90, an overhang of 10 on both sides.
    const int64_t u = (static_cast<int64_t>(rt.penX) + baseStart) / 2 - width / 2;
    DrawWithShadow(p, whole, handle, u, v);
    return;
  }
  const int64_t k = static_cast<int64_t>(characters.size());
  for (int64_t i = 0; i < k; ++i) {
    const std::string& c = characters[static_cast<size_t>(i)];
    const int64_t w = MeasureTextWithFont(c.c_str(), static_cast<int>(c.size()), handle, 0);
    // Otherwise each character is centred in an equal share of the base. Two characters 10 wide
    // over 48 units from 100 have shares of 24 and start at 107 and 131. Scaling the whole base by
    // i / k keeps the division's remainder from piling up towards the end.
    const int64_t u = baseStart + static_cast<int64_t>(static_cast<double>(base) * (static_cast<double>(i) / k)) +
                      (base / k - w) / 2;
    DrawWithShadow(p, c, handle, u, v);
  }
}

void DrawRichTextPicture(const RichTextPass& p, const RichTextPicture& pic) {
  const Game_RichText& rt = *p.rt;
  const double ox = rt.originX, oy = rt.originY, sx = p.scaleX, sy = p.scaleY;
  const int64_t px = rt.penX, py = rt.penY, L = p.lineHeight, w = pic.width, h = pic.height;
  const int64_t rf = rt.resolutionFactor, f = std::max(1, p.baselineFactor), S = p.windowScale;
  if (p.angle == 0.0) {
    const double xl = static_cast<float>(Truncated(static_cast<double>(px) * sx)) + ox;
    if (xl <= OffLimit(p, w, sx) || xl >= ScreenPixelWidth) return;
    const double yt = static_cast<float>(Truncated(static_cast<double>(py - h + L) * sy)) + oy;
    if (yt >= ScreenPixelHeight || yt <= OffLimit(p, h, sy)) return;
  }
  const float left = static_cast<float>(AlignmentOffset(p)) + static_cast<float>(ox);
  const bool doubled = p.sizeFactor == 200;
  // The top of the picture in unscaled drawing units.
  const int64_t top = doubled ? (L - 2 * h / f) * f / 2 + py : py - h + L;
  RichTextDrawCall call;
  call.handle = pic.image, call.scaleX = sx, call.scaleY = sy, call.angle = p.angle;
  if (p.angle != 0.0) {
    const double X = AlignmentOffset(p) + static_cast<double>(px) * sx;
    const double Y = static_cast<double>(top) * sy;
    const int x = Truncated(X * std::cos(p.angle) - Y * std::sin(p.angle) + ox);
    const int y = Truncated(X * std::sin(p.angle) + Y * std::cos(p.angle) + oy);
    // The rotated call takes a zoom instead of a target rectangle, so the icon size, already
    // contained in the picture's width and height, has to be applied here too. Window scale 2 and
    // icon size 50 give a zoom of 1.
    const double zoom = p.windowScale * p.iconSize / 100.0;
    DrawImageRotatedPivot(x, y, 0, 0, sx * zoom, sy * zoom, p.angle, pic.image, 1);
    call.kind = RichTextDrawKind::ImageRotated, call.x = x, call.y = y, call.scaleX = sx * zoom,
    call.scaleY = sy * zoom;
  } else if (!doubled) {
    const int x1 = Truncated(left + static_cast<float>(Truncated(static_cast<double>(px) * sx)));
    const int y1 = Truncated(static_cast<float>(Truncated(static_cast<double>(top) * sy)) + static_cast<float>(oy));
    const int x2 = Truncated(left + static_cast<float>(Truncated(static_cast<double>(rf * w / 2 + px) * sx)));
    // Together with the top this spans rf * h / 2 units. For rf 4, h 16, line height 32 and a pen
    // at 0, the picture runs from 16 to 48, twice its height.
    const int y2 = Truncated(static_cast<double>((rf - 2) * h / 2 + py + L) * sy + oy);
    DrawImageStretched(x1, y1, x2, y2, pic.image, 1);
    call.kind = RichTextDrawKind::ImageStretched, call.x = x1, call.y = y1, call.x2 = x2, call.y2 = y2;
  } else {
    // The scales already contain the doubling here, so the rectangle is built smaller: f 2, line
    // height 32 and h 16 give a top of 16 and a bottom of 32 before scaling.
    const int x1 = Truncated(left + static_cast<double>(px) * sx);
    const int y1 = Truncated(static_cast<double>(top) * sy + oy);
    const int x2 = Truncated(left + static_cast<double>(px + w * f / S) * sx);
    const int y2 = Truncated(static_cast<double>(L * f / 2 + py) * sy + oy);
    DrawImageStretched(x1, y1, x2, y2, pic.image, 1);
    call.kind = RichTextDrawKind::ImageStretched, call.x = x1, call.y = y1, call.x2 = x2, call.y2 = y2;
  }
  // Pictures skipped as off the screen have returned earlier and leave no record.
  Record(std::move(call));
}

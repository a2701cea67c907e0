// The layout pass: one walk over the working text that applies every display
// token, lays glyphs, ruby and inline pictures out along lines and either
// draws what the reveal allows or records the per-line metrics. Texts come
// from saves, string variables and picture strings, so the walk never reads
// past the text: a token, ruby or image cut short ends the pass there.
#include <algorithm>
#include <cstdlib>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "platform/kit_image.h"
#include "platform/owned_image.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/int_clamp.h"
#include "presentation/rich_text_pass.h"
#include "presentation/text_tokens.h"
#include "presentation/token_conversions.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kPauseSteps = 16;
constexpr int kRubyColor = 13;
constexpr int kLastSmallVersion = 202;  // line feeds before anything laid out do not move the pen
constexpr int kPosResetsHeightVersion = 220;
constexpr int kRubyHiddenVersion = 230;
constexpr int kRotationVersion = 230;
constexpr int kMaxIcon = 9999;

void Add(int& target, int64_t delta) { target = SaturateInt32(static_cast<int64_t>(target) + delta); }

// A decimal number read from `s` at `i` up to the first non-digit (a sign
// allowed), at most `limit` characters; `i` moves past what was read.
int TakeDecimal(const std::string& s, size_t& i, size_t limit = std::string::npos) {
  const size_t end = limit == std::string::npos ? s.size() : std::min(s.size(), i + limit);
  bool negative = false;
  if (i < end && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  while (i < end && s[i] >= '0' && s[i] <= '9') v = std::min<int64_t>(v * 10 + (s[i++] - '0'), INT32_MAX);
  return static_cast<int>(negative ? -v : v);
}

bool Skip(const std::string& s, size_t& i, const char* literal) {
  const size_t n = std::char_traits<char>::length(literal);
  if (s.compare(i, n, literal) != 0) return false;
  i += n;
  return true;
}

// A token's code and its arguments as the layout reads them.
struct TokenArguments {
  int code = 0;
  const char* bytes = nullptr;  // the first argument byte
  int digits2 = 0, digits3 = 0;
  int Move() const { return digits2 - TEXT_TOKEN_MOVE_OFFSET; }
};

class LayoutPass {
 public:
  LayoutPass(Game_RichText& rt, bool drawing, double angle, double sx, double sy);
  void Run();

 private:
  Game_RichText& rt_;
  const std::string& text_;
  RichTextPass p_;

  int Rf() const { return rt_.resolutionFactor; }
  bool HasBytes(size_t n) const { return static_cast<size_t>(rt_.readPosition) + n <= text_.size(); }
  const char* At() const { return text_.data() + rt_.readPosition; }
  void Consume(int n, bool hidden) {
    rt_.readPosition += n;
    if (hidden) rt_.hiddenBytes += n;
  }
  bool Token();
  bool ReadToken(TokenArguments& t);
  bool ApplyFontToken(const TokenArguments& t);
  bool ApplyRevealToken(const TokenArguments& t);
  bool ApplyPenToken(const TokenArguments& t);
  bool PlaceTokenContent(const TokenArguments& t);
  void LineFeed();
  void Glyph(const std::string& glyph);
  bool Ruby();
  bool ReadCharacter(std::string& out, int& bytes);
  void Icon(int code, int number);
  bool Image(int code);
  void Picture(int code, RichTextPicture picture);
  void AfterMove();
  int Advance(int width, int bytes) const;
};

LayoutPass::LayoutPass(Game_RichText& rt, bool drawing, double angle, double sx, double sy)
    : rt_(rt), text_(rt.text) {
  const Game_FontTable& fonts = GameFontTable;
  p_.rt = &rt;
  p_.drawing = drawing;
  p_.version = GameInfo.BehaviourVersion();
  p_.angle = p_.version >= kRotationVersion ? angle : 0.0;
  p_.sizeFactor = fonts.sizeFactor == 200 ? 200 : 100;
  const int n = p_.sizeFactor / 100;
  p_.scaleX = sx * n;
  p_.scaleY = sy * n;
  p_.windowScale = std::max(1, WindowScale);
  p_.tileSize = ChipSize;
  p_.antialias = fonts.defaultAntialias != 0 ? 1 : 0;
  p_.letterSpacing = GameInfo.Byte(GIB_TextSpacing0);
  p_.shadowOffset = GameScreen.textShadow;
  p_.baselineFactor = GameSystem.legacyTextSpacing ? 2 : 2 * p_.windowScale;
  if (p_.sizeFactor == 200) p_.baselineFactor /= 2;
}

void LayoutPass::Run() {
  rt_.RefreshColors();
  rt_.readPosition = 0;
  rt_.colorIndex = 0;
  rt_.fontType = 0;
  rt_.edgeThickness = 0;
  rt_.fontSize = ClampFontSize(GameScreen.baseFontSize);
  rt_.edgeColorIndex = rt_.shadowColorIndex = -1;
  GameFontTable.GetFontHandle(rt_.fontType, rt_.fontSize, GameScreen.fontThickness, 0, -1);
  rt_.penX = rt_.penY = rt_.line = 0;
  rt_.hiddenBytes = 0;
  rt_.resolutionFactor = 2 * p_.windowScale;
  if (p_.sizeFactor == 200) rt_.resolutionFactor /= 2;
  rt_.resolutionFactor = std::max(1, rt_.resolutionFactor);

  while (static_cast<size_t>(rt_.readPosition) < text_.size()) {
    if (rt_.pauseCounter > 0 && rt_.readPosition >= rt_.pausePosition - 1) return;
    const int n = std::max(1, CharByteLength(65001, At()));
    if (!HasBytes(static_cast<size_t>(n))) return;  // a character cut by the end of the text
    const int start = rt_.readPosition;
    rt_.readPosition += n;
    rt_.hiddenBytes += std::max(n - 2, 0);
    if (p_.drawing) {
      if (p_.instantOn)
        rt_.revealPosition = std::max(rt_.revealPosition, static_cast<double>(rt_.readPosition - rt_.hiddenBytes));
      else if (static_cast<int64_t>(rt_.readPosition) > static_cast<int64_t>(Truncated(rt_.revealPosition)) + rt_.hiddenBytes)
        return;
    }
    if (rt_.stoppedAtWait && rt_.waitPosition < rt_.readPosition) return;
    const char c = text_[static_cast<size_t>(start)];
    if (c == TEXT_TOKEN_MARKER) {
      if (!Token()) return;
    } else if (c == '\n') {
      LineFeed();
    } else if (c != '\r') {
      Glyph(text_.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
    }
  }
}

// Applies the token whose marker was just read; false ends the pass. The kinds
// are tried from the most frequent on (colour and size): with the content kind
// first, the pass's own code ran 5% more instructions on a long message.
bool LayoutPass::Token() {
  TokenArguments t;
  if (!ReadToken(t)) return false;
  if (ApplyFontToken(t) || ApplyRevealToken(t) || ApplyPenToken(t)) return true;
  return PlaceTokenContent(t);
}

// Tokens that put something into the text: a backslash, a ruby, an icon or an
// image. False ends the pass (a ruby or image argument cut short).
bool LayoutPass::PlaceTokenContent(const TokenArguments& t) {
  switch (t.code) {
    case TEXT_CODE_BACKSLASH: Glyph("\\"); return true;
    case TEXT_CODE_RUBY: return Ruby();
    case TEXT_CODE_ICON:
    case TEXT_CODE_ICON_SHARP: Icon(t.code, t.digits3); return true;
    case TEXT_CODE_IMAGE:
    case TEXT_CODE_IMAGE_SHARP: return Image(t.code);
    default: return true;  // codes the expansion never writes mean nothing here
  }
}

// The token's code and arguments, read past; false when the text ends inside
// it. Its bytes count as hidden, an icon's arguments excepted (the icon shows).
bool LayoutPass::ReadToken(TokenArguments& t) {
  if (!HasBytes(2)) return false;
  t.code = static_cast<unsigned char>(At()[1]);
  Consume(2, false);
  rt_.hiddenBytes += 3;
  const bool known = t.code >= 1 && t.code <= TEXT_CODE_LAST && TEXT_TOKEN_LAYOUTS[t.code].lengthByte >= 2;
  const int reads = known ? TEXT_TOKEN_LAYOUTS[t.code].lengthByte - 2 : 0;
  if (!HasBytes(static_cast<size_t>(reads))) return false;
  t.bytes = At();
  t.digits2 = reads >= 2 ? ReadTokenDigits2(t.bytes) : 0;
  t.digits3 = reads >= 3 ? ReadTokenDigits3(t.bytes) : 0;
  const bool picture = t.code == TEXT_CODE_ICON || t.code == TEXT_CODE_ICON_SHARP;
  Consume(reads, !picture);
  return true;
}

// Tokens of the glyphs' look: colour, size, face, edge, shadow, narrowing,
// smoothing. False for any other token.
bool LayoutPass::ApplyFontToken(const TokenArguments& t) {
  switch (t.code) {
    case TEXT_CODE_COLOR: {
      const int last = static_cast<int>(rt_.colorTable.size()) - 1;
      rt_.colorIndex = t.digits3 > last ? last : t.digits3;
      break;
    }
    case TEXT_CODE_FONT_SIZE:
      rt_.fontSize = ClampFontSize(t.digits2);
      p_.lineHeight = std::max(p_.lineHeight, rt_.fontSize);
      break;
    case TEXT_CODE_FONT_SIZE_ADD:
      rt_.fontSize = ClampFontSize(SaturateInt32(static_cast<int64_t>(rt_.fontSize) + t.Move()));
      p_.lineHeight = std::max(p_.lineHeight, rt_.fontSize);
      break;
    case TEXT_CODE_FONT_TYPE:
      rt_.fontType = std::clamp(static_cast<int>(static_cast<int8_t>(t.bytes[0])) - TEXT_TOKEN_DIGIT_OFFSET, 0, 3);
      break;
    case TEXT_CODE_EDGE_ON: rt_.edgeThickness = 1; break;
    case TEXT_CODE_EDGE_OFF: rt_.edgeThickness = 0; break;
    case TEXT_CODE_EDGE_COLOR: rt_.edgeColorIndex = t.digits3 - 1; break;
    case TEXT_CODE_EDGE_WIDTH: rt_.edgeThickness = std::min(t.digits2, 9); break;
    case TEXT_CODE_SHADOW_COLOR: rt_.shadowColorIndex = t.digits3 - 1; break;
    case TEXT_CODE_SHADOW_ON: p_.shadowOffset = std::max(GameScreen.textShadow, 1); break;
    case TEXT_CODE_SHADOW_OFF: p_.shadowOffset = 0; break;
    case TEXT_CODE_NARROW: p_.narrowAmount = static_cast<unsigned char>(t.bytes[0]) - TEXT_TOKEN_NARROW_OFFSET; break;
    case TEXT_CODE_ANTIALIAS_ON: p_.antialias = 1; break;
    case TEXT_CODE_ANTIALIAS_OFF: p_.antialias = 0; break;
    default: return false;
  }
  return true;
}

// Tokens of the reveal: instant text, speed, pauses, waits for a key and the
// automatic close. False for any other token.
bool LayoutPass::ApplyRevealToken(const TokenArguments& t) {
  switch (t.code) {
    case TEXT_CODE_INSTANT_BEGIN: p_.instantOn = true; break;
    case TEXT_CODE_INSTANT_END: p_.instantOn = false; break;
    case TEXT_CODE_SPEED: {
      const int speed = t.digits3 == 0 || t.digits3 == TEXT_TOKEN_SPEED_NONE ? GameScreen.messageSpeed : t.digits3;
      if (p_.drawing) rt_.revealSpeed = std::max(speed, 1);
      ++p_.laidOutCount;
      break;
    }
    case TEXT_CODE_PAUSE:
      if (p_.drawing && rt_.readPosition > rt_.pausePosition) {
        rt_.pauseCounter = kPauseSteps;
        rt_.pausePosition = rt_.readPosition + 1;
      }
      break;
    case TEXT_CODE_WAIT_KEY:
      if (p_.drawing && !rt_.choiceMode && rt_.readPosition > rt_.waitPosition) {
        rt_.waitPosition = rt_.readPosition;
        rt_.stoppedAtWait = 1;
      }
      break;
    case TEXT_CODE_AUTO_CLOSE:
      if (p_.drawing) rt_.autoClose = 1;
      break;
    default: return false;
  }
  return true;
}

// Tokens of the pen and the lines: moves, positions, line height, spacing,
// start and alignment, and the size of icons. False for any other token.
bool LayoutPass::ApplyPenToken(const TokenArguments& t) {
  const int move = t.Move();
  switch (t.code) {
    case TEXT_CODE_MOVE_X: Add(rt_.penX, static_cast<int64_t>(move) * 100 / p_.sizeFactor), AfterMove(); break;
    case TEXT_CODE_MOVE_Y: Add(rt_.penY, static_cast<int64_t>(move) * 100 / p_.sizeFactor), AfterMove(); break;
    case TEXT_CODE_POS_X: rt_.penX = move * 100 / p_.sizeFactor, AfterMove(); break;
    case TEXT_CODE_POS_Y:
      rt_.penY = move * 100 / p_.sizeFactor;
      if (p_.version >= kPosResetsHeightVersion) p_.lineHeight = 0;
      AfterMove();
      break;
    case TEXT_CODE_LINE_HEIGHT: p_.lineHeight = t.digits2; break;
    case TEXT_CODE_LINE_SPACING: p_.spacingOverride = t.digits2 - TEXT_TOKEN_SPACING_OFFSET; break;
    case TEXT_CODE_LINE_START_X: p_.lineStartX = move * 100 / p_.sizeFactor; break;
    case TEXT_CODE_ALIGN_LEFT: p_.alignment = 0; break;
    case TEXT_CODE_ALIGN_CENTER: p_.alignment = 1; break;
    case TEXT_CODE_ALIGN_RIGHT: p_.alignment = 2; break;
    case TEXT_CODE_ICON_SIZE: p_.iconSize = t.digits3; break;
    default: return false;
  }
  return true;
}

void LayoutPass::AfterMove() {
  if (!p_.drawing) rt_.RecordLineMetrics(p_.lineHeight);
  if (p_.version <= kLastSmallVersion) ++p_.laidOutCount;
}

void LayoutPass::LineFeed() {
  rt_.penX = p_.lineStartX;
  if (p_.version > kLastSmallVersion || p_.laidOutCount != 0) {
    if (p_.version > kLastSmallVersion && !rt_.choiceMode && p_.lineHeight == 0) p_.lineHeight = rt_.fontSize;
    Add(rt_.penY, static_cast<int64_t>(Rf()) * p_.lineHeight / 2);
  }
  const size_t line = static_cast<size_t>(std::max(0, rt_.line));
  if (rt_.choiceMode && rt_.lineHeights.size() < line + 1) rt_.lineHeights.resize(line + 1, 0);
  if (line < rt_.lineHeights.size() && rt_.lineHeights[line] != 0) {
    const int64_t t = std::min(GameInfo.Byte(GIB_ChipSize), 32);
    if (p_.spacingOverride != RICH_TEXT_NO_SPACING_OVERRIDE) {
      Add(rt_.penY, static_cast<int64_t>(Rf()) * p_.spacingOverride / 2 * t / 32);
    } else {
      const int64_t g = GameInfo.Byte(rt_.choiceMode ? GIB_TextSpacing2 : GIB_TextSpacing1);
      Add(rt_.penY, g * t / 32 * Rf() / 2);
    }
  }
  Add(rt_.line, 1);
  p_.lineHeight = 0;
  if (!rt_.choiceMode) {
    p_.lineHeight = rt_.fontSize;
    const size_t next = static_cast<size_t>(std::max(0, rt_.line));
    if (rt_.lineHeights.size() < next + 1) rt_.lineHeights.resize(next + 1, 0);
    if (!p_.drawing) rt_.lineHeights[next] = Rf() * rt_.fontSize / 2;
  }
}

// The advance of a character of `width` pixels and `bytes` bytes, narrowed by
// the narrow token and the game's letter spacing.
int LayoutPass::Advance(int width, int bytes) const {
  const int64_t v = static_cast<int64_t>(width) - static_cast<int64_t>(Rf()) * p_.narrowAmount / 2 -
                    static_cast<int64_t>(Rf()) * std::min(bytes, 2) * p_.letterSpacing / 4;
  return SaturateInt32(v);
}

void LayoutPass::Glyph(const std::string& glyph) {
  p_.lineHeight = std::max(p_.lineHeight, rt_.fontSize);
  GameFontTable.GetFontHandle(rt_.fontType, p_.PixelSize(rt_.fontSize), GameScreen.fontThickness, rt_.edgeThickness,
                              p_.antialias);
  const int handle = p_.FontHandle(rt_.fontSize);
  ++p_.laidOutCount;
  if (p_.drawing && !DrawRichTextGlyph(p_, glyph, handle)) return;
  const int w = std::max(0, MeasureTextWithFont(glyph.c_str(), static_cast<int>(glyph.size()), handle, 0));
  const int bonus = rt_.edgeThickness != 0 && glyph == " " ? 2 : 0;
  Add(rt_.penX, static_cast<int64_t>(Advance(w, static_cast<int>(glyph.size()))) + bonus);
  if (!p_.drawing) rt_.RecordLineMetrics(p_.lineHeight);
  if (rt_.choiceMode) rt_.lineHeights.resize(static_cast<size_t>(std::max(0, GameSystem.choice.count)), 0);
}

// One character of a ruby or image argument; a zero byte reads as "\". False
// at the end of the text.
bool LayoutPass::ReadCharacter(std::string& out, int& bytes) {
  if (!HasBytes(1)) return false;
  bytes = std::max(1, CharByteLength(65001, At()));
  if (!HasBytes(static_cast<size_t>(bytes))) return false;
  out.assign(At(), static_cast<size_t>(bytes));
  if (out[0] == '\0') out = "\\";
  rt_.readPosition += bytes;
  return true;
}

bool LayoutPass::Ruby() {
  const int lineMax = std::max(rt_.fontSize, p_.lineHeight);
  if (!p_.drawing) rt_.RecordLineMetrics(lineMax);
  GameFontTable.GetFontHandle(rt_.fontType, p_.PixelSize(rt_.fontSize), GameScreen.fontThickness, rt_.edgeThickness,
                              p_.antialias);
  const int baseSize = rt_.fontSize, savedColor = rt_.colorIndex;
  const bool newBookkeeping = p_.version >= kRubyHiddenVersion;
  if (newBookkeeping) rt_.hiddenBytes += 3;
  const int baseStart = rt_.penX;
  const int baseHandle = p_.FontHandle(baseSize);
  int baseBytes = 0;
  bool cut = false;
  std::string c;
  int n = 0;
  for (;;) {
    if (!ReadCharacter(c, n)) return false;
    baseBytes += n;
    if (p_.drawing && newBookkeeping &&
        static_cast<int64_t>(rt_.readPosition) >= static_cast<int64_t>(Truncated(rt_.revealPosition)) + rt_.hiddenBytes) {
      cut = true;
      break;
    }
    if (c == ",") break;
    if (p_.drawing) DrawRichTextRubyBase(p_, c, baseHandle, lineMax);
    const int w = std::max(0, MeasureTextWithFont(c.c_str(), n, baseHandle, 0));
    Add(rt_.penX, std::max(0, Advance(w, n)));
  }
  if (!cut) {
    rt_.fontSize = GameScreen.rubyFontSize;
    GameFontTable.GetFontHandle(rt_.fontType, p_.PixelSize(rt_.fontSize), GameScreen.fontThickness,
                                rt_.edgeThickness, p_.antialias);
    std::vector<std::string> annotation;
    int annotationBytes = 0;
    for (;;) {
      if (!ReadCharacter(c, n)) return false;  // an unterminated ruby ends the pass like the text's end
      if (c == "]") break;
      annotation.push_back(c);
      annotationBytes += n;
    }
    rt_.colorIndex = kRubyColor;
    if (p_.drawing) DrawRichTextRubyAnnotation(p_, annotation, baseStart, lineMax, baseSize, rt_.fontSize);
    if (newBookkeeping) {
      rt_.hiddenBytes += annotationBytes + 1;
    } else {
      if (p_.drawing)
        rt_.revealPosition = std::max(rt_.revealPosition, static_cast<double>(rt_.readPosition - baseBytes));
      rt_.hiddenBytes -= baseBytes;
    }
  }
  rt_.colorIndex = savedColor;
  rt_.fontSize = baseSize;
  ++p_.laidOutCount;
  if (!p_.drawing) rt_.RecordLineMetrics(lineMax);
  p_.lineHeight = lineMax;
  return true;
}

void LayoutPass::Icon(int code, int number) {
  const Game_FontTable& fonts = GameFontTable;
  // Numbers below 0 come only from damaged tokens; they name no icon.
  if (number < 0 || number > kMaxIcon || fonts.IconHandle(number) <= 0) return;
  RichTextPicture picture;
  picture.image = fonts.IconHandle(number);
  picture.width = static_cast<int64_t>(fonts.IconWidth(number)) * p_.iconSize / 100;
  picture.height = static_cast<int64_t>(fonts.IconHeight(number)) * p_.iconSize / 100;
  Picture(code, picture);
}

bool LayoutPass::Image(int code) {
  std::string argument, c;
  int n = 0;
  for (;;) {
    if (!ReadCharacter(c, n)) return false;  // an unterminated argument ends the pass
    if (c == "]") break;
    argument += c;
  }
  if (argument.empty()) return true;
  const std::string escaped = TokensToEscapeText(argument);
  std::string file = escaped;
  enum { kWhole, kCut, kAnime } kind = kWhole;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0, columns = 1, rows = 1, frames = 1;
  if (escaped.size() >= 14 && escaped.compare(0, 6, "<CUT/X") == 0) {
    kind = kCut;
    size_t i = 6;
    x1 = TakeDecimal(escaped, i);
    Skip(escaped, i, "-");
    x2 = TakeDecimal(escaped, i);
    Skip(escaped, i, "/Y");
    y1 = TakeDecimal(escaped, i);
    Skip(escaped, i, "-");
    y2 = TakeDecimal(escaped, i);
    const size_t close = escaped.find('>');
    file = close == std::string::npos ? escaped : escaped.substr(close + 1);
  } else if (escaped.size() >= 14 && escaped.compare(0, 8, "<ANIME/X") == 0) {
    kind = kAnime;
    size_t i = 8;
    columns = std::max(1, TakeDecimal(escaped, i, 4));
    Skip(escaped, i, "/Y");
    rows = std::max(1, TakeDecimal(escaped, i, 4));
    Skip(escaped, i, "/");
    frames = std::max(1, TakeDecimal(escaped, i, 4));
    const size_t close = escaped.find('>');
    file = close == std::string::npos ? escaped : escaped.substr(close + 1);
  }
  LoadGraphic(1, 1, 0, file);
  const int image = GetGraphicHandle(FindGraphicId(file), 0);
  if (image <= 0) return true;
  int w = 0, h = 0;
  GetImageSize(image, &w, &h);
  RichTextPicture picture;
  picture.image = image;
  OwnedImage subImage;
  int64_t usedW = w, usedH = h;
  if (kind == kCut) {
    usedW = std::min<int64_t>(w, static_cast<int64_t>(x2) - x1);
    usedH = std::min<int64_t>(h, static_cast<int64_t>(y2) - y1);
    // A cut outside the image or of no size shows nothing but keeps its room.
    const bool inside = x1 >= 0 && y1 >= 0 && x1 < w && y1 < h && usedW > 0 && usedH > 0 && x1 + usedW <= w &&
                        y1 + usedH <= h;
    if (inside) subImage.reset(DeriveSubImage(x1, y1, static_cast<int>(usedW), static_cast<int>(usedH), image));
    picture.image = subImage.get();
  } else if (kind == kAnime) {
    const int cellW = std::max(w / columns, 1), cellH = std::max(h / rows, 1);
    const int cols = std::max(1, w / cellW), rowCount = std::max(1, h / cellH);
    const int64_t cells = static_cast<int64_t>(cols) * rowCount;
    const int cell = static_cast<int>((GameScreen.elapsedFrames / frames) % cells);
    subImage.reset(DeriveSubImage(cell % cols * cellW, cell / cols * cellH, cellW, cellH, image));
    picture.image = subImage.get();
    usedW = cellW, usedH = cellH;
  }
  picture.width = usedW * p_.iconSize / 100;
  picture.height = usedH * p_.iconSize / 100;
  Picture(code, picture);
  return true;
}

void LayoutPass::Picture(int code, RichTextPicture picture) {
  const bool sharp = code == TEXT_CODE_ICON_SHARP || code == TEXT_CODE_IMAGE_SHARP;
  if (p_.drawing && sharp) SetSamplingMode(0);
  p_.lineHeight = SaturateInt32(std::max<int64_t>(p_.lineHeight, picture.height));
  if (p_.drawing && picture.image > 0) DrawRichTextPicture(p_, picture);
  int64_t w = picture.width;
  if (p_.sizeFactor == 200) w = (2 / p_.windowScale) * w;
  Add(rt_.penX, Rf() * w / 2 - static_cast<int64_t>(Rf()) * p_.narrowAmount / 2);
  ++p_.laidOutCount;
  if (!p_.drawing) rt_.RecordLineMetrics(p_.lineHeight);
  // Not a saver: the owner's mode is set, not the one found, and the draws after the text take it as left.
  if (p_.drawing && sharp) SetSamplingMode(rt_.ownerDrawsNearest ? 0 : GameInfo.Byte(GIB_ImageSmoothing));
}

}  // namespace

int RichTextPass::PixelSize(int gameSize) const {
  const int64_t rf = rt ? rt->resolutionFactor : 2;
  return SaturateInt32(rf * gameSize / 2);
}

int RichTextPass::FontHandle(int gameSize) const {
  return GameFontTable.FindFontHandle(rt->fontType, rt->edgeThickness, antialias, PixelSize(gameSize));
}

void Game_RichText::Draw(uint8_t drawFlag, double angle, double scaleX, double scaleY) {
  if (sourceText.empty()) return;
  if (sourceText != lastSourceText || text.empty()) ResetReveal();
  LayoutPass(*this, drawFlag != 0, angle, scaleX, scaleY).Run();
}

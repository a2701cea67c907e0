// Text half of the platform kit: font faces, font handles, the default font,
// and drawing and measuring UTF-8 text.
//
// Faces are FreeType faces found through fontconfig. The Windows face names that
// games ask for ("MS Gothic", "Meiryo", "Arial", ...) resolve through one alias
// table to installed faces; font files of the game folder can be registered for
// this process and then win over system faces of the same name.
//
// Font handles are ints from 1 upwards, never reused; 0 or less means no font.
// Text is drawn onto the current draw target through DrawCoverageMask, so it
// honours the blend mode, brightness and screen mask like an image draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rendering types of CreateFontObject and SetDefaultFontStyle. Bit 0 asks for an
// edge; any other bit asks for antialiasing (2, 18 and 34 are the antialiased
// variants; FreeType gives exact-area grey levels for all of them).
constexpr int KIT_FONT_PLAIN = 0;
constexpr int KIT_FONT_PLAIN_EDGE = 1;
constexpr int KIT_FONT_ANTIALIAS = 2;
constexpr int KIT_FONT_ANTIALIAS_8X8 = 34;
constexpr int KIT_FONT_ANTIALIAS_8X8_EDGE = 35;

// Character set 7: UTF-8; -1: the default (also UTF-8 here, every text is UTF-8).
constexpr int KIT_CHARSET_UTF8 = 7;
constexpr int KIT_CHARSET_DEFAULT = -1;

// ---- faces ----------------------------------------------------------------------
// 1 when `face` is installed, registered from the game folder, or named in the
// alias table with an installed target; else 0.
int FontFaceExists(const char* face, int charSet);

// Registers a font file (".ttf", ".ttc", ".otf") for this process only. Returns
// the number of faces it added, 0 when the file cannot be read as a font (the
// file is then skipped with one line in the kit log).
int AddPrivateFontFile(const char* path);
// Removes a file registered by AddPrivateFontFile, by the same path; false when
// it was not registered.
bool RemovePrivateFontFile(const char* path);

// ---- font handles ----------------------------------------------------------------
// Makes a font. size is the pixel size (clamped to 1..512), thickness 0..9
// (-1: the default thickness), type a rendering type above, edgeSize 0..9
// (-1: 1), italic 0/1. `reuseHandle` is accepted for the callers' sake; a new
// handle is always made. A face that is not installed falls back through the
// alias table to an installed face, so this fails (-1) only when no face at all
// can be loaded.
int CreateFontObject(const char* face, int size, int thickness, int type, int charSet, int edgeSize,
                     int italic, int reuseHandle);
int DeleteFontObject(int handle);   // 0, or -1 for an unknown handle
int DeleteAllFonts();               // deletes every handle; always 0
// Deletes every handle and puts the default font settings back as they are at
// program start; faces and registered font files stay (the program reset).
void ResetFontDefaults();
int IsFontValid(int handle);        // 1 or 0
// 1 when the handle's glyphs are cached for drawing (every valid handle), else 0.
int GetFontTextureCacheFlag(int handle);

// ---- characters no face can draw ---------------------------------------------------
// Whether any face at all (installed or registered from the game folder) can be
// loaded; without one no font handle can be made.
bool AnyFontFaceAvailable();
// The characters drawn or measured so far that no installed or registered face
// has (they show as the replacement mark), each once, in the order first met.
const std::u32string& CharactersWithoutFace();

// ---- the default font (used by the *DefaultFont and DrawFormattedText calls) -------
void SetDefaultFontSize(int size);
void SetDefaultFontThickness(int thickness);
void SetDefaultFontStyle(int type);
void SetDefaultFontFace(const char* face, int charSet);
// The number of glyphs a font made afterwards keeps cached (at least a floor the
// kit keeps so that a line of kanji never thrashes).
void SetDefaultFontCacheCount(int count);

// ---- text ------------------------------------------------------------------------
// Layout decisions:
// - The cell of a font of pixel size N is N pixels high with its top at the draw
//   position. The face's em square is N pixels; the baseline lies
//   round(N × ascent / (ascent + descent)) below the top, from the chosen face's
//   typographic metrics (14 of 16 for IPA Gothic, 12 of 16 for Liberation Sans).
// - The width of a text is the sum of its characters' hinted advances (no
//   kerning); the edge is not included: it spills out by the edge size on every
//   side, and each character keeps the position it has without an edge.
// - Thickness is a weight in hundreds: 0..6 draw the regular face, 7..9 bold
//   (the family's bold face, or emboldened outlines when it has none).
// - Control characters (below U+0020, and U+007F) draw nothing and take no room.
//
// x, y is the top-left corner of the text cell. `vertical` is accepted and ignored
// (text is always laid out horizontally). The draws return 0, or -1 for an
// invalid handle; the measures return the width in pixels, or -1.
int DrawTextWithFont(int x, int y, const char* text, uint32_t colour, int handle, uint32_t edgeColour,
                     int vertical);
int MeasureTextWithFont(const char* text, int byteLength, int handle, int vertical);
int DrawTextDefaultFont(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour = 0);
int MeasureTextDefaultFont(const char* text, int byteLength);
int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Scaled text: the cell's top-left at (x, y), scaled by sx, sy.
int DrawTextScaledF(float x, float y, double sx, double sy, const char* text, uint32_t colour, int handle,
                    uint32_t edgeColour, int vertical);
// Rotated text: the point (cx, cy) of the unscaled text (relative to its cell's
// top-left) lands on (x, y); the text is scaled by sx, sy and turned by `angle`
// radians (clockwise on screen) about that point.
int DrawTextRotated(int x, int y, double sx, double sy, double cx, double cy, double angle, uint32_t colour,
                    int handle, uint32_t edgeColour, int vertical, const char* text);

// Byte length of the first character of `text` by its lead byte: 1 below 0x80,
// 2 to 6 for the UTF-8 lead patterns, -1 for a byte that starts no character
// (continuation bytes, 0xFE, 0xFF) and for a null pointer. Every code page is
// read as UTF-8, since every text in this program is.
int CharByteLength(int codePage, const char* text);

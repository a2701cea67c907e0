// The game's fonts: the default face by language, the font handles made on
// demand for every combination the rich text asks for, and the icon images
// that text can show inline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Font types 0..3 are the game's four faces; the lists keep a fifth row that
// nothing asks for.
constexpr int FONT_TABLE_TYPES = 5;
constexpr int FONT_TABLE_GAME_FACES = 4;
constexpr int FONT_TABLE_EDGES = 10;
constexpr int FONT_TABLE_LIST_COUNT = FONT_TABLE_TYPES * FONT_TABLE_EDGES * 2;
// Handles a clearing leaves room for without growing a list.
constexpr int FONT_TABLE_LIST_LENGTH = 200;
// More creations than this since the last clearing clear every handle.
constexpr int FONT_TABLE_HANDLE_LIMIT = 100;
// The kit makes fonts of 1..512 pixels; larger sizes are never asked of it.
constexpr int FONT_TABLE_MAX_PIXEL_SIZE = 512;
constexpr int FONT_TABLE_ICON_SLOTS = 10000;
// Slots of SetGameFontFace: the four game faces, then the text-entry face.
constexpr int FONT_TABLE_FACE_SLOTS = 5;

// The kit calls the table makes, replaceable so that tests can answer the face
// check from a table and watch every creation.
struct FontTableKitCalls {
  int (*faceExists)(const char* face, int charSet);
  int (*createFont)(const char* face, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                    int reuseHandle);
  int (*deleteAllFonts)();
};
// The kit's own calls.
FontTableKitCalls KitFontTableCalls();

class Game_FontTable {
 public:
  // One list per (font type, edge thickness, antialias flag), indexed by pixel
  // size; 0 = not made yet.
  std::vector<std::vector<int>> handleLists;
  int plainRenderType = 0;  // for edge thickness 0
  int edgeRenderType = 0;   // for edge thickness 1 and more
  int liveHandleCount = 0;  // creations since the last clearing
  int charSets[FONT_TABLE_GAME_FACES] = {0, 0, 0, 0};
  int defaultAntialias = 0;
  std::string defaultFace;
  std::vector<std::string> gameFaces;  // faces of font types 0..3
  std::vector<int> iconHandles;        // by icon number; 0 or less: no icon
  std::vector<int> iconWidths;
  std::vector<int> iconHeights;
  int sizeFactor = 0;  // percent: 100, or 200 in the doubled-pixel font mode
  int codePage = 0;

  // Makes sure the handle for the combination exists; read it with
  // FindFontHandle. Antialias mode 0 or 1 picks the flag and the rendering
  // types explicitly; any other value takes the defaults of SelectDefaultFont.
  // Type, edge and size are limited to the table's ranges first.
  void GetFontHandle(int fontType, int pixelSize, int thickness, int edge, int antialiasMode);
  // The handle for the combination, 0 when it is not made (or out of range).
  int FindFontHandle(int fontType, int edge, int antialias, int pixelSize) const;
  // The antialias flag a mode selects (see GetFontHandle).
  int AntialiasFlagFor(int antialiasMode) const;
  // Deletes every font the kit holds and empties the table.
  void ClearHandles();
  // The icon's handle, width and height; 0 when there is no such icon.
  int IconHandle(int number) const;
  int IconWidth(int number) const;
  int IconHeight(int number) const;
  void Destroy();

 private:
  int CreateHandle(int fontType, const std::string& face, int pixelSize, int thickness, int edge, int plainType,
                   int edgeType) const;
};

extern Game_FontTable GameFontTable;

// A fresh table (program start and the program reset); the kit calls go back
// to the kit's own.
void InitFontTable();

// Chooses the default face for the game's language index, prepares the four
// game faces and the rendering types (every title point and save load).
void SelectDefaultFont();
// Replaces the face of a slot (0..3 game faces, 4 the text-entry face) at run
// time; a face that is empty or not installed leaves the slot on its default.
// Always true.
bool SetGameFontFace(int slot, const std::string& face);
// (Re)loads the icons from "BasicData": the list file when there is one (it
// may sit in an archive), else the icon files found in the folder.
void LoadIconGraphics();
// The language index that chooses the default face: setting byte 17 as a
// signed byte, remainder by 100 with the byte's sign.
int FontLanguageIndex();

// One icon file to load: its name under the data folder and its number.
struct IconFileEntry {
  std::string file;
  int number = 0;
};
// The entries of an icon list file's text: one a line (carriage returns
// dropped, the last line may lack its line feed), the number read from the
// line's fifth to eighth characters.
std::vector<IconFileEntry> ParseIconList(std::string text);
// A decimal number as the icon names carry it: leading blanks and a sign
// allowed, reading stops at the first non-digit, 0 without digits.
int ReadIconNumber(const std::string& digits);

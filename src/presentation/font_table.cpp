// The font handles and the default face. Handles are made lazily by the rich
// text and thrown away together, so a game that asks for many sizes never
// keeps more than a hundred fonts alive.
#include "presentation/font_table.h"
#include "presentation/font_table_for_tests.h"

#include <algorithm>
#include <array>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "platform/kit_font.h"
#include "presentation/game_screen.h"

// Keeps the fonts behind the rich text: SelectDefaultFont settles the default face, the game faces
// and the rendering types, GetFontHandle makes a font the first time a combination is asked for,
// and FindFontHandle reads it back. Both limit their arguments the same way and compute the same
// list index, so they meet at the same entry. Since GetFontHandle may clear the whole table,
// handles read earlier must not be kept across it. The face check, font creation and deletion go
// through g_kit, which can be replaced.
Game_FontTable GameFontTable;

namespace {

FontTableKitCalls g_kit = KitFontTableCalls();

// Rendering types of the kit (plain, plain with edge, 8 x 8 antialiased with and without edge).
constexpr int kPlain = KIT_FONT_PLAIN;
constexpr int kPlainEdge = KIT_FONT_PLAIN_EDGE;
constexpr int kSmooth = KIT_FONT_ANTIALIAS_8X8;
constexpr int kSmoothEdge = KIT_FONT_ANTIALIAS_8X8_EDGE;
constexpr int kTextCodePage = 65001;

// Type 3, edge 2 and antialias 1 give (3 * 10 + 2) * 2 + 1 = 65; the arguments must already be
// limited, or two combinations could share a list.
int ListIndex(int fontType, int edge, int antialias) { return (fontType * FONT_TABLE_EDGES + edge) * 2 + antialias; }

// The ranges the table can index; a request outside them (a damaged token, a
// ruby size from a script) is brought inside instead of reaching past a list.
int LimitType(int t) { return std::clamp(t, 0, FONT_TABLE_GAME_FACES - 1); }
int LimitEdge(int e) { return std::clamp(e, 0, FONT_TABLE_EDGES - 1); }
int LimitSize(int s) { return std::clamp(s, 1, FONT_TABLE_MAX_PIXEL_SIZE); }

struct LanguageFaces {
  std::vector<const char*> candidates;
  const char* fallback;
};

// Candidates by language index, tried in order; the fallback is taken unchecked.
const LanguageFaces* FacesForLanguage(int index) {
  static const std::array<LanguageFaces, 7> kRows = {{
      {{"Yu Gothic UI", "Meiryo"}, "MS Gothic"},
      {{"Malgun Gothic", "Batang", "Gulim"}, "Malgun Gothic"},
      {{"Microsoft JhengHei", "微軟正黑體", "PMingLiu", "新細明體"}, "Microsoft JhengHei"},
      {{"Microsoft YaHei", "黑体", "SimHei", "KaiTi", "楷体", "SimSun", "宋体", "SimSun-ExtB", "中易宋体"},
       "Microsoft YaHei"},
      {{"Arial", "Segoe UI", "Times New Roman", "MS Serif", "System"}, "Arial"},
      {{"Segoe UI", "Times New Roman", "MS Serif"}, "Arial"},
      {{"Segoe UI", "Times New Roman", "MS Serif"}, "Arial"},
  }};
  // Indexes 0, 1 and negative ones share the first row, 2 to 7 take rows 1 to 6 (3 picks the
  // Microsoft JhengHei row), and higher ones have none.
  if (index <= 1) return &kRows[0];
  if (index <= 7) return &kRows[static_cast<size_t>(index - 1)];
  return nullptr;
}

// Grows the list before handing out a reference; slot has to be checked by the caller, as
// SetGameFontFace does.
std::string& ScreenFaceSlot(int slot) {
  if (GameScreen.fontFaces.size() < FONT_TABLE_FACE_SLOTS) GameScreen.fontFaces.resize(FONT_TABLE_FACE_SLOTS);
  return GameScreen.fontFaces[static_cast<size_t>(slot)];
}

int32_t& ScreenSlotStatus(int slot) {
  if (GameScreen.fontSlotStatus.size() < FONT_TABLE_FACE_SLOTS)
    GameScreen.fontSlotStatus.resize(FONT_TABLE_FACE_SLOTS, 0);
  return GameScreen.fontSlotStatus[static_cast<size_t>(slot)];
}

void EnsureGameFaces(Game_FontTable& t) {
  if (t.gameFaces.size() < FONT_TABLE_GAME_FACES) t.gameFaces.resize(FONT_TABLE_GAME_FACES);
}

}  // namespace

FontTableKitCalls KitFontTableCalls() { return {FontFaceExists, CreateFontObject, DeleteAllFonts}; }
void SetFontTableKitCalls(const FontTableKitCalls& calls) { g_kit = calls; }

void InitFontTable() {
  // The table's fonts and the default font settings it made go with it.
  ResetFontDefaults();
  GameFontTable.Destroy();
  g_kit = KitFontTableCalls();
}

// Forgets the bookkeeping only; it deletes no kit font and no icon image.
void Game_FontTable::Destroy() { *this = Game_FontTable(); }

int Game_FontTable::AntialiasFlagFor(int antialiasMode) const {
  if (antialiasMode == 0 || antialiasMode == 1) return antialiasMode;
  return defaultAntialias != 0 ? 1 : 0;
}

int Game_FontTable::CreateHandle(int fontType, const std::string& face, int pixelSize, int thickness, int edge,
                                 int plainType, int edgeType) const {
  const int type = edge >= 1 ? edgeType : plainType;
  return g_kit.createFont(face.c_str(), pixelSize, thickness, type, charSets[fontType], edge, 0, -1);
}

void Game_FontTable::GetFontHandle(int fontType, int pixelSize, int thickness, int edge, int antialiasMode) {
  SetDefaultFontCacheCount(170);
  fontType = LimitType(fontType);
  edge = LimitEdge(edge);
  pixelSize = LimitSize(pixelSize);
  int plainType = plainRenderType, edgeType = edgeRenderType;
  if (antialiasMode == 0) plainType = kPlain, edgeType = kPlainEdge;
  if (antialiasMode == 1) plainType = kSmooth, edgeType = kSmoothEdge;
  const int antialias = AntialiasFlagFor(antialiasMode);
  // Tested on every request, before the lookup: the request after the limit
  // clears even when its own handle exists.
  if (liveHandleCount > FONT_TABLE_HANDLE_LIMIT) ClearHandles();
  if (handleLists.size() < FONT_TABLE_LIST_COUNT) handleLists.resize(FONT_TABLE_LIST_COUNT);
  std::vector<int>* list = &handleLists[static_cast<size_t>(ListIndex(fontType, edge, antialias))];
  // A clearing leaves 200 entries, sizes 0 to 199, so a request for 300 grows its list to 301.
  if (static_cast<int>(list->size()) <= pixelSize) list->resize(static_cast<size_t>(pixelSize) + 1, 0);
  // Thickness is not part of the key: an entry already made is kept whatever thickness is asked
  // for now.
  if ((*list)[static_cast<size_t>(pixelSize)] != 0) return;
  EnsureGameFaces(*this);
  const std::string face = gameFaces[static_cast<size_t>(fontType)];
  int handle = CreateHandle(fontType, face, pixelSize, thickness, edge, plainType, edgeType);
  // A first failure is retried after deleting all fonts. If that fails too, the type's face is
  // replaced by defaultFace, so later sizes start from the default until the faces are set again.
  if (handle <= 0) {
    ClearHandles();
    handle = CreateHandle(fontType, face, pixelSize, thickness, edge, plainType, edgeType);
  }
  if (handle <= 0) {
    ShowErrorOverlay(1, face, "This font was not generable.", "");
    gameFaces[static_cast<size_t>(fontType)] = defaultFace;
    handle = CreateHandle(fontType, defaultFace, pixelSize, thickness, edge, plainType, edgeType);
  }
  // The clearings above replaced the lists; look the entry up again.
  list = &handleLists[static_cast<size_t>(ListIndex(fontType, edge, antialias))];
  if (static_cast<int>(list->size()) <= pixelSize) list->resize(static_cast<size_t>(pixelSize) + 1, 0);
  (*list)[static_cast<size_t>(pixelSize)] = handle;
  // Counts creations, not requests: after 101 of them the next request clears the table.
  ++liveHandleCount;
}

int Game_FontTable::FindFontHandle(int fontType, int edge, int antialias, int pixelSize) const {
  fontType = LimitType(fontType);
  edge = LimitEdge(edge);
  pixelSize = LimitSize(pixelSize);
  // Takes the flag, not the mode: a mode has to go through AntialiasFlagFor first, since a mode of
  // 2 would read the antialiased list here whatever the default is.
  const size_t index = static_cast<size_t>(ListIndex(fontType, edge, antialias != 0 ? 1 : 0));
  if (index >= handleLists.size()) return 0;
  const std::vector<int>& list = handleLists[index];
  return static_cast<size_t>(pixelSize) < list.size() ? list[static_cast<size_t>(pixelSize)] : 0;
}

void Game_FontTable::ClearHandles() {
  // Takes fonts made outside the table with it as well, so font handles held elsewhere are dead
  // afterwards.
  g_kit.deleteAllFonts();
  liveHandleCount = 0;
  handleLists.assign(FONT_TABLE_LIST_COUNT, std::vector<int>(FONT_TABLE_LIST_LENGTH, 0));
}

int Game_FontTable::IconHandle(int number) const {
  return number >= 0 && static_cast<size_t>(number) < iconHandles.size() ? iconHandles[static_cast<size_t>(number)]
                                                                          : 0;
}
int Game_FontTable::IconWidth(int number) const {
  return number >= 0 && static_cast<size_t>(number) < iconWidths.size() ? iconWidths[static_cast<size_t>(number)] : 0;
}
int Game_FontTable::IconHeight(int number) const {
  return number >= 0 && static_cast<size_t>(number) < iconHeights.size() ? iconHeights[static_cast<size_t>(number)]
                                                                          : 0;
}

// A setting of 103 gives 3 and one of -98 gives -98, which FacesForLanguage sends to its first
// row.
int FontLanguageIndex() {
  // Byte() reads the setting as a signed byte; % keeps the dividend's sign.
  return GameInfo.Byte(GIB_Language) % 100;
}

void SelectDefaultFont() {
  Game_FontTable& t = GameFontTable;
  t.gameFaces.assign(FONT_TABLE_GAME_FACES, std::string());
  for (int i = 0; i < FONT_TABLE_GAME_FACES; ++i) t.gameFaces[static_cast<size_t>(i)] = GameInfo.String(GISTR_Font0 + i);
  SetDefaultFontSize(10);
  SetDefaultFontThickness(5);
  // An index above 7 has no row and keeps the defaultFace set before. Otherwise the first
  // installed candidate wins, and the fallback stays when none is installed.
  if (const LanguageFaces* row = FacesForLanguage(FontLanguageIndex())) {
    t.defaultFace = row->fallback;
    for (const char* face : row->candidates) {
      if (g_kit.faceExists(face, KIT_CHARSET_DEFAULT) != 0) {
        t.defaultFace = face;
        break;
      }
    }
  }
  t.codePage = kTextCodePage;
  GameScreen.textEntryFace = t.defaultFace;
  SetDefaultFontFace(t.defaultFace.c_str(), KIT_CHARSET_UTF8);
  // Only now is defaultFace settled, so faces the game data leaves empty can be filled in.
  for (int i = 0; i < FONT_TABLE_GAME_FACES; ++i) {
    if (t.gameFaces[static_cast<size_t>(i)].empty()) t.gameFaces[static_cast<size_t>(i)] = t.defaultFace;
    t.charSets[i] = KIT_CHARSET_UTF8;
  }
  // Handles made with the previous faces would otherwise still be found.
  t.ClearHandles();
  t.sizeFactor = 100;
  // Values other than 0 to 2 keep the previous rendering types; sizeFactor stays 100 except for 2.
  switch (GameInfo.Byte(GIB_FontSmoothing)) {
    case 0: t.plainRenderType = kSmooth, t.edgeRenderType = kSmoothEdge, t.defaultAntialias = 1; break;
    case 1: t.plainRenderType = kPlain, t.edgeRenderType = kPlainEdge, t.defaultAntialias = 0; break;
    case 2: t.sizeFactor = 200, t.plainRenderType = kPlain, t.edgeRenderType = kPlainEdge; break;
    default: break;
  }
}

bool SetGameFontFace(int slot, const std::string& face) {
  // Only the five slots exist; any other slot changes nothing.
  if (slot < 0 || slot >= FONT_TABLE_FACE_SLOTS) return true;
  Game_FontTable& t = GameFontTable;
  EnsureGameFaces(t);
  // The name asked for is kept in GameScreen even when it is not installed; the status tells the
  // cases apart: 1 in use, 0 empty, -1 not installed.
  ScreenFaceSlot(slot) = face;
  if (face.empty() || g_kit.faceExists(face.c_str(), KIT_CHARSET_UTF8) == 0) {
    ScreenSlotStatus(slot) = face.empty() ? 0 : -1;
    if (slot < FONT_TABLE_GAME_FACES) {
      // A game slot falls back to the face from the game data first and to defaultFace only when
      // that is empty.
      const std::string& dataFace = GameInfo.String(GISTR_Font0 + slot);
      t.gameFaces[static_cast<size_t>(slot)] = dataFace.empty() ? t.defaultFace : dataFace;
    } else {
      GameScreen.textEntryFace = t.defaultFace;
    }
  } else {
    ScreenSlotStatus(slot) = 1;
    if (slot < FONT_TABLE_GAME_FACES)
      t.gameFaces[static_cast<size_t>(slot)] = face;
    else
      GameScreen.textEntryFace = face;
  }
  // Handles are looked up by type, not by face name, so without this the text would go on using
  // fonts of the old face.
  t.ClearHandles();
  return true;
}

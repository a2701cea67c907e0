// The game-wide settings of "BasicData/Game.dat": setting bytes, 16-bit
// settings and strings, read at start-up and at every title point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Below the data folder: the folder of the game's basic data (these
// settings, the databases, the common events, the tilesets), whose files make
// a folder a game (program start), and this file in it.
inline constexpr const char* BASIC_DATA_FOLDER_NAME = "BasicData/";
inline constexpr const char* BASIC_DATA_FILE_NAME = "BasicData/Game.dat";

// Named setting bytes (indices into Data_GameInfo::bytes).
enum GameInfoByte : int {
  GIB_ChipSize = 0,
  GIB_CharaDirections = 1,
  GIB_MoveDirections = 2,
  GIB_UseMidi = 3,
  GIB_FrameRate = 4,
  GIB_Shadows = 5,
  GIB_MidiDevice = 6,
  GIB_ChipPatterns = 7,
  GIB_FullTileSteps = 8,
  GIB_TwoRowCollision = 9,
  GIB_TextSpacing0 = 10,
  GIB_TextSpacing1 = 11,
  GIB_TextSpacing2 = 12,
  GIB_FontSmoothing = 14,
  GIB_Raised15 = 15,
  GIB_Raised16 = 16,
  GIB_Language = 17,
  GIB_ImageSmoothing = 18,
  GIB_RunInactive = 19,
  GIB_MessageLanguage = 20,
  GIB_CustomScreenSize = 21,
  GIB_KeyWindowSize = 22,
  GIB_KeyFrameRate = 23,
  GIB_KeyTitleInfo = 24,
  GIB_KeyFullScreen = 25,
  GIB_KeyReset = 26,
  GIB_KeyScreenshot = 27,
  GIB_WindowScale = 32,
  GIB_LoadingFade = 33,
  GIB_CyclicWalk = 34,
};

// Named 16-bit settings (indices into Data_GameInfo::shorts).
enum GameInfoShort : int {
  GIS_PlayerSpeed0 = 1,   // player speeds at 1, 3, ..., 13
  GIS_EventSpeed0 = 2,    // event speeds at 2, 4, ..., 14
  GIS_BehaviourVersion = 15,
  GIS_ScreenWidth = 16,
  GIS_ScreenHeight = 17,
  GIS_EditorVersion = 18,
  GIS_GaugeX = 19,
  GIS_GaugeY = 20,
};

// Named strings (indices into Data_GameInfo::strings).
enum GameInfoString : int {
  GISTR_Title = 0,
  GISTR_Scattered = 2,
  GISTR_Font0 = 3,  // font slots 3 to 6
  GISTR_PlayerGraphic = 7,
  GISTR_TitlePlus = 8,
  GISTR_LoadingBackground = 9,
  GISTR_LoadingGauge = 10,
  GISTR_StartupTitleTemplate = 11,
  GISTR_TitleTemplate = 12,
};

constexpr int GAME_INFO_BYTE_COUNT = 35;
constexpr int GAME_INFO_SHORT_COUNT = 22;
constexpr int GAME_INFO_STRING_COUNT = 13;
// The runtime's own version x 100.
constexpr int GAME_INFO_RUNTIME_VERSION = 319;

struct Data_GameInfo {
  std::vector<int8_t> bytes;
  std::vector<int16_t> shorts;
  std::vector<std::string> strings;
  int utf8 = -1;  // 1 UTF-8 strings, 0 code-page strings, -1 no file read yet

  Data_GameInfo() { SetDefaults(); }
  // Sizes the lists to 35, 22 and 13 and stores the defaults.
  void SetDefaults();
  int IsUtf8() const { return utf8; }

  // Reads by index; an index outside the list gives 0 or the empty text.
  int Byte(int index) const;
  int Short(int index) const;
  const std::string& String(int index) const;

  int ChipSize() const { return Byte(GIB_ChipSize); }
  int ScreenWidth() const { return Short(GIS_ScreenWidth); }
  int ScreenHeight() const { return Short(GIS_ScreenHeight); }
  int BehaviourVersion() const { return Short(GIS_BehaviourVersion); }
};

// The one record of the running game.
extern Data_GameInfo GameInfo;

// The game's language index (setting byte 17, 0 read as 1) and the locale
// names it selects; the number after '.' is the code page of game texts that
// are not UTF-8. An empty name is the system default code page.
extern int LanguageIndex;
constexpr int LOCALE_NAME_COUNT = 10;
extern const char* const LocaleNames[LOCALE_NAME_COUNT];
// LocaleNames[LanguageIndex]; the empty name for an index outside the table.
const char* CurrentLocaleName();

// Reads the file into GameInfo. True when it was read and its closing byte
// was valid. With showMessages the not-found message and the version warning
// are shown. A damaged file is reported in the error overlay; the values read
// before the damage stay, the rest keep their previous values.
bool LoadGameInfo(const std::string& path, bool showMessages);

// Back to program start: defaults, language index 1.
void ResetGameInfo();

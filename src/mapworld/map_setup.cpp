// Map set-up: the map file named by the map's row of the system database,
// its tileset, its events, the common-event runners, the panorama and the
// loop mode the row sets, and the map's music and background sound.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "gamedata/database.h"
#include "mapworld/game_map.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "shellstate/program_exit.h"
#include "sound/game_sound.h"

namespace {

// System-database type of the map rows and the items set-up reads.
constexpr int32_t kMapType = 0;
constexpr int32_t kItemFile = 0, kItemMusic = 1, kItemBgs = 2, kItemLoop = 3, kItemPanorama = 4;
constexpr int32_t kItemPanoramaText = 7;
constexpr int32_t kByFileName = -3;
constexpr int32_t kMapAudioFadeFrames = 5;

// The tileset `number` of the list; a fresh one when the list has no such entry.
Data_TileSet TileSetNumbered(int32_t number) {
  if (number >= 0 && number < TileSetList.Count()) return Data_TileSet::CopyConstruct(TileSetList[static_cast<size_t>(number)]);
  return Data_TileSet();
}

// One line of the panorama text read as an integer (0 when it is none;
// saturated to int32).
int32_t LineNumber(const std::string& line) {
  errno = 0;
  const long long v = std::strtoll(line.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

Game_Event BuildEvent(int32_t mapId, const Data_MapEvent& record) { return Game_Event(mapId, record); }

// A map that cannot be read (its message has been shown) ends the game, and
// the run ends as failed.
[[noreturn]] void EndRunForUnreadableMap() {
  GameSystem.gameState = -1;
  ExitGame(EXIT_CODE_DAMAGED_DATA);
}

}  // namespace

void Game_Map::Setup(int32_t id) {
  mapId = id;
  Data_MapFile file;
  if (!file.Load(SystemDatabase.GetString(kMapType, id, kItemFile))) EndRunForUnreadableMap();
  mapName = file.info.name;
  tilesetNumber = file.info.tilesetNumber;
  width = file.info.width;
  height = file.info.height;
  layers = std::move(file.layers);

  tileset = TileSetNumbered(tilesetNumber);
  for (size_t i = 0; i < tileImages.size(); ++i) tileImages[i] = tileset.fileNames[i];
  flagWords = tileset.flags;
  setupFlagWords = flagWords;
  tagBytes = tileset.tags;

  displayX = displayY = 0;
  refreshRequest = 0;
  events.clear();
  // Reserved first: an event's construction may look the map up.
  events.reserve(file.events.size());
  for (const Data_MapEvent& record : file.events) events.push_back(BuildEvent(id, record));

  if (runners.empty()) BuildCommonEventRunners(runners);
  scrollRemainingX = scrollRemainingY = 0;
  scrollSpeedX = scrollSpeedY = 4;

  ApplyPanorama();
  const int32_t loop = SystemDatabase.GetNumber(kMapType, id, kItemLoop);
  loopX = loop == 1 || loop == 3;
  loopY = loop == 2 || loop == 3;
  eventNames.clear();
  for (const Game_Event& e : events) eventNames[e.mapEvent.name] = e.id;
}

void Game_Map::ApplyPanorama() {
  const int32_t items = SystemDatabase.GetItemCount(kMapType);
  if (items <= kItemPanorama) return;
  const int32_t number = SystemDatabase.GetNumber(kMapType, mapId, kItemPanorama);
  if (number >= -1) {
    GameScreen.panoramaNumber = number;
    return;
  }
  if (number != kByFileName || items <= kItemPanoramaText) return;
  std::string text = SystemDatabase.GetString(kMapType, mapId, kItemPanoramaText);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (text.empty()) {
    GameScreen.panoramaFile.clear();
    GameScreen.panoramaSpeedX = GameScreen.panoramaSpeedY = GameScreen.panoramaMode = 0;
  } else {
    std::vector<std::string> lines = Lines(text);
    lines.resize(std::max<size_t>(lines.size(), 4));
    GameScreen.panoramaFile = lines[0];
    GameScreen.panoramaSpeedX = LineNumber(lines[1]);
    GameScreen.panoramaSpeedY = LineNumber(lines[2]);
    GameScreen.panoramaMode = LineNumber(lines[3]);
  }
  GameSystem.mapView.panoramaChanged = true;
  if (GameScreen.panoramaFile.empty()) {
    GameSystem.mapView.panoramaChanged = false;
    GameScreen.panoramaNumber = -1;
  }
}

void Game_Map::ReloadTileLayers(int32_t id) {
  GameSystem.mapView.reloadTileLayers = false;
  // A record of its own: the events and their records stay as they are.
  Data_MapFile file;
  if (!file.Load(SystemDatabase.GetString(kMapType, id, kItemFile))) EndRunForUnreadableMap();
  width = file.info.width;
  height = file.info.height;
  layers = std::move(file.layers);
  // The image-list mode keeps its drawing chains of the visible cells; the
  // new layers must rebuild them even where the view did not move.
  constexpr int32_t kModeImageList = 1;
  if (GameScreen.tileDrawMode == kModeImageList) GameSystem.mapView.visibleCellsStale = true;
}

namespace {

// Is the background sound in force one given by file name (kept in a spare
// row, or -3 as a save holds it)?
bool BackgroundSoundByName() {
  const int32_t row = GameScreen.currentBgs;
  return row == kByFileName || row >= GameSystem.sound.listSizes[SOUND_KIND_BGS];
}

// Does the map start `number` of the kind? Rows and -1 (stop) always; the
// answer of a sound given by name that had nothing to play only for the
// background sound, and only while no sound given by name plays there. Other
// numbers below -1 keep what plays.
bool MapAudioPlays(int kind, int32_t number, bool answeredByName) {
  if (number >= -1) return true;
  return answeredByName && number == SOUND_PLAY_FILE_HANDLED && kind == SOUND_KIND_BGS && !BackgroundSoundByName();
}

}  // namespace

void Game_Map::PlayMapAudio() {
  struct Kind {
    int kind;
    int32_t item;
    int32_t fileItem;
  };
  for (const Kind k : {Kind{SOUND_KIND_BGM, kItemMusic, 5}, Kind{SOUND_KIND_BGS, kItemBgs, 6}}) {
    int32_t number = SystemDatabase.GetNumber(kMapType, mapId, k.item);
    const bool byName = number == kByFileName;
    // A type too short to hold the file name leaves -3, which keeps what plays.
    const bool answeredByName = byName && SystemDatabase.GetItemCount(kMapType) > k.fileItem;
    if (answeredByName)
      number = GameSound.PlayFile(k.kind, kMapAudioFadeFrames, 0, 100, 100, 0,
                                  SystemDatabase.GetString(kMapType, mapId, k.fileItem));
    if (MapAudioPlays(k.kind, number, answeredByName)) GameSound.Play(k.kind, number, kMapAudioFadeFrames, 0, -1);
    // Whatever was decided, the kind's volume is set again.
    const int volume = byName ? GameSystem.sound.fileSoundVolume
                              : (k.kind == SOUND_KIND_BGM ? GameSystem.sound.musicVolumeInForce
                                                          : GameSystem.sound.backgroundSoundVolumeInForce);
    GameSound.SetLevelInForce(k.kind, volume);
  }
}

void Game_Map::RefreshEvents() {
  // By index: a refresh may touch the map, never the list.
  for (size_t i = 0; i < events.size(); ++i) events[i].Refresh(0);
  RefreshCommonEventRunners(runners);
  refreshRequest = 0;
}

void Game_Map::UpdateRunners() { UpdateCommonEventRunners(runners); }


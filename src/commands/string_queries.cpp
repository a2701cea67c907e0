#include "commands/string_queries.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_text.h"
#include "gamedata/game_files.h"
#include "gamedata/text_helpers.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "platform/kit_sound.h"
#include "presentation/picture_list.h"

int32_t TextToNumber(const std::string& text) {
  // strtoll holds at its own limits, far beyond int32's.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

namespace {

using Answer = std::string (*)(Game_Interpreter& it, const std::string& parameter);

int Number(const std::string& text) { return TextToNumber(text); }

// Read through the game-file layer, so sounds inside archives count and no
// path leaves the game folder.
std::string SoundTime(Game_Interpreter&, const std::string& file) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeGameFile(file, bytes)) return "-1";
  const int handle = CreateSoundFromImage(std::move(bytes));  // no second copy of a large file
  if (handle == -1) return "-1";
  const int length = GetSoundLength(handle);
  DeleteSound(handle);
  return std::to_string(length);
}

std::string FileExists(Game_Interpreter&, const std::string& path) {
  FindResult found;
  const intptr_t find = FindFirstThroughStreams(path, &found);
  if (find == -1) return "0";
  CloseFindThroughStreams(find);
  return "1";
}

std::string EventIdFromName(Game_Interpreter&, const std::string& name) {
  const auto found = GameMap.eventNames.find(name);
  return std::to_string(found == GameMap.eventNames.end() ? -1 : found->second);
}

// Measured (bench_map BM_EventNameById: each of 50, 1,000 and 4,000 random
// movers with distinct ids asked its name once; taskset to one core, CPU
// time, medians of 5, before and after run in turn twice, load average 1.4
// to 6 on the 8 cores): a search of the whole list per query, reading the id
// text at each event, 19 / 7,900 to 9,150 / 140,000 to 171,000 us; through
// the index 2.1 / 43 / 178 us. The last event with the id answers, as the
// search that went through the whole list found it.
std::string EventNameFromId(Game_Interpreter&, const std::string& id) {
  const Game_Event* e = GameMap.LastEventById(Number(id));
  return e ? e->mapEvent.name.str() : "<<NotFound>>";
}

std::string CommonEventIdFromName(Game_Interpreter&, const std::string& name) {
  return std::to_string(FindCommonEventByName(name));
}

std::string PictureFileName(Game_Interpreter&, const std::string& id) { return GetPictureText(Number(id)); }

std::string TileFileName(Game_Interpreter&, const std::string& index) {
  const int n = Number(index);
  return n >= 0 && n < MAP_TILE_IMAGE_COUNT ? GameMap.tileImages[static_cast<size_t>(n)] : "<<NotFound>>";
}

// Measured (bench_map BM_EventFileNameById: each of 50, 1,000 and 4,000
// random movers asked its file name once; taskset to one core, CPU time,
// medians of 5, before and after run in turn twice, load average 1.4 to 6
// on the 8 cores): a search of the list from the front, reading the id text
// at each event, 12 / 3,900 to 4,800 / 70,700 to 81,600 us; the map's first
// event with the id from its index 3.4 / 70 / 285 us.
std::string EventFileName(Game_Interpreter&, const std::string& id) {
  const Game_Event* e = GameMap.EventById(Number(id));
  if (!e) return "<<NotFound>>";
  if (e->graphicNumber >= 0) return "<TILE>" + std::to_string(e->graphicNumber + 32);
  std::string names = e->GraphicName();
  for (const std::string& chip : e->layeredChips) names += "\n" + chip;
  return names;
}

std::string StringWidth(Game_Interpreter& it, const std::string& text) {
  std::string t = ReplaceAll(ReplaceAll(text, "\\", "X"), std::string_view("\x01\x02\x01", 3), "X");
  t = StripTextTokens(ExpandCommandText(it, t));
  t = ReplaceAll(ReplaceAll(t, "\r\n", ""), "\n", "");
  return std::to_string(CountTextColumns(t));
}

struct Query {
  const char* name;
  Answer answer;
};

constexpr Query kQueries[] = {
    {"<<GET_SOUNDTIME>>", &SoundTime},
    {"<<GET_FILE_EXIST>>", &FileExists},
    {"<<GET_MAPEVENT_ID_FROM_NAME>>", &EventIdFromName},
    {"<<GET_MAPEVENT_NAME_FROM_ID>>", &EventNameFromId},
    {"<<GET_COMMONEVENT_ID_FROM_NAME>>", &CommonEventIdFromName},
    {"<<GET_FILENAME_FROM_PICTURE>>", &PictureFileName},
    {"<<GET_TILE_FILENAME>>", &TileFileName},
    {"<<GET_MAPEV_FILENAME>>", &EventFileName},
    {"<<GET_STRING_WIDTH_COUNT>>", &StringWidth},
};

}  // namespace

std::optional<std::string> AnswerStringQuery(Game_Interpreter& it, const std::string& source) {
  for (const Query& q : kQueries) {
    const std::string_view name(q.name);
    if (source.compare(0, name.size(), name) == 0) return q.answer(it, source.substr(name.size()));
  }
  return std::nullopt;
}

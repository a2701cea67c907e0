// The test-play overlay drawn over the finished frame while F8 is held: the
// picture, image and sound counts, the running parallel common events, the
// call chain of the main interpreter, and the names of the loaded pictures,
// sounds and sprites.
#include "shell/debug_data_overlay.h"

#include <cstdint>
#include <string>

#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/common_event_runner.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "platform/kit_image.h"
#include "platform/surface.h"
#include "presentation/graphic_cache.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"
#include "shell/error_overlay.h"
#include "shell/overlay_colours.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"

namespace {

// Darkens the finished frame and writes the debug lists over it as plain rows of text.
// DrawDebugDataOverlay sets the font and brightness, then passes a y position down the left side:
// DrawParallelRunners and DrawCallChain return the row they reached, and the caller adds the gap
// before the next heading. Sprite names run down a separate column at x 320. DrawPictureIds comes
// last because it darkens the bottom of the screen once more and writes over whatever lists ran
// that far.
const uint32_t kRed = PackColor(255, 120, 120);

// The text goes in as an argument to "%s", so a percent sign in a file or sound name is drawn and
// not read as a format.
void DrawLine(int x, int y, uint32_t colour, const std::string& text) { DrawFormattedText(x, y, colour, "%s", text.c_str()); }

// The scoped state puts the caller's blend back on return, so the text that follows is not drawn
// with this alpha.
void DarkenFrom(int top, int alpha) {
  ScopedDrawState kept;
  SetDrawBlend(1, alpha);
  DrawRectangle(0, top, ScreenPixelWidth, ScreenPixelHeight, PackColor(0, 0, 0), 1);
}

int DrawParallelRunners(int y) {
  DrawLine(0, y, kRed, TranslateText("[実行中並列コモン]"));
  int x = 120;
  for (const Game_CommonEventRunner& runner : GameMap.runners) {
    if (runner.interpreter.empty()) continue;
    DrawFormattedText(x, y, kWhite, "%d(%d),", runner.number, runner.interpreter.front().line);
    x += 60;
    // Tested after each entry: on a screen 640 wide the first row holds eight entries (x 120 to
    // 540), later rows ten, since they start at x 0.
    if (x > ScreenPixelWidth - 50) {
      x = 0;
      y += 12;
    }
  }
  return y;
}

// One piece of the call chain: "<Ev3 ｺﾓﾝ7 12行>".
std::string ChainPiece(const Game_Interpreter& it) {
  const std::string event = it.mapEventId != -1 ? "Ev" : "";
  const std::string eventId = it.mapEventId != -1 ? std::to_string(it.mapEventId) : "";
  const std::string common = it.commonEventId != -1 ? TranslateText(" ｺﾓﾝ") : "";
  const std::string commonId = it.commonEventId != -1 ? std::to_string(it.commonEventId) : "";
  char piece[256];
  std::snprintf(piece, sizeof piece, TranslateText("<%s%s%s%s %d行>"), event.c_str(), eventId.c_str(), common.c_str(),
                commonId.c_str(), it.Child() ? it.line - 1 : it.line);
  return piece;
}

int DrawCallChain(int y) {
  DrawLine(0, y, kRed, TranslateText("[実行中イベント]"));
  const Game_Interpreter* it = &MainInterpreter();
  if (it->commandList == nullptr) return y;
  int x = 120, pieces = 0;
  std::string row;
  for (; it != nullptr; it = it->Child()) {
    row += ChainPiece(*it);
    // The innermost interpreter leaves before the arrow and the count, so a row flushed below
    // always has a piece to follow it. A chain of five draws four pieces at x 120, then the fifth
    // at x 10, 12 pixels lower.
    if (it->Child() == nullptr) break;
    row += " -> ";
    if (++pieces % 4 == 0) {
      DrawLine(x, y, kWhite, row);
      x = 10;
      y += 12;
      row.clear();
    }
  }
  DrawLine(x, y, kWhite, row);
  return y;
}

int DrawLoadedSounds(int y) {
  DrawLine(0, y, kRed, TranslateText("[読込サウンド]"));
  y += 12;
  for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
    for (int row = 0; row < GameSystem.sound.listSizes[kind]; ++row) {
      if (GameSound.HandleOf(kind, row) == 0) continue;
      // Kinds count from 0 but the database's first index from 1: kind 0, row 3 is named by
      // GetString(1, 3, 0).
      DrawLine(0, y, kWhite, SystemDatabase.GetString(kind + 1, row, 0));
      y += 12;
    }
  }
  for (const auto* names : {&GameSound.musicFileHandles, &GameSound.seFileHandles}) {
    for (const auto& [name, handle] : *names) {
      DrawLine(0, y, kWhite, name);
      y += 12;
    }
  }
  return y;
}

void DrawPictureIds() {
  DarkenFrom(300, 120);
  int x = 0, y = 322;
  const auto& pictures = GamePictureList.pictures;
  for (size_t i = 0; i < pictures.size(); ++i) {
    DrawFormattedText(x, y, kWhite, "%d,", pictures[i].id);
    x += 60;
    if (i > 0 && i % 10 == 0) {
      y += 12;
      x = 0;
    }
  }
}

}  // namespace

void DrawDebugDataOverlay() {
  SetErrorFont();
  // Set for the overlay's text and left so: the game frame sets the brightness it draws with.
  SetDrawBrightness(255, 255, 255);
  DarkenFrom(0, 180);
  // A translation must keep the five %d in the order of the arguments.
  DrawFormattedText(0, 0, kWhite,
                    TranslateText("[デバッグデータ]　　[ピクチャ %d(画像数%d)] ｽﾌﾟﾗｲﾄ数 %d / [音声数 %d]/ 現在マップ %d"),
                    static_cast<int>(GamePictureList.pictures.size()), static_cast<int>(CountPictureFiles()),
                    CountLiveImages(), GameSound.CountLoadedSounds(), GameMap.mapId);
  // With one row each, the runners stand at y 22, the chain at 37, the picture heading at 59 and
  // the first file name at 71.
  int y = DrawParallelRunners(22);
  y = DrawCallChain(y + 15);
  y += 22;
  DrawLine(0, y, kRed, TranslateText("[読込ピクチャ]"));
  y += 12;
  for (const PictureFileEntry& entry : PictureFileEntries()) {
    DrawLine(0, y, kWhite, entry.fileName);
    y += 12;
  }
  DrawLoadedSounds(y + 12);
  DrawLine(320, 62, kRed, TranslateText("[読込スプライト]"));
  int spriteY = 76;
  for (const auto& [name, index] : GraphicCache.indexByName) {
    DrawLine(320, spriteY, kWhite, name);
    spriteY += 12;
  }
  DrawPictureIds();
}

// Character sprite fuzz target: a chip sheet's bytes (any size, or no image
// at all) and the character fields a script or a save can set, through
// loading, cell choice and drawing with zoom, shake, bush, shadow, tint and
// layered chips. Any input draws or draws nothing, never a crash or a read
// outside a sheet or the graphic table.
//
// Input: 16 int32 of character and map fields, then the sheet's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "mapworld/character_sprite.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "platform/kit.h"
#include "presentation/graphic_cache.h"

namespace {

constexpr size_t kFields = 16;

void SetUpOnce() {
  static const bool done = [] {
    StartFuzzGame("vesk_fuzz_character_sprite");
    ChipSize = 32;
    ScreenPixelWidth = 640;
    ScreenPixelHeight = 480;
    KitResizeBackScreen(640, 480);
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(24);
    SystemDatabase.ResizeType(9, 4);
    SystemDatabase.SetString(9, 1, 0, "chip.png");  // the sheet is its own shadow
    return true;
  }();
  (void)done;
}

int32_t Field(const uint8_t* data, size_t i) { return FuzzInt(data + 4 * i); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 * kFields) return 0;
  SetUpOnce();
  WriteFuzzFile(BasePath + "chip.png", data + 4 * kFields, size - 4 * kFields);
  ClearGraphicCache();
  const int32_t switches = Field(data, 0);
  GameInfo.bytes[GIB_ChipPatterns] = static_cast<int8_t>(Field(data, 1));
  GameInfo.bytes[GIB_Shadows] = static_cast<int8_t>(switches & 1);
  WindowScale = 1 + ((switches >> 1) & 1);
  GameMap = Game_Map();
  GameMap.mapId = 1;
  GameMap.ResizeLayers(4, 4, (switches & 4) ? 1 : 0);
  GameMap.flagWords.assign(64, (switches & 8) ? 0x40 : 0);  // every tile a bush
  GameMap.zoom = Field(data, 2);
  GameMap.zoomX = GameMap.zoomY = Field(data, 3);
  GameMap.shakeOffsetX = GameMap.shakeOffsetY = Field(data, 4);
  Game_Event e;
  const char* names[4] = {"chip.png", "chipT.png", "chipTX.png", "chip$.png"};
  const std::string name = names[(switches >> 4) & 3];
  if (name != "chip.png") std::filesystem::copy_file(BasePath + "chip.png", BasePath + name,
                                                    std::filesystem::copy_options::overwrite_existing);
  e.SetGraphic(name);
  e.graphicNumber = (switches & 64) ? Field(data, 5) : -1;
  e.direction = static_cast<int16_t>(Field(data, 6));
  e.pattern = static_cast<int16_t>(Field(data, 7));
  e.cellOverride = Field(data, 8);
  e.altitude = Field(data, 9);
  e.opacity = static_cast<int16_t>(Field(data, 10));
  e.tintColor = Field(data, 11);
  e.tintRemaining = Field(data, 12);
  e.pulsePeriod = Field(data, 13);
  e.eightDirectionChip = (switches >> 7) & 1;
  e.contactRange = {1};
  if (switches & 256) e.SetLayeredChip("chip.png", 1 + Field(data, 14) % 5);
  e.x = Field(data, 15) % 40;
  e.y = Field(data, 15) / 40 % 30;
  e.fineX = e.TargetFineX();
  e.fineY = e.TargetFineY();
  GameMap.events.push_back(e);
  GameMap.tileImages[0] = "chip.png";
  Game_CharacterSprite sprite;
  sprite.Construct(SpriteSubject::Event(0));
  SetDrawTarget(KIT_BACK_SCREEN);
  sprite.Draw();
  sprite.Draw();
  GameMap.events.clear();
  sprite.Draw();  // its character gone
  return 0;
}

/*
 * Returns the presentation layer to its starting state in two steps, one on each side of the kit's
 * reset: held images go first, then the layer's globals are set afresh.
 */
#include "presentation/layer_reset.h"

#include "interpreter/variables.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/missing_font_report.h"
#include "presentation/picture_list.h"
#include "presentation/rich_text_draw.h"
#include "presentation/screen_mask.h"
#include "presentation/screen_record_handle.h"
#include "presentation/text_codes.h"

void ReleasePresentationKitObjects() {
  ClearGraphicCache();
  GamePictureList.Reset(true);
}

void ResetPresentationLayer() {
  ResetMissingFontReport();
  TextCodeBytesMoved = 0;
  RecordRichTextDrawsForTests(nullptr);
  GameScreenMask.Reset();
  InitFontTable();
  // The fresh record brings a fresh main interpreter, started as the main one.
  GameScreen = Game_Screen();
  // Made after the assignment above, so the handle is built from the fresh record.
  GameVariables.systemRecord = ScreenRecordHandle(GameScreen);
  Game_PictureList pictures;
  GamePictureList = pictures;
}

// Where a picture's effect state lives: every field saved in its item's
// place whatever the order of the groups in memory, and the fields each
// update reads kept within the cache lines the update is meant to touch.
#include <cstring>

#include "gamedata/save_data_buffer.h"
#include "picture_fixture.h"
#include "presentation/picture_effects.h"

namespace picture_test {
namespace {

std::vector<int32_t> WrittenInts(const Game_Picture& p) {
  SaveDataBuffer& c = SaveDataCursor;
  c.BeginMeasure();
  p.WriteSave();
  c.BeginWrite(c.position);
  p.WriteSave();
  std::vector<int32_t> out;
  // Every int32 at every byte offset: the items are not all 4-byte aligned.
  for (size_t at = 0; at + 4 <= c.buffer.size(); ++at) {
    int32_t v = 0;
    std::memcpy(&v, c.buffer.data() + at, 4);
    out.push_back(v);
  }
  return out;
}

// Where `run` starts among the int32 read at each byte offset, from `from`; -1 if nowhere.
int64_t Find(const std::vector<int32_t>& ints, const std::vector<int32_t>& run, int64_t from) {
  for (int64_t at = from; at + 4 * static_cast<int64_t>(run.size()) <= static_cast<int64_t>(ints.size()) + 3; ++at) {
    bool all = true;
    for (size_t k = 0; k < run.size() && all; ++k) all = ints[static_cast<size_t>(at) + 4 * k] == run[k];
    if (all) return at;
  }
  return -1;
}

TEST_F(PictureTest, EveryEffectFieldIsSavedInItsItemsPlace) {
  Game_Picture p;
  for (int field = 0; field < PICTURE_EFFECT_FIELDS; ++field) p.effect[static_cast<size_t>(field)] = 70000 + field;
  p.nearestNeighbour = 69999;
  // The values of `fields`, with nearestNeighbour's in place of -1.
  auto values = [&](std::initializer_list<int> fields) {
    std::vector<int32_t> out;
    for (int f : fields) out.push_back(f == -1 ? p.nearestNeighbour : p.effect[static_cast<size_t>(f)]);
    return out;
  };
  // The items in the order the section holds them, each by field name.
  const std::vector<std::vector<int32_t>> items = {
      values({PEFFECT_TINT_TARGET, PEFFECT_TINT_START, PEFFECT_TINT_LEFT, PEFFECT_TINT_TOTAL, PEFFECT_OFFSET_X_TARGET,
              PEFFECT_OFFSET_Y_TARGET, PEFFECT_OFFSET_X_START, PEFFECT_OFFSET_Y_START, PEFFECT_OFFSET_LEFT,
              PEFFECT_OFFSET_TOTAL, PEFFECT_ZOOM_X_TARGET, PEFFECT_ZOOM_X_START, PEFFECT_ZOOM_Y_TARGET,
              PEFFECT_ZOOM_Y_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL, PEFFECT_ZOOM_RATE_TARGET,
              PEFFECT_ZOOM_RATE_START}),
      values({PEFFECT_BLINK_COLOUR, PEFFECT_BLINK_PERIOD, PEFFECT_BLINK_PHASE, PEFFECT_BLINK_MODE}),
      values({PEFFECT_PULSE_X, PEFFECT_PULSE_Y, PEFFECT_PULSE_PHASE, PEFFECT_PULSE_HALF, PEFFECT_PULSE_PAUSE}),
      values({PEFFECT_ANIM_FIRST, PEFFECT_ANIM_LAST, PEFFECT_ANIM_COUNTER, PEFFECT_ANIM_FRAMES, PEFFECT_ANIM_MODE,
              PEFFECT_ANIM_CURRENT}),
      values({PEFFECT_SHIFT_X_TARGET, PEFFECT_SHIFT_X_START, PEFFECT_SHIFT_Y_TARGET, PEFFECT_SHIFT_Y_START,
              PEFFECT_SHIFT_TOTAL, PEFFECT_SHIFT_LEFT, PEFFECT_SCALE_X_TARGET, PEFFECT_SCALE_X_START,
              PEFFECT_SCALE_Y_TARGET, PEFFECT_SCALE_Y_START, PEFFECT_SCALE_TOTAL, PEFFECT_SCALE_LEFT,
              PEFFECT_ANGLE_TARGET, PEFFECT_ANGLE_START, PEFFECT_ANGLE_TOTAL, PEFFECT_ANGLE_LEFT, -1,
              PEFFECT_OPACITY_TARGET, PEFFECT_OPACITY_START, PEFFECT_OPACITY_TOTAL, PEFFECT_OPACITY_LEFT}),
  };
  const std::vector<int32_t> ints = WrittenInts(p);
  int64_t at = 0;
  for (size_t n = 0; n < items.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "item " << n);
    at = Find(ints, items[n], at);
    ASSERT_GE(at, 0);
  }
  // The fade, flash and shake are never saved.
  for (int field : {PEFFECT_FADE_COLOUR, PEFFECT_FADE_TOTAL, PEFFECT_FADE_LEFT, PEFFECT_FLASH_COLOUR, PEFFECT_FLASH_TOTAL,
                    PEFFECT_FLASH_LEFT, PEFFECT_SHAKE_X, PEFFECT_SHAKE_Y, PEFFECT_SHAKE_COUNT, PEFFECT_SHAKE_HALF,
                    PEFFECT_SHAKE_PHASE})
    EXPECT_EQ(Find(ints, {p.effect[static_cast<size_t>(field)]}, 0), -1) << "field " << field;
}

// The update's speed over 10,000 pictures rests on how few cache lines each
// touches: a field added in the wrong place would silently cost a line more.
TEST_F(PictureTest, TheFieldsEachUpdateReadsShareTheirCacheLines) {
  const Game_Picture p;
  // Lines counted from the one that holds the transition count: -1 is the line before.
  const auto hotLine = reinterpret_cast<intptr_t>(&p.framesRemaining) & ~intptr_t{63};
  const auto line = [hotLine](const void* field) {
    const intptr_t offset = reinterpret_cast<intptr_t>(field) - hotLine;
    return offset >= 0 ? offset / 64 : -((-offset + 63) / 64);
  };
  // A field in one line, first byte to last.
  const auto spanLine = [&line](const auto& field) {
    const char* first = reinterpret_cast<const char*>(&field);
    const intptr_t at = line(first);
    return line(first + sizeof(field) - 1) == at ? at : -99;
  };
  const auto fx = [&p](int field) -> const int32_t& { return p.effect[static_cast<size_t>(field)]; };
  // Every update: the queue, the flags, the counts; the fade, shake and pulse steps.
  EXPECT_EQ(spanLine(p.delayedNumberRows), 0);
  EXPECT_EQ(spanLine(p.framesRemaining), 0);
  for (const bool* flag : {&p.stringPicture, &p.erasing, &p.erased, &p.effectsIdle})
    EXPECT_EQ(spanLine(*flag), 0);
  EXPECT_EQ(spanLine(p.movieSettingsPending), 0);
  EXPECT_EQ(spanLine(p.movie), 0);
  EXPECT_EQ(spanLine(p.effectsRunning), 0);
  for (int field : {PEFFECT_FADE_LEFT, PEFFECT_SHAKE_COUNT, PEFFECT_SHAKE_HALF, PEFFECT_SHAKE_PHASE, PEFFECT_PULSE_PHASE,
                    PEFFECT_PULSE_HALF, PEFFECT_PULSE_PAUSE})
    EXPECT_EQ(spanLine(fx(field)), 0) << "field " << field;
  // The tint and flash steps: the line before.
  for (int field : {PEFFECT_TINT_LEFT, PEFFECT_FLASH_LEFT}) EXPECT_EQ(spanLine(fx(field)), -1) << "field " << field;
}

}  // namespace
}  // namespace picture_test

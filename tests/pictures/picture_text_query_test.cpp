// The picture query of the string operation on string pictures shown by the
// picture command in a running game: texts with spaces come back whole, from
// the named and the raw command form, and again after a save is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/variable_ids.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;
using script::Command;
using script::SetVariable;

constexpr int32_t V = VARID_NORMAL_BASE;
constexpr int32_t S = VARID_STRING_BASE;
constexpr int32_t kFirstDone = V + 99, kSecondStage = V + 98;
constexpr int32_t kNeutralColour = 100 * 65536 + 100 * 256 + 100;

// The string operation that reads picture `id`'s text into string variable `target`.
json AskPicture(int32_t target, int32_t id) {
  return Command(122, {target, 0x500, 0}, 0, {"<<GET_FILENAME_FROM_PICTURE>>" + std::to_string(id)});
}

json ShowTextNamed(int32_t id, const std::string& text) {
  return json{{"picture", "show"}, {"id", id}, {"kind", "text"}, {"text", text}, {"x", 320}, {"y", 60},
              {"anchor", "centre"}};
}

// The same show as raw arguments: show (0) of kind 2 (a string picture).
json ShowTextRaw(int32_t id, const std::string& text) {
  return Command(150, {0x20, id, 0, 1, 1, 1, 255, 10, 10, 100, 0, 0, kNeutralColour, 0}, 0, {text});
}

TEST(PictureTextQuery, TextsWithSpacesComeBackWholeAlsoAfterALoad) {
  const std::string saved = "Saved at the crystal";
  const std::string other = "  two  spaces, a comma and \\v[1] ";
  // The first script shows, asks, saves, changes the picture and loads; the
  // second runs after the load (the flags come back from the save) and asks again.
  json first = script::AutoStartOnce(
      {
          SetVariable(kFirstDone, 1),  // set before the save, so the load does not start it again
          SetVariable(V + 1, 7),
          ShowTextNamed(20, saved),
          ShowTextRaw(21, other),
          AskPicture(S + 1, 20),
          AskPicture(S + 2, 21),
          SetVariable(kSecondStage, 1),
          Command(220, {0, 1}),  // save into slot 1
          ShowTextNamed(20, "Changed"),  // the load brings the saved text back
          Command(220, {1, 1}),  // load slot 1
      },
      kFirstDone);
  json second = script::AutoStartOnce({AskPicture(S + 4, 20), AskPicture(S + 5, 21)}, V + 97);
  second["condition_variable"] = kSecondStage;
  second["condition_value"] = 1;
  second["commands"].back() = SetVariable(kSecondStage, 2);
  HeadlessGame game(script::Game({first, second}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(6);
  EXPECT_EQ(game.String(S + 1), saved);
  // Text codes in the picture's text are expanded when shown, and again by the query's store.
  EXPECT_EQ(game.String(S + 2), "  two  spaces, a comma and 7 ");
  EXPECT_EQ(game.Number(kSecondStage), 2);
  EXPECT_EQ(game.String(S + 4), saved);
  EXPECT_EQ(game.String(S + 5), "  two  spaces, a comma and 7 ");
}

}  // namespace

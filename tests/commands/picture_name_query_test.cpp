// The string operation's picture query: a picture's file name or a string
// picture's text, "<<NotFound>>" for an ID no picture has.
#include "gamedata/game_paths.h"
#include "interpreter/interpreter_fixture.h"
#include "presentation/picture_list.h"

namespace interp_test {
namespace {

// Puts pictures into the global list by hand and lets a script's string operation look one up by
// its ID. The query is a marker text with the ID appended, held in S + 1, and the answer arrives
// in S + 0. MakePicture makes a string picture whenever its text is not empty.
Game_Picture MakePicture(int32_t id, const std::string& file, const std::string& text) {
  Game_Picture p;
  p.id = id;
  p.fileName = file;
  p.stringPicture = !text.empty();
  p.text.sourceText = text;
  return p;
}

class PictureNameQuery : public InterpreterTest {};

TEST_F(PictureNameQuery, FileNameOrTextOfThePicture) {
  GamePictureList.pictures = {MakePicture(-4, "Pictures/back.png", ""), MakePicture(3, "Pictures/face.png", ""),
                              MakePicture(7, "", "Hello\nthere"), MakePicture(100000, "<SQUARE>", "")};
  // The list was replaced directly, so its index must be rebuilt before pictures are looked up by
  // ID.
  GamePictureList.RebuildIndex();
  struct Case {
    std::string id, answer;
  };
  const Case cases[] = {
      {"3", "Pictures/face.png"}, {"7", "Hello\nthere"},  {"-4", "Pictures/back.png"},
      {"100000", "<SQUARE>"},     {"5", "<<NotFound>>"},  {"100001", "<<NotFound>>"},
      {"-5", "<<NotFound>>"},     {"", "<<NotFound>>"},
  };
  for (const Case& c : cases) {
    const std::string query = "<<GET_FILENAME_FROM_PICTURE>>" + c.id;
    Common(0, {Cmd(CMD_STRING_OPERATION, {S + 0, 0x501, S + 1})});
    Start(0);
    GameVariables.SetString(S + 1, query);
    Frame();
    EXPECT_EQ(Str(0), c.answer) << query;
  }
}

}  // namespace
}  // namespace interp_test

// Loading rows and files given by name: the spare rows, PlayFile, releases,
// unloading, and every message a load can show.
#include "sound/sound_fixture.h"

#include "gamebuild.h"
#include "sound/midi_library.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace sound_test {
namespace {

using Loading = SoundTest;

// Each case causes one load failure and compares the start of the error log with a translated
// heading and the message. What follows up to the next line break is the location, which some
// messages leave empty.
TEST_F(Loading, EachMessageHasItsHeadingAndLocation) {
  BuildTone("tone.wav");
  WriteBytes("song.mid", "MThd");
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string heading, message;
    bool location;
  };
  // The numbers in the row messages are the system database type and the row. The type is one
  // above the sound kind, so music row 2 reads 1-2 and effect row 3 reads 3-3.
  const Case cases[] = {
      {"row file missing", [] { SetRow(SOUND_KIND_BGM, 2, "gone.wav"); GameSound.LoadSystemSound(SOUND_KIND_BGM, 2); },
       "音声ファイル読み込みエラー", Format("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません", 1, 2, "gone.wav"), true},
      {"row file name empty", [] { GameSound.LoadSystemSound(SOUND_KIND_SE, 3); }, "音声ファイル読み込みエラー",
       Format("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。ファイル名を設定してください。", 3, 3), true},
      {"MIDI as background sound",
       [] { SetRow(SOUND_KIND_BGS, 1, "song.mid"); GameSound.LoadSystemSound(SOUND_KIND_BGS, 1); },
       "音声ファイル読み込みエラー  BGSにMIDIが設定されています", "song.mid", true},
      {"MIDI as effect", [] { SetRow(SOUND_KIND_SE, 1, "song.mid"); GameSound.LoadSystemSound(SOUND_KIND_SE, 1); },
       "音声ファイル読み込みエラー　SEにMIDIが設定されています", "song.mid", true},
      {"MIDI row missing at preparation",
       [] {
         SetRow(SOUND_KIND_BGM, 4, "lost.mid");
         GameSound.PrepareSoundLists();
       },
       "MIDI読み込みエラー", Format("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n", 1, 4, "lost.mid"), false},
      {"file name of an image", [] { GameSound.LoadFile(SOUND_KIND_SE, kFirstSpare, "tone.wav.png"); },
       "音声ファイル読み込みエラー　強制終了の可能性があります",
       Format("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります", "Data/tone.wav.png"), true},
      {"file given by name missing", [] { GameSound.LoadFile(SOUND_KIND_BGS, kFirstSpare, "nowhere.ogg"); },
       "音声ファイル読み込みエラー", Format("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n", "Data/nowhere.ogg"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log must start empty for each case, because the check below accepts the expected lines
    // only at the very beginning of the file.
    std::filesystem::remove("Game_ErrorLog.txt");
    c.act();
    const std::string lines = TranslateText(c.heading.c_str()) + std::string("\r\n") + c.message + "\r\n";
    const std::string log = ErrorLog();
    ASSERT_EQ(log.rfind(lines, 0), 0u) << log;
    // When nothing stands between the message and the next line break, the length comes out as 0
    // and the location is empty.
    const std::string location = log.substr(lines.size(), log.find("\r\n", lines.size()) - lines.size());
    EXPECT_EQ(!location.empty(), c.location) << location;
  }
}

// Music and background sound loaded from their rows loop back to the start
// their Ogg file's tags give.
TEST_F(Loading, RowMusicAndBackgroundSoundTakeTheirFilesLoopStart) {
  const std::vector<uint8_t> ogg = gamebuild::BuildFile({{"path", "Data/loop.ogg"},
                                                         {"format", "ogg_vorbis"},
                                                         {"parts", {{{"wave", "sine"}, {"ms", 1000}}}},
                                                         {"loop_start", 12000},
                                                         {"loop_length", 24000}});
  WriteBytes("loop.ogg", std::string(ogg.begin(), ogg.end()));
  for (const int kind : {SOUND_KIND_BGM, SOUND_KIND_BGS}) {
    SCOPED_TRACE(kind);
    SetRow(kind, 1, "loop.ogg");
    GameSound.Play(kind, 1, 0, 0, 0);
    EXPECT_EQ(State(Handle(kind, 1)).loopStartSamples, 12000);
    // Stopped here so that the next kind starts with nothing left playing from this one.
    GameSound.Play(kind, -1, 0, 0, 0);
  }
}

TEST_F(Loading, UndecodableFilesLoadNothingQuietly) {
  // The bytes begin like a WAV file but continue as plain text. The file exists, so the load gets
  // past the check for a missing file and fails only at decoding.
  WriteBytes("noise.wav", "RIFF\x10\x01\x02\x03WAVEfmt not a sound at all");
  SetRow(SOUND_KIND_BGM, 1, "noise.wav");
  EXPECT_FALSE(GameSound.LoadSystemSound(SOUND_KIND_BGM, 1));
  GameSound.LoadFile(SOUND_KIND_SE, kFirstSpare, "noise.wav");
  // A file that failed to decode must not be remembered under its name, or a later play by name
  // would be handed a handle without a sound.
  EXPECT_TRUE(GameSound.seFileHandles.empty());
  EXPECT_FALSE(std::filesystem::exists("Game_ErrorLog.txt"));
  EXPECT_EQ(CountKitSounds(), 0);
}

// The game stays quiet about them, but the player learns once which file
// holds no sound, however often the game asks for it.
TEST_F(Loading, UndecodableFilesAreNamedOnceOnStandardError) {
  WriteBytes("empty.ogg", "");
  WriteBytes("noise.wav", "RIFF\x10\x01\x02\x03WAVEfmt not a sound at all");
  SetRow(SOUND_KIND_BGM, 1, "empty.ogg");
  ::testing::internal::CaptureStderr();
  // Both ways to load are tried twice: by row and by name. The expected text below has one line
  // for each file, in the order of the first request, so the second round must add nothing.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(GameSound.LoadSystemSound(SOUND_KIND_BGM, 1));
    GameSound.LoadFile(SOUND_KIND_SE, kFirstSpare, "noise.wav");
  }
  const std::string tail = " holds no sound that can be played (empty, damaged or of another format)\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk-game: Data/empty.ogg" + tail + "vesk-game: Data/noise.wav" + tail);
}

// Eleven files go through ten spare rows, 10 to 19, so the eleventh wraps round to row 10. Each
// play by name must also clear the name the previous one wrote.
TEST_F(Loading, SpareRowsRotateAndOnlyTheLastKeepsItsName) {
  for (int i = 0; i < 11; ++i) BuildTone("music" + std::to_string(i) + ".wav");
  std::vector<int> rows;
  for (int i = 0; i < 11; ++i) {
    const int row = GameSound.PlayFile(SOUND_KIND_BGM, 0, 0, 100, 100, 0, "music" + std::to_string(i) + ".wav");
    rows.push_back(row);
    GameSound.Play(SOUND_KIND_BGM, row, 0, 0, 0);
    int named = 0;
    // Counts the spare music rows that still have a file name. Database type 1 is music and column
    // 0 holds the name.
    for (int r = kFirstSpare; r < kRows; ++r) named += !SystemDatabase.GetString(1, r, 0).empty();
    EXPECT_EQ(named, 1) << i;
    EXPECT_EQ(SystemDatabase.GetString(1, row, 0), "music" + std::to_string(i) + ".wav");
  }
  const std::vector<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 10};
  EXPECT_EQ(rows, expected);
}

// The text may carry up to three lines here: name, volume and tempo. Numbers found there win over
// the arguments, so 80 and 120 replace 100 and 100, while the loop value 7 still comes from its
// argument. The row then holds them in columns 1 to 3.
TEST_F(Loading, PlayFileReadsValuesFromTheTextAndUpdatesRunningMusic) {
  BuildTone("field.wav");
  const int row = GameSound.PlayFile(SOUND_KIND_BGM, 0, 7, 100, 100, 0, "field.wav\r\n80\n120");
  ASSERT_EQ(row, kFirstSpare);
  EXPECT_EQ(SystemDatabase.GetNumber(1, row, 1), 80);
  EXPECT_EQ(SystemDatabase.GetNumber(1, row, 2), 120);
  EXPECT_EQ(SystemDatabase.GetNumber(1, row, 3), 7);
  EXPECT_EQ(GameSystem.sound.fileSoundVolume, 80);
  GameSound.Play(SOUND_KIND_BGM, row, 0, 0, 0);
  // With a fade of 0 the full volume arrives at the second update, so two are needed before the
  // volume can be compared: 80 percent of the kit's 250 is 200.
  GameSound.Update();
  GameSound.Update();
  const int h = GameSound.music.handle;
  ASSERT_EQ(Volume(h), 200);

  // The same file again, while it plays: new volume and tempo, fading.
  EXPECT_EQ(GameSound.PlayFile(SOUND_KIND_BGM, 4, 0, 100, 100, 0, "field.wav\n40\n50"), SOUND_PLAY_FILE_HANDLED);
  // The running sound is changed in place and not loaded again, so its handle stays. Tempo 50
  // halves the rate at once, while the volume moves with the fade.
  EXPECT_EQ(GameSound.music.handle, h);
  EXPECT_EQ(State(h).frequency, State(h).ownFrequency / 2);
  // The counter starts one above the requested fade, so 4 gives 5. It takes six updates to reach
  // the new volume, 40 percent of 250, which is 100.
  EXPECT_EQ(GameSound.music.fadeCounter, 5);
  for (int i = 0; i < 6; ++i) GameSound.Update();
  EXPECT_EQ(Volume(h), 100);
  EXPECT_EQ(GameScreen.bgmVolume[0], 40);
  EXPECT_EQ(GameScreen.bgmVolume[1], 50);
}

// A text without a usable file name gives -1 and takes no row. In the volume line leading spaces
// are skipped, reading stops at the first character that is no digit, and a negative number is
// stored as it is.
TEST_F(Loading, PlayFileTextCases) {
  BuildTone("a.wav");
  struct Case {
    std::string text;
    int result;
    int volume;
  };
  const Case cases[] = {
      {"", -1, 0},
      {"\nx", -1, 0},
      {"a\n50", -1, 0},          // a first line break at index 1
      {"a.wav\n 60abc", kFirstSpare, 60},
      {"a.wav\n99999999999999", kFirstSpare, INT32_MAX},  // saturates
      {"a.wav\n-20", kFirstSpare, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts the rotation back to its start, so that each accepted text lands in the first spare row
    // whatever the cases before it used.
    GameSystem.sound.listCounters[SOUND_KIND_SE] = 0;
    EXPECT_EQ(GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, c.text), c.result);
    // The volume is looked at only when a row was taken, since -1 is no row to read from.
    if (c.result >= 0) { EXPECT_EQ(SystemDatabase.GetNumber(3, c.result, 1), c.volume); }
  }
}

// The text INITIALIZE is taken as a command and not as a file name. It stops music and background
// sound, releases every loaded sound without waiting for an update, and reports that there is no
// row left for the caller to play.
TEST_F(Loading, InitializeStopsMusicAndResets) {
  ToneRow(SOUND_KIND_BGM, 1);
  ToneRow(SOUND_KIND_BGS, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Play(SOUND_KIND_BGS, 1, 0, 0, 0);
  EXPECT_EQ(GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "INITIALIZE"), SOUND_PLAY_FILE_HANDLED);
  EXPECT_EQ(GameScreen.currentBgm, -1);
  EXPECT_EQ(GameScreen.currentBgs, -1);
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_EQ(GameSound.CountLoadedSounds(), 0);
  // With this flag cleared, the next play prepares the lists again.
  EXPECT_FALSE(GameSound.listsPrepared);
}

// A play by name normally reuses the handle kept under the file's path. A start position, here
// 1000 in a tone of 3000 ms, makes it release that handle and open a new one, so a handle saved
// earlier must not be used afterwards.
TEST_F(Loading, StartPositionLoadsTheFileAfresh) {
  BuildTone("jingle.wav", 3000);
  const int row = GameSound.PlayFile(SOUND_KIND_BGS, 0, 0, 100, 100, 0, "jingle.wav");
  const int first = GameSound.musicFileHandles.at("Data/jingle.wav");
  EXPECT_EQ(Handle(SOUND_KIND_BGS, row), first);
  GameSound.PlayFile(SOUND_KIND_BGS, 0, 0, 100, 100, 1000, "jingle.wav");
  const int second = GameSound.musicFileHandles.at("Data/jingle.wav");
  EXPECT_NE(second, first);
  EXPECT_FALSE(Exists(first));
}

// When the rotation comes back to a spare row whose effect is still sounding, the old handle moves
// to the displaced list. Without that list no stop could reach it once its row belongs to another
// file.
TEST_F(Loading, EffectDisplacedFromItsSpareRowPlaysOnUntilStopped) {
  BuildTone("ping.wav");
  BuildTone("pong.wav");
  // One round through all spare rows, so that the next name takes the first of them again.
  for (int i = 0; i < SOUND_SPARE_ROWS; ++i) {
    const int row = GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "ping.wav");
    GameSound.Play(SOUND_KIND_SE, row, 0, 0, 0);
    GameSound.Update();
  }
  const int ping = Handle(SOUND_KIND_SE, kFirstSpare);
  ASSERT_TRUE(Playing(ping));
  const int row = GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "pong.wav");
  EXPECT_EQ(row, kFirstSpare);
  EXPECT_EQ(GameSound.displacedSeHandles, std::vector<int>{ping});
  EXPECT_TRUE(Playing(ping));
  // Stopping the effects must cover the displaced handles too, and empties their list.
  GameSound.StopSe(0);
  EXPECT_FALSE(Playing(ping));
  EXPECT_TRUE(GameSound.displacedSeHandles.empty());
}

// The file named here was never made, and an ordinary row would log that it is missing. A spare
// row answers true without trying to load, because its sound comes from a play by name.
TEST_F(Loading, SpareRowsLoadOnlyByName) {
  SetRow(SOUND_KIND_SE, kFirstSpare + 2, "whatever.wav");
  EXPECT_TRUE(GameSound.LoadSystemSound(SOUND_KIND_SE, kFirstSpare + 2));
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_FALSE(std::filesystem::exists("Game_ErrorLog.txt"));
}

// Four sounds are loaded: the current music, a queued effect and one idle sound of each of the two
// kinds. Releasing a single row refuses the current music, unloading with false drops just the
// idle ones, and unloading with true drops everything.
TEST_F(Loading, ReleaseKeepsCurrentMusicAndUnloadKeepsWhatPlays) {
  ToneRow(SOUND_KIND_BGM, 1);
  ToneRow(SOUND_KIND_BGM, 2);
  ToneRow(SOUND_KIND_SE, 1);
  ToneRow(SOUND_KIND_SE, 2);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  EXPECT_TRUE(GameSound.LoadSystemSound(SOUND_KIND_BGM, 2));
  GameSound.Play(SOUND_KIND_SE, 1, 30, 0, 0);  // queued, not yet playing
  GameSound.LoadSystemSound(SOUND_KIND_SE, 2);
  EXPECT_FALSE(GameSound.ReleaseSound(SOUND_KIND_BGM, 1));
  EXPECT_EQ(GameSound.CountLoadedSounds(), 4);

  GameSound.UnloadSounds(false);
  EXPECT_NE(Handle(SOUND_KIND_BGM, 1), 0);  // playing
  EXPECT_NE(Handle(SOUND_KIND_SE, 1), 0);   // queued
  EXPECT_EQ(Handle(SOUND_KIND_BGM, 2), 0);
  EXPECT_EQ(Handle(SOUND_KIND_SE, 2), 0);
  EXPECT_TRUE(GameSound.LoadSystemSound(SOUND_KIND_SE, 2));
  EXPECT_TRUE(GameSound.ReleaseSound(SOUND_KIND_SE, 2));
  // Nothing is loaded in the row any more, so the answer is false, the same as for a sound that
  // may not be released.
  EXPECT_FALSE(GameSound.ReleaseSound(SOUND_KIND_SE, 2));

  GameSound.UnloadSounds(true);
  EXPECT_EQ(GameSound.CountLoadedSounds(), 0);
  EXPECT_EQ(CountKitSounds(), 0);
}

// Files played by name: unloading lets go of the idle ones and forgets their
// names, so the next play by name loads the file again; a playing one keeps
// its handle and its name.
TEST_F(Loading, UnloadForgetsTheNamesOfTheFilesItLetGo) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) BuildTone(name);
  ToneRow(SOUND_KIND_SE, 1);
  GameSound.LoadSystemSound(SOUND_KIND_SE, 1);
  const int rowA = GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "a.wav");
  GameSound.Play(SOUND_KIND_SE, rowA, 0, 0, 0);
  GameSound.Update();
  const int playing = Handle(SOUND_KIND_SE, rowA);
  // The idle list mixes a sound loaded from an ordinary row with two loaded by name, as unloading
  // has to let go of both sorts.
  std::vector<int> idle{Handle(SOUND_KIND_SE, 1)};
  for (const char* name : {"b.wav", "c.wav"})
    idle.push_back(Handle(SOUND_KIND_SE, GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, name)));
  ASSERT_TRUE(Playing(playing));

  GameSound.UnloadSounds(false);
  EXPECT_TRUE(Exists(playing));
  for (int h : idle) EXPECT_FALSE(Exists(h)) << h;
  EXPECT_EQ(Handle(SOUND_KIND_SE, GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "a.wav")), playing);
  for (const char* name : {"b.wav", "c.wav"}) {
    const int again = Handle(SOUND_KIND_SE, GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, name));
    EXPECT_TRUE(Exists(again)) << name;
    // A handle from the idle list would mean that the name still led to the released sound, so the
    // new one has to differ from all of them.
    EXPECT_EQ(std::count(idle.begin(), idle.end(), again), 0) << name;
  }
}

// Releasing by handle leaves the current music alone, and also a duplicate, which no row holds.
// For a handle that a row does hold, the sound goes and the row's handle is set back to 0, so the
// row does not point at a deleted sound.
TEST_F(Loading, ReleaseHandleSparesCurrentAndDuplicates) {
  ToneRow(SOUND_KIND_BGM, 1);
  ToneRow(SOUND_KIND_SE, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  const int music = GameSound.music.handle;
  GameSound.ReleaseHandle(SOUND_KIND_BGM, music);
  EXPECT_TRUE(Exists(music));
  GameSound.LoadSystemSound(SOUND_KIND_SE, 1);
  const int own = Handle(SOUND_KIND_SE, 1);
  const int duplicate = DuplicateSound(own, 1);
  GameSound.ReleaseHandle(SOUND_KIND_SE, duplicate);
  EXPECT_TRUE(Exists(duplicate));
  GameSound.ReleaseHandle(SOUND_KIND_SE, own);
  EXPECT_FALSE(Exists(own));
  EXPECT_EQ(Handle(SOUND_KIND_SE, 1), 0);
}

// A sound type shortened after its rows were loaded: the count (shown in the
// debug title) leaves out the rows the type no longer holds.
TEST_F(Loading, TheLoadedCountKeepsToTheRowsOfEachType) {
  ToneRow(SOUND_KIND_BGM, 3);
  ToneRow(SOUND_KIND_BGS, 5);
  ToneRow(SOUND_KIND_SE, 5);
  for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) GameSound.LoadSystemSound(kind, kind == SOUND_KIND_BGM ? 3 : 5);
  EXPECT_EQ(GameSound.CountLoadedSounds(), 3);
  // Five rows are numbered 0 to 4, so row 5 falls just outside, and the effect type with four rows
  // loses it as well. Only music row 3 is left to count, although three sounds were loaded.
  SystemDatabase.ResizeType(SOUND_KIND_BGS + 1, 5);
  SystemDatabase.ResizeType(SOUND_KIND_SE + 1, 4);
  EXPECT_EQ(GameSound.CountLoadedSounds(), 1);
}

// The spare rows start at 10, but an effect type cut to 4 rows ends at row 3. There is no row to
// write the name into, so the request counts as handled and nothing is queued.
TEST_F(Loading, TypeShorterThanItsSpareRowsTakesNoFile) {
  BuildTone("a.wav");
  SystemDatabase.ResizeType(3, 4);
  GameSystem.sound.StoreListSizes();
  EXPECT_EQ(GameSound.PlayFile(SOUND_KIND_SE, 0, 0, 100, 100, 0, "a.wav"), SOUND_PLAY_FILE_HANDLED);
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
}

}  // namespace
}  // namespace sound_test

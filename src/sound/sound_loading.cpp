// Loading sound files named by database rows or given by file name, the MIDI
// rows, and releasing what was loaded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/session_notices.h"
#include "platform/sound/midi_synth.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"
#include "sound/ogg_loop_points.h"
#include "sound/sound_levels.h"

using namespace sound_detail;

namespace {
constexpr char kLoadHeading[] = "音声ファイル読み込みエラー";

bool KindOk(int kind) { return kind >= 0 && kind < SOUND_KIND_COUNT; }

// Music streams from its compressed image and keeps its file's loop area;
// effects are decoded whole and never loop by themselves.
void ApplyLoadSettings(int kind) {
  const bool effect = kind == SOUND_KIND_SE;
  SetCreateSoundDataType(effect ? KIT_SOUND_DECODED : KIT_SOUND_COMPRESSED);
  SetCreateSoundIgnoreLoopArea(effect ? 1 : 0);
}

// Read before the sound takes the image over.
OggLoopTags LoopTagsOf(const std::vector<uint8_t>& image) { return FindOggLoopTags(image.data(), image.size()); }

bool LooksLikeImage(const std::string& name) {
  for (const char* tag : {".png", ".PNG", ".jpg", ".JPG"})
    if (name.find(tag) != std::string::npos) return true;
  return false;
}

// A sound file that is there but holds no sound the kit can decode (empty,
// cut short, another format) stays silent without a report of the game's
// own: the player is told once which file it is.
void SayUndecodableOnce(std::set<std::string>& said, const std::string& path) {
  if (!said.insert(path).second) return;
  SaySessionNotice("vesk-game: %s holds no sound that can be played (empty, damaged or of another format)\n",
                   path.c_str());
}

// The same for a MIDI song the player refused (`result` of its registration).
void SayRefusedMidiOnce(std::set<std::string>& said, const std::string& path, int result) {
  if (result == MIDI_LIBRARY_FAILED) SayUndecodableOnce(said, path);
  if (result != MIDI_LIBRARY_TOO_MANY_TRACKS || !said.insert(path).second) return;
  SaySessionNotice("vesk-game: %s has more than %d tracks, more than the MIDI player plays: it stays silent\n",
                   path.c_str(), MIDI_SYNTH_TRACK_LIMIT);
}

void ReportAtCommand(const char* heading, const std::string& message) {
  ShowErrorOverlay(1, TranslateText(heading), message, ErrorLocation());
}

// Reads a decimal integer as the text's numbers are written: leading white
// space, a sign, digits up to the first other character; 0 without digits.
// Too many digits saturate.
int ReadTextNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
  return SaturateInt32(negative ? -value : value);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}
}  // namespace

// The sound takes the file image over instead of a copy of it, which held
// every file twice at the load's peak. Heap peak of one load by name
// (bench_sound_load), before -> after, MiB: a 10-minute 16-bit stereo WAV
// (110 MiB) as music 220 -> 110, as an effect (220 MiB of decoded frames)
// 439 -> 330; Ogg Vorbis, MP3, Opus music 2x -> 1x the file; a 0.9 MiB MIDI
// song 1.8 -> 0.9 (its image goes to the MIDI library the same way). A packed
// archive entry still peaks at twice its size while the game-file layer reads it.
int Game_Sound::CreateFromImage(int kind, std::vector<uint8_t>&& image) {
  ApplyLoadSettings(kind);
  return CreateSoundFromImage(std::move(image));
}

void Game_Sound::KeepLoopTags(int handle, const OggLoopTags& tags) {
  if (tags.start != 0) loopStartSamples[handle] = tags.start;
  if (tags.length != 0) loopEndSamples[handle] = tags.LoopEnd();
}

void Game_Sound::ForgetHandle(int kind, int row) {
  auto& rows = handleByNumber[kind];
  const auto it = rows.find(row);
  if (it == rows.end()) return;
  baseFrequency.erase(it->second);
  rows.erase(it);
}

void Game_Sound::ForgetFileEntries(const std::set<int>& handles) {
  if (handles.empty()) return;
  for (auto* names : {&musicFileHandles, &seFileHandles})
    std::erase_if(*names, [&handles](const auto& entry) { return handles.count(entry.second) != 0; });
}

// ---- MIDI rows --------------------------------------------------------------------------------

void Game_Sound::PrepareSoundLists() {
  if (midiFlags.empty()) ResizeSoundLists();
  const int rows = std::min<int>(GameSystem.sound.listSizes[SOUND_KIND_BGM], static_cast<int>(midiFlags.size()));
  for (int row = 0; row < rows; ++row) {
    const std::string name = RowFile(SOUND_KIND_BGM, row);
    if (!EndsAsMidi(name)) continue;
    std::vector<uint8_t> image;
    if (!ReadWholeGameFile(BasePath + name, image)) {
      if (!name.empty())
        ShowErrorOverlay(1, TranslateText("MIDI読み込みエラー"),
                         FormatLongReportLine(TranslateText("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n"), 1,
                                              row, name.c_str()),
                         "");
      midiFlags[row] = -1;
      continue;
    }
    if (MidiAvailable == 1)
      SayRefusedMidiOnce(undecodableFilesSaid, BasePath + name,
                         MidiLibrary::AddListFromImage(std::move(image), row + 1));
    midiFlags[row] = 1;
  }
  listsPrepared = true;
}

// ---- rows ---------------------------------------------------------------------------------------

bool Game_Sound::LoadSystemSound(int kind, int row) {
  if (!KindOk(kind)) return false;
  if (row == -1 || !SoundKindAllowed(kind)) return true;
  if (kind == SOUND_KIND_BGM && row >= 0 && row < static_cast<int>(midiFlags.size()) && midiFlags[row] == 1)
    return false;
  if (row >= GameSystem.sound.listSizes[kind]) return true;  // spare rows load by file name
  ApplyLoadSettings(kind);
  if (HandleOf(kind, row) != 0) return true;

  const std::string name = RowFile(kind, row);
  std::vector<uint8_t> image;
  if (!ReadWholeGameFile(BasePath + name, image)) {
    if (name.empty())
      ReportAtCommand(kLoadHeading,
                      FormatReportLine(TranslateText("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。"
                                                     "ファイル名を設定してください。"),
                                       kind + 1, row));
    else
      ReportAtCommand(kLoadHeading, FormatLongReportLine(TranslateText("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません"),
                                                         kind + 1, row, name.c_str()));
    return false;
  }
  if (kind != SOUND_KIND_BGM && HoldsMidi(name)) {
    ReportAtCommand(kind == SOUND_KIND_BGS ? "音声ファイル読み込みエラー  BGSにMIDIが設定されています"
                                           : "音声ファイル読み込みエラー　SEにMIDIが設定されています",
                    name);
    return false;
  }
  const OggLoopTags tags = kind != SOUND_KIND_SE ? LoopTagsOf(image) : OggLoopTags();
  const int handle = CreateFromImage(kind, std::move(image));
  if (handle == -1) {
    SayUndecodableOnce(undecodableFilesSaid, BasePath + name);
    return false;
  }
  handleByNumber[kind][row] = handle;
  baseFrequency[handle] = GetSoundFrequency(handle);
  if (kind != SOUND_KIND_SE) KeepLoopTags(handle, tags);
  return true;
}

// ---- files given by name ---------------------------------------------------------------------------

void Game_Sound::LoadFile(int kind, int row, const std::string& name) {
  if (!KindOk(kind)) return;
  const std::string path = DataFolder + name;
  const bool rowFlagged = row >= 0 && row < static_cast<int>(midiFlags.size());
  if (kind == SOUND_KIND_BGM && rowFlagged) midiFlags[row] = EndsAsMidi(path) ? 1 : 0;
  auto& names = kind == SOUND_KIND_SE ? seFileHandles : musicFileHandles;
  if (names.count(path)) return;
  if (LooksLikeImage(name))
    ReportAtCommand("音声ファイル読み込みエラー　強制終了の可能性があります",
                    FormatLongReportLine(TranslateText("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります"), path.c_str()));
  std::vector<uint8_t> image;
  if (!ReadWholeGameFile(path, image)) {
    ShowErrorOverlay(1, TranslateText(kLoadHeading),
                     FormatLongReportLine(TranslateText("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n"), path.c_str()), "");
    return;
  }
  if (kind == SOUND_KIND_BGM && rowFlagged && midiFlags[row] == 1) {
    SayRefusedMidiOnce(undecodableFilesSaid, path,
                       MidiLibrary::AddListFromImage(std::move(image), row + 1));
    return;
  }
  if (kind == SOUND_KIND_BGM) MidiLibrary::DeleteListItem(row + 1);
  const OggLoopTags tags = kind == SOUND_KIND_BGM ? LoopTagsOf(image) : OggLoopTags();
  const int handle = CreateFromImage(kind, std::move(image));
  if (handle == -1) {
    SayUndecodableOnce(undecodableFilesSaid, path);
    return;
  }
  names[path] = handle;
  baseFrequency[handle] = GetSoundFrequency(handle);
  if (kind == SOUND_KIND_BGM) KeepLoopTags(handle, tags);
}

int Game_Sound::PlayFile(int kind, int fade, int loopValue, int volume, int tempo, int positionMs, std::string text) {
  if (!KindOk(kind)) return SOUND_PLAY_FILE_HANDLED;
  if (text == "INITIALIZE") {
    Play(SOUND_KIND_BGM, -1, 0, 0, -1);
    Play(SOUND_KIND_BGS, -1, 0, 0, -1);
    Reset();
    return SOUND_PLAY_FILE_HANDLED;
  }
  GameSystem.sound.fileSoundVolume = volume;
  const int base = GameSystem.sound.listSizes[kind];
  int& counter = GameSystem.sound.listCounters[kind];
  const int row = base + counter;
  // A sound type shorter than its spare rows has nowhere to put the file.
  if (row < 0) return SOUND_PLAY_FILE_HANDLED;
  if (SystemDatabase.GetRecordCount(kind + 1) <= row) SystemDatabase.ResizeType(kind + 1, row + 1);

  std::erase(text, '\r');
  const size_t firstBreak = text.find('\n');
  if (text.empty() || firstBreak == 0 || firstBreak == 1) return -1;
  const std::vector<std::string> lines = SplitLines(text);
  const std::string& name = lines[0];
  if (lines.size() > 1) volume = ReadTextNumber(lines[1]);
  if (lines.size() > 2) {
    tempo = ReadTextNumber(lines[2]);
    GameSystem.sound.fileSoundVolume = volume;
  }
  if (lines.size() > 3) loopValue = ReadTextNumber(lines[3]);

  const std::string path = DataFolder + name;
  if (positionMs != 0) ReleaseNamedSound(path);
  LoadFile(kind, row, name);
  const auto& names = kind == SOUND_KIND_SE ? seFileHandles : musicFileHandles;
  const auto found = names.find(path);
  const int handle = found == names.end() ? 0 : found->second;

  // The running music or background sound takes the new volume and tempo.
  // MIDI music is known by its file name, as it has no handle.
  const bool running =
      kind == SOUND_KIND_BGM ? (musicIsMidi ? name == *Screen().music.file : handle != 0 && handle == music.handle)
                             : kind == SOUND_KIND_BGS && handle == backgroundSound.handle;
  if (running) {
    RetuneRunningSound(kind, fade, volume, tempo, positionMs);
    return SOUND_PLAY_FILE_HANDLED;
  }
  if (kind == SOUND_KIND_SE) {
    // The effect the spare row held goes on playing; StopSe(0) still reaches it.
    const int previous = HandleOf(SOUND_KIND_SE, row);
    if (previous != 0 && CheckSoundPlaying(previous) == 1 &&
        std::find(displacedSeHandles.begin(), displacedSeHandles.end(), previous) == displacedSeHandles.end())
      displacedSeHandles.push_back(previous);
  }
  if (handle != 0)
    handleByNumber[kind][row] = handle;
  else
    handleByNumber[kind].erase(row);
  const int type = kind + 1;
  SystemDatabase.SetString(type, row, 0, name);
  SystemDatabase.SetNumber(type, row, kFieldVolume, volume);
  SystemDatabase.SetNumber(type, row, kFieldTempo, tempo);
  if (kind != SOUND_KIND_SE) SystemDatabase.SetNumber(type, row, kFieldLoop, loopValue);
  // Only the spare row written last keeps its file name.
  const int previousRow = (counter + SOUND_SPARE_ROWS - 1) % SOUND_SPARE_ROWS + base;
  if (previousRow >= 0 && previousRow != row) SystemDatabase.SetString(type, previousRow, 0, "");
  counter = (counter + 1) % SOUND_SPARE_ROWS;
  return row;
}

// The volume fades to the new one; only music starts again at a position.
void Game_Sound::RetuneRunningSound(int kind, int fade, int volume, int tempo, int positionMs) {
  const SoundScreenChannel s = Screen().Of(kind);
  MusicChannel& ch = ChannelOf(kind);
  ch.fadeCounter = ch.fadeLength = std::max(FadeLength(fade), 1);
  ch.startLevel = ch.prevLevel = ch.level;
  ch.tempo = tempo;
  ch.level = ScalePercent(volume, *s.volumeCorrection);
  if (kind == SOUND_KIND_BGM && musicIsMidi) {
    SetMidiTempo(tempo);
    if (positionMs != 0) {
      MidiLibrary::Stop();
      MidiLibrary::Play(midiListId, positionMs, 0);
    }
  } else {
    if (kind == SOUND_KIND_BGM && positionMs != 0) {
      StopSound(ch.handle);
      SetSoundPosition(ch.handle, positionMs);
      StartSoundPlayback(ch.handle, KIT_PLAY_LOOP, 0);
    }
    SetHandleTempo(ch.handle, BaseFrequencyOf(ch.handle), tempo);
  }
  s.volume[0] = ch.level;
  s.volume[1] = ch.tempo;
}

int Game_Sound::RestoreFileRow(int kind, const std::string& name, const int32_t values[3]) {
  if (kind != SOUND_KIND_BGM && kind != SOUND_KIND_BGS) return -1;
  const int row = GameSystem.sound.listSizes[kind];
  if (row < 0) return -1;
  const int type = kind + 1;
  if (SystemDatabase.GetRecordCount(type) <= row) SystemDatabase.ResizeType(type, row + 1);
  SystemDatabase.SetString(type, row, 0, name);
  for (int item = kFieldVolume; item <= kFieldLoop; ++item) SystemDatabase.SetNumber(type, row, item, values[item - 1]);
  LoadFile(kind, row, name);
  const auto named = musicFileHandles.find(DataFolder + name);
  if (named != musicFileHandles.end()) handleByNumber[kind][row] = named->second;
  // The next file given by name takes the spare row after this one.
  int& counter = GameSystem.sound.listCounters[kind];
  counter = (counter + 1) % SOUND_SPARE_ROWS;
  return row;
}

// ---- releasing ------------------------------------------------------------------------------------

void Game_Sound::ReleaseHandle(int kind, int handle) {
  if (!KindOk(kind) || handle == 0) return;
  if (kind != SOUND_KIND_SE && handle == ChannelOf(kind).handle) return;
  auto& rows = handleByNumber[kind];
  const auto held = std::find_if(rows.begin(), rows.end(), [handle](const auto& e) { return e.second == handle; });
  if (held != rows.end()) {
    rows.erase(held);
    baseFrequency.erase(handle);
    StopSound(handle);
    DeleteSound(handle);
  }
  auto& names = kind == SOUND_KIND_SE ? seFileHandles : musicFileHandles;
  const auto named = std::find_if(names.begin(), names.end(), [handle](const auto& e) { return e.second == handle; });
  if (named != names.end()) names.erase(named);
}

bool Game_Sound::ReleaseSound(int kind, int row) {
  if (!KindOk(kind) || row < 0) return false;
  const int handle = HandleOf(kind, row);
  if (handle == 0 || handle == music.handle || handle == backgroundSound.handle) return false;
  StopSound(handle);
  DeleteSound(handle);
  ForgetHandle(kind, row);
  if (row >= GameSystem.sound.listSizes[kind]) {
    auto& names = kind == SOUND_KIND_SE ? seFileHandles : musicFileHandles;
    const auto named = names.find(DataFolder + RowFile(kind, row));
    if (named != names.end()) {
      StopSound(named->second);
      DeleteSound(named->second);
      names.erase(named);
    }
  }
  return true;
}

void Game_Sound::ReleaseNamedSound(const std::string& loadingPath) {
  for (auto* names : {&musicFileHandles, &seFileHandles}) {
    const auto named = names->find(loadingPath);
    if (named == names->end()) continue;
    DeleteSound(named->second);
    names->erase(named);
  }
}

// The names of the files let go are forgotten in one pass over the name
// lists at the end, not one pass per sound: nothing in between reads them.
//   A headless game that preloads 8,000 sound effects by number, plays 8,000
//   more by file name and unloads the idle ones, all in its first frame (user
//   CPU of the whole run, load 8 to 13 on the 8 cores): 2.55 s -> 0.50 s.
void Game_Sound::UnloadSounds(bool all) {
  std::set<int> released;
  for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
    auto& rows = handleByNumber[kind];
    for (auto it = rows.begin(); it != rows.end();) {
      const int handle = it->second;
      const bool queued =
          kind == SOUND_KIND_SE && std::find(seQueueHandles.begin(), seQueueHandles.end(), handle) != seQueueHandles.end();
      if (!all && (CheckSoundPlaying(handle) != 0 || queued)) {
        ++it;
        continue;
      }
      DeleteSound(handle);
      baseFrequency.erase(handle);
      released.insert(handle);
      it = rows.erase(it);
    }
  }
  ForgetFileEntries(released);
  if (!all) return;
  DeleteAllSounds(0);
  musicFileHandles.clear();
  seFileHandles.clear();
}

// The sound command (play, preload, release, unload) and the speech command,
// whose synthesis was withdrawn: it only reports.
#include <cstdint>
#include <string>

#include "commands/command_registry.h"
#include "gamedata/error_report.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"
#include "sound/game_sound.h"

namespace {

// The operation is the low four bits of argument 1; codes 4 to 15 match no case in the switch and
// the command still returns true.
enum SoundOperation { kPlay = 0, kPreload = 1, kRelease = 2, kUnloadIdle = 3 };
enum NumberSource { kFromBits = 0, kFromValue = 1, kFromFileName = 2 };
constexpr int32_t kNoSound = -2;

// An argument that resolves to 0 counts as 100, so a script cannot pass a plain 0 through here.
int32_t ValueOrHundred(Game_Interpreter& it, int i) {
  const int32_t v = it.ResolvedArg(i);
  return v == 0 ? 100 : v;
}

// The file name with its value codes replaced and display codes back as escape text.
std::string SoundFileName(Game_Interpreter& it) {
  return TokensToEscapeText(ExpandTextCodes(it.StringArg(0), it.mapEventId, it.commonEventId, GameMap.mapId, true));
}

bool ExecSound(Game_Interpreter& it) {
  // Packed from the low end: operation, kind, 16-bit sound number, source. For example 0x520 gives
  // operation 0 (play), kind 2, number 5 and source 0, so the number comes from the bits.
  const int32_t bits = it.Arg(1);
  const int operation = bits & 0xF;
  const int kind = (bits >> 4) & 0xF;
  const int source = (bits >> 24) & 0xF;
  // Stays -1 for a source code that none of the branches below handles.
  int32_t number = source == kFromBits ? (bits >> 8) & 0xFFFF : -1;
  const int32_t position = it.ArgCount() >= 5 ? it.ResolvedArg(4) : 0;

  if (source == kFromValue) {
    number = it.ResolvedArg(3);
    // Number -1 ends a release here, before ReleaseSound; the other operations go on with it.
    if (operation == kRelease && number == -1) return true;
  }
  if (source == kFromFileName) {
    const int32_t extra = kind <= SOUND_KIND_BGS ? it.ResolvedArg(7) : 0;
    // Runs before the operation is looked at, whichever it is. Unless the result says handled, it
    // becomes the sound number for the switch, where kNoSound makes play and preload do nothing.
    const int32_t result = GameSound.PlayFile(kind, it.ResolvedArg(2), extra, ValueOrHundred(it, 5),
                                              ValueOrHundred(it, 6), position, SoundFileName(it));
    if (result == SOUND_PLAY_FILE_HANDLED) return true;
    number = result;
  }
  switch (operation) {
    case kPlay:
      if (number != kNoSound) {
        // Argument 7 is read as the channel only for SE and when the command has at least eight
        // arguments; otherwise the channel is 0.
        const int32_t channel = it.ArgCount() >= 8 && kind == SOUND_KIND_SE ? it.ResolvedArg(7) : 0;
        GameSound.Play(kind, number, it.ResolvedArg(2), position, channel);
      }
      break;
    case kPreload:
      if (number != kNoSound) GameSound.LoadSystemSound(kind, number);
      break;
    case kRelease: GameSound.ReleaseSound(kind, number); break;
    case kUnloadIdle: GameSound.UnloadSounds(false); break;
    default: break;
  }
  return true;
}

bool ExecSynthSpeech(Game_Interpreter&) {
  std::string location;
  FormatErrorLocation(location);
  ShowErrorOverlay(1, TranslateText("【合成音声】＜エラー＞ VESK ZUVuvareVer2.00より、合成音声機能は使用できなくなりました。"),
                   TranslateText("この処理は実行されません。"), location);
  return true;
}

}  // namespace

void RegisterSoundHandlers() {
  RegisterCommandHandler(CMD_SOUND, &ExecSound);
  RegisterCommandHandler(CMD_SYNTH_SPEECH, &ExecSynthSpeech);
}

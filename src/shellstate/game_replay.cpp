/*
 * Keeps recorded input as run-length entries in two parallel vectors, codes and values.
 * RecordFrame counts equal frames in a pending run that reaches the vectors only when the input
 * changes, the run hits its limit or FlushRun stores it, so a flush must come before WriteRecord
 * to keep the last frames. PlayFrame counts the stored runs down in place, which uses the record
 * up as it plays.
 */
#include "shellstate/game_replay.h"

#include "gamedata/data_reports.h"
#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "messages/messages.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"

Game_Replay GameReplay{Game_Replay::AtProgramLoad{}};

namespace {

// Seed checks this close to the start are never compared: the seed may still
// be settling while the title point runs.
constexpr int32_t kFirstCheckedPosition = 10;
constexpr int32_t kRandomQuery = 1;

// The smallest stored entry: a code and its one-byte value.
constexpr int64_t kSmallestEntryBytes = 2;

// WriteRecord and ReadSave both ask this for the width of a value, four bytes or one; if they
// disagreed, every later entry would be misread.
bool HasInt32Value(uint8_t code) { return code >= REPLAY_SEED; }

void ReportSeedMismatch(int32_t stored, uint32_t now) {
  ShowErrorOverlay(0,
                   FormatMessageText(TranslateText("乱数シードが違います 保存=%d 現在=%d"),
                                     {std::to_string(stored), std::to_string(static_cast<int32_t>(now))}),
                   std::string(), std::string());
}

}  // namespace

uint8_t PackReplayInputs(const Game_Input& in) {
  const uint8_t bits[8] = {in.up, in.down, in.left, in.right,
                           in.gameDecideHeld, in.gameCancelHeld, in.gameSubHeld, in.gameExtraHeld};
  uint8_t p = 0;
  // Up and decide held together give 1 + 16 = 17.
  for (int i = 0; i < 8; ++i)
    if (bits[i]) p |= static_cast<uint8_t>(1u << i);
  return p;
}

Game_Replay::Game_Replay() { Start(GameRandom(kRandomQuery)); }

void Game_Replay::Append(uint8_t code, int32_t value) {
  codes.push_back(code);
  values.push_back(value);
}

void Game_Replay::Start(uint32_t seed) {
  // Nothing is cleared here: the pending run goes in first so that its frames stay ahead of the
  // new seed entry.
  FlushRun();
  Append(REPLAY_SEED, static_cast<int32_t>(seed));
}

void Game_Replay::FlushRun() {
  if (runLength != 0) Append(static_cast<uint8_t>(runLength), current);
  runLength = current = 0;
}

void Game_Replay::RecordFrame(const Game_Input& input) {
  const int32_t p = PackReplayInputs(input);
  if (p == current) {
    // 500 equal frames become two entries of 240 and a pending run of 20. The input in force is
    // kept at a cut, so the next equal frame counts from 1.
    if (++runLength == REPLAY_RUN_LIMIT) {
      Append(static_cast<uint8_t>(REPLAY_RUN_LIMIT), current);
      runLength = 0;
    }
    return;
  }
  if (runLength != 0) Append(static_cast<uint8_t>(runLength), current);
  current = p;
  runLength = 1;
}

void Game_Replay::PlayFrame(Game_Input& in) {
  uint8_t bits = 0;
  bool found = false;
  while (playPosition >= 0 && static_cast<size_t>(playPosition) < codes.size()) {
    const size_t i = static_cast<size_t>(playPosition);
    const uint8_t code = codes[i];
    if (code >= 1 && code <= 249) {
      if (values[i] != 0) bits = static_cast<uint8_t>(values[i]);
      // The code doubles as the count of frames left: 3, 2, 1, then 0, which the next call steps
      // over.
      --codes[i];
      found = true;
      break;
    }
    if (code == REPLAY_SEED_CHECK && playPosition >= kFirstCheckedPosition) {
      // This mode reads the seed without drawing a number, so the check does not shift the game's
      // random sequence.
      const uint32_t now = GameRandom(kRandomQuery);
      if (static_cast<uint32_t>(values[i]) != now) ReportSeedMismatch(values[i], now);
    }
    ++playPosition;
  }
  ++framesPlayed;
  // Copied before the overwrite, because a press means held now but not in the state passed in.
  const uint8_t held[4] = {in.gameDecideHeld, in.gameCancelHeld, in.gameSubHeld, in.gameExtraHeld};
  in.up = bits & 1;
  in.down = (bits >> 1) & 1;
  in.left = (bits >> 2) & 1;
  in.right = (bits >> 3) & 1;
  in.gameDecideHeld = (bits >> 4) & 1;
  in.gameCancelHeld = (bits >> 5) & 1;
  in.gameSubHeld = (bits >> 6) & 1;
  in.gameExtraHeld = (bits >> 7) & 1;
  in.gameDecidePressed = in.gameDecideHeld && !held[0];
  in.gameCancelPressed = in.gameCancelHeld && !held[1];
  in.gameSubPressed = in.gameSubHeld && !held[2];
  in.gameExtraPressed = in.gameExtraHeld && !held[3];
  if (!found) {
    ShowErrorOverlay(0, TranslateText("リプレイデータが終了しました"), std::string(), std::string());
    stopRequested = 1;
  }
}

bool Game_Replay::FirstSeed(uint32_t& seed) const {
  if (values.empty()) return false;
  seed = static_cast<uint32_t>(values.front());
  return true;
}

void Game_Replay::WriteSave(SaveDataBuffer& b) const { b.WriteByte(0); }

void Game_Replay::WriteRecord(SaveDataBuffer& b) const {
  b.WriteByte(1);
  b.WriteInt32(static_cast<int32_t>(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i) {
    b.WriteByte(codes[i]);
    if (HasInt32Value(codes[i])) b.WriteInt32(values[i]);
    else b.WriteByte(static_cast<uint8_t>(values[i]));
  }
}

bool Game_Replay::ReadSave(SaveDataBuffer& b) {
  uint8_t present;
  if (!b.ReadByte(present)) return false;
  if (present != 1) return true;
  int32_t n;
  if (!b.ReadInt32(n)) return false;
  // An entry takes at least two bytes, so with 100 bytes left a count of 51 is refused before any
  // memory is reserved for it.
  if (n < 0 || n > b.Remaining() / kSmallestEntryBytes) {
    b.overrun = 1;
    return false;
  }
  // Filled apart from the members, so a read that fails midway leaves the present record and play
  // position unchanged.
  std::vector<uint8_t> readCodes(static_cast<size_t>(n));
  std::vector<int32_t> readValues(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint8_t code;
    if (!b.ReadByte(code)) return false;
    readCodes[static_cast<size_t>(i)] = code;
    if (HasInt32Value(code)) {
      if (!b.ReadInt32(readValues[static_cast<size_t>(i)])) return false;
    } else {
      uint8_t v;
      if (!b.ReadByte(v)) return false;
      readValues[static_cast<size_t>(i)] = v;
    }
  }
  codes = std::move(readCodes);
  values = std::move(readValues);
  playPosition = 0;
  return true;
}

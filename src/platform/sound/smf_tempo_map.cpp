/*
 * Walks the chunks of a MIDI file held in memory, gathers the tempo changes of its tracks into one
 * list, and integrates over that list to convert between ticks and milliseconds. Read must return
 * true before the conversions mean anything, since a failed read can leave fields half filled.
 * ReadTrack appends changes track by track, Read then sorts them, and both conversions walk the
 * sorted list segment by segment from the default tempo.
 */
#include "platform/sound/smf_tempo_map.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr int64_t kDefaultTempo = 500000;  // 120 beats a minute
// Cap for ticks both while parsing and in TickAtMs, so sums of deltas cannot overflow.
constexpr int64_t kMaxTick = int64_t{1} << 40;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
int Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// A variable-length quantity of at most four bytes; false past the end.
bool ReadVarLen(const uint8_t* p, size_t size, size_t* at, uint32_t* out) {
  // Seven bits per byte, high bits first, top bit set on all but the last: 0x81 0x48 gives 1 * 128
  // + 72 = 200. A fourth byte that still has its top bit set is refused.
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (*at >= size) return false;
    const uint8_t b = p[(*at)++];
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *out = value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SmfTempoMap::Read(const uint8_t* data, size_t size) {
  *this = SmfTempoMap{};
  if (!data || size < 14 || std::string_view(reinterpret_cast<const char*>(data), 4) != "MThd") return false;
  const uint32_t headerLength = Be32(data + 4);
  // The size check above guarantees 14 bytes, so size - 8 cannot wrap. A header longer than 6 is
  // accepted and its extra bytes are skipped.
  if (headerLength < 6 || headerLength > size - 8) return false;
  format_ = Be16(data + 8);
  const int declaredTracks = Be16(data + 10);
  division_ = Be16(data + 12);
  if (format_ > 2 || division_ == 0) return false;
  if (division_ & 0x8000) {
    // With the top bit set, the high byte is a negative frame rate and the low byte the ticks per
    // frame: 0xE728 is 25 frames of 40 ticks, or 1000 us a tick. Refusing zeros here keeps
    // UsPerTick from dividing by zero.
    const int fps = -static_cast<int8_t>(division_ >> 8);
    if (fps <= 0 || (division_ & 0xFF) == 0) return false;
  }
  size_t at = 8 + headerLength;
  while (at + 8 <= size && tracks_ < declaredTracks) {
    const uint32_t length = Be32(data + at + 4);
    if (length > size - at - 8) return false;
    const bool isTrack = std::string_view(reinterpret_cast<const char*>(data + at), 4) == "MTrk";
    if (isTrack) {
      if (!ReadTrack(data + at + 8, length)) return false;
      ++tracks_;
    }
    // Chunks of other kinds are stepped over and do not count towards the declared tracks.
    at += 8 + length;
  }
  if (tracks_ == 0) return false;
  std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.tick < b.tick; });
  return true;
}

bool SmfTempoMap::ReadTrack(const uint8_t* p, size_t size) {
  size_t at = 0;
  int64_t tick = 0;
  uint8_t running = 0;
  while (at < size) {
    uint32_t delta = 0;
    if (!ReadVarLen(p, size, &at, &delta)) return false;
    tick = std::min(tick + delta, kMaxTick);
    if (at >= size) return false;
    uint8_t status = p[at];
    // A byte below 0x80 is already data, so `at` stays on it and the last channel status applies
    // again.
    if (status & 0x80) ++at;
    else if (running) status = running;
    else return false;

    if (status == 0xFF) {
      if (at >= size) return false;
      const uint8_t type = p[at++];
      uint32_t length = 0;
      if (!ReadVarLen(p, size, &at, &length) || length > size - at) return false;
      if (type == 0x51 && length == 3) {
        const int64_t us = (int64_t{p[at]} << 16) | (p[at + 1] << 8) | p[at + 2];
        // A zero tempo is dropped, as TickAtMs divides by the time per tick. The bytes 07 A1 20
        // give 500000.
        if (us > 0) changes_.push_back({tick, us});
      }
      at += length;
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!ReadVarLen(p, size, &at, &length) || length > size - at) return false;
      at += length;
      continue;
    }
    if (status >= 0xF0) return false;  // system messages do not belong in a file
    running = status;
    // Statuses 0xC0 to 0xDF carry one data byte, the other channel messages two.
    const size_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
    if (dataBytes > size - at) return false;
    at += dataBytes;
  }
  // The song is as long as its longest track.
  lengthTicks_ = std::max(lengthTicks_, tick);
  return true;
}

double SmfTempoMap::UsPerTick(int64_t usPerQuarter) const {
  if (division_ & 0x8000) {
    const int fps = -static_cast<int8_t>(division_ >> 8);
    return 1e6 / (static_cast<double>(fps) * (division_ & 0xFF));
  }
  return static_cast<double>(usPerQuarter) / division_;
}

int64_t SmfTempoMap::FirstTempo() const {
  return !changes_.empty() && changes_.front().tick == 0 ? changes_.front().usPerQuarter : kDefaultTempo;
}

// At division 480, with a change to 250000 at tick 480, tick 960 is 500000 + 250000 us, so 750 ms.
// The result is cut to whole milliseconds.
int64_t SmfTempoMap::MsAtTick(int64_t tick) const {
  if (division_ == 0) return 0;
  double us = 0;
  int64_t at = 0, tempo = kDefaultTempo;
  for (const Change& c : changes_) {
    if (c.tick >= tick) break;
    us += static_cast<double>(c.tick - at) * UsPerTick(tempo);
    at = c.tick;
    tempo = c.usPerQuarter;
  }
  us += static_cast<double>(std::max<int64_t>(tick - at, 0)) * UsPerTick(tempo);
  return static_cast<int64_t>(us / 1000.0);
}

int64_t SmfTempoMap::TickAtMs(int64_t ms) const {
  if (division_ == 0 || ms <= 0) return 0;
  const double target = static_cast<double>(ms) * 1000.0;
  double us = 0;
  int64_t at = 0, tempo = kDefaultTempo;
  for (const Change& c : changes_) {
    const double next = us + static_cast<double>(c.tick - at) * UsPerTick(tempo);
    // The change lies at or after the target, so the tempo before it still holds for the rest.
    if (next >= target) break;
    us = next;
    at = c.tick;
    tempo = c.usPerQuarter;
  }
  const double ticks = (target - us) / UsPerTick(tempo);
  // The small margin keeps a tick that is exact in decimal from rounding down.
  return std::min<int64_t>(at + static_cast<int64_t>(std::floor(ticks + 1e-6)), kMaxTick);
}

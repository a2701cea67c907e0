// A Standard MIDI File's timing: its division, its tempo changes and its
// length, enough to turn ticks into milliseconds and back. Reading it also
// checks the file's structure, so a file that passes can go to the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SmfTempoMap {
 public:
  // False for a malformed file (every length is checked against the bytes left).
  bool Read(const uint8_t* data, size_t size);

  int64_t MsAtTick(int64_t tick) const;
  int64_t TickAtMs(int64_t ms) const;
  int64_t LengthTicks() const { return lengthTicks_; }
  int64_t LengthMs() const { return MsAtTick(lengthTicks_); }
  int Format() const { return format_; }
  int Tracks() const { return tracks_; }
  int Division() const { return division_; }
  // Microseconds per quarter note at the start (500000 without a tempo event).
  int64_t FirstTempo() const;

 private:
  struct Change {
    int64_t tick;
    int64_t usPerQuarter;
  };
  bool ReadTrack(const uint8_t* p, size_t size);
  // Microseconds per tick for a tempo (SMPTE divisions ignore tempos).
  double UsPerTick(int64_t usPerQuarter) const;

  int format_ = 0;
  int tracks_ = 0;
  int division_ = 0;
  int64_t lengthTicks_ = 0;
  std::vector<Change> changes_;  // sorted by tick, the later one of a tick last
};

// The program never calls these: tests use them to read back what the game set and drive the headless clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_core.h"

// The title last set.
const std::string& KitWindowTitle();

bool KitWindowed();  // the mode last set with ChangeWindowMode

// The rectangle the cursor is confined to; false while it is free.
bool GetKitCursorClip(KitRect* out);

// The software renderer never loses its device: this runs the routine
// SetGraphicsRestoreCallback registered as a restore would.
void RunGraphicsRestoreCallback();

// The headless virtual clock (see VirtualClockMicroseconds): moved by hand,
// as simulated work would move it, and the step each microsecond read takes.
void AdvanceVirtualClock(int64_t microseconds);   // also the cost of simulated work
void SetVirtualClockReadStep(int64_t microseconds);
// Records the argument of every WaitMs call while on (off by default).
void RecordKitWaits(bool on);
const std::vector<int>& KitRecordedWaits();

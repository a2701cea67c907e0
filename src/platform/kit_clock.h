// The wall clock the game's calendar reads, and the headless display's size.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00 UTC. With VESK_CLOCK=SECONDS (whole seconds
// since then, may be negative) the clock starts there and moves with the kit's
// tick clock (the virtual clock in headless runs), so a run reads the same
// date and time every time; an unreadable value is ignored.
int64_t GetWallClockSeconds();

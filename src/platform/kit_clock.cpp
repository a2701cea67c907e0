#include "platform/kit_clock.h"
#include "platform/kit_clock_for_tests.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/kit_core.h"
#include "platform/kit_state.h"

using kit::S;

namespace {

// The fixed start, read once per kit state so a test can change it between
// resets.
bool FixedStart(int64_t* out) {
  kit::State& s = S();
  if (!s.wallClockChosen) {
    s.wallClockChosen = true;
    const char* text = std::getenv("VESK_CLOCK");
    if (text && *text) {
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(text, &end, 10);
      if (errno == 0 && end && *end == '\0') {
        s.wallClockFixed = true;
        s.wallClockStart = v;
      }
    }
  }
  *out = s.wallClockStart;
  return s.wallClockFixed;
}

}  // namespace

int64_t GetWallClockSeconds() {
  int64_t start = 0;
  if (!FixedStart(&start)) return static_cast<int64_t>(std::time(nullptr));
  // Read without advancing the virtual clock: the calendar is not a wait.
  const int64_t elapsedMs = kit::Headless() ? S().virtualUs / 1000 : GetTickMs();
  return start + elapsedMs / 1000;
}

void SetVirtualDisplaySize(int width, int height) {
  S().virtualDisplay = KitRect{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
}

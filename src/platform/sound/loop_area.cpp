/*
 * Turns a stream's loop comments into a start and an end frame, with oversized numbers held at the
 * 64-bit limit.
 */
#include "platform/sound/loop_area.h"

#include <cstring>
#include <limits>
#include <optional>

namespace {

// The leading decimal digits after an optional sign; none gives 0. Values past
// the 64-bit range saturate.
int64_t ParseSaturated(const char* p) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // Tested before multiplying, so the product cannot overflow; once at the limit, the value
    // stays there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

bool ReadLoopAreaComments(const std::vector<std::string>& comments, int64_t total, LoopArea* out) {
  std::optional<int64_t> start, length;
  for (const std::string& c : comments) {
    // Names must match exactly, capitals included, and a repeated comment replaces the earlier
    // one.
    if (c.compare(0, 10, "LOOPSTART=") == 0) start = ParseSaturated(c.c_str() + 10);
    else if (c.compare(0, 11, "LOOPLENGTH=") == 0) length = ParseSaturated(c.c_str() + 11);
  }
  const bool hasLength = length && *length > 0;
  // A negative start counts as missing: a length of 500 alone gives 0..500.
  if (!start || *start < 0) {
    if (!hasLength) return false;
    *out = LoopArea{0, *length};
    return true;
  }
  if (!hasLength) {
    *out = LoopArea{*start, total};
  } else {
    // Start 1000 with length 500 ends at 1500.
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    *out = LoopArea{*start, *length > kMax - *start ? kMax : *start + *length};
  }
  return true;
}

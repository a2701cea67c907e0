// For tests that run a command under an address-space limit (setrlimit
// RLIMIT_AS in the child of a death test): what the process holds now, and
// whether the address sanitizer is in, whose shadow memory makes such limits
// meaningless.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// The address space the process holds now, in bytes.
inline int64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0;
  statm >> pages;
  return pages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace test_support

#include "platform/kit_error.h"

#include <utility>

namespace {
// Per thread: a loader thread's failure never shows up in the main thread's report.
thread_local std::string t_kitLastError;
}  // namespace

const std::string& KitLastError() { return t_kitLastError; }

void SetKitLastError(std::string reason) { t_kitLastError = std::move(reason); }

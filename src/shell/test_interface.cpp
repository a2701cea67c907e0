#include "shell/test_interface.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kit.h"

namespace {
std::string g_screenshotPath;

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}
}  // namespace

bool ApplyTestInterface(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (const char* v = Env("VESK_HEADLESS"))
    SelectKitBackend(std::strcmp(v, "1") == 0 ? KitBackend::Headless : KitBackend::Sdl);

  if (const char* v = Env("VESK_FRAMES")) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v, &end, 10);
    if (*end != '\0' || errno != 0 || n < 0)
      return fail(std::string("VESK_FRAMES: \"") + v + "\" is not a number of frames (0 or more)");
    SetKitFrameLimit(n);
  }
  if (const char* v = Env("VESK_MSGBOX")) {
    if (!SetKitMessageBoxAnswer(v))
      return fail(std::string("VESK_MSGBOX: \"") + v + "\" is none of ok, cancel, yes, no");
  }
  if (const char* v = Env("VESK_INPUT")) {
    std::string why;
    if (!LoadKitInputScriptFile(v, &why)) return fail("VESK_INPUT: " + why);
  }
  if (const char* v = Env("VESK_SCREENSHOT")) {
    g_screenshotPath = v;
    KeepPresentedFrame(true);
  }
  return true;
}

bool WriteRequestedScreenshot(std::string* error) {
  if (g_screenshotPath.empty()) return true;
  const KitSurface& frame = KitPresentedFrame().Empty() ? KitBackScreen() : KitPresentedFrame();
  if (frame.Empty()) {
    if (error) *error = "VESK_SCREENSHOT: no frame was shown, nothing to write to " + g_screenshotPath;
    return false;
  }
  std::string why;
  if (!WriteSurfacePng(frame, g_screenshotPath, 6, &why)) {
    if (error) *error = "VESK_SCREENSHOT: " + why;
    return false;
  }
  return true;
}

void ResetTestInterface() { g_screenshotPath.clear(); }

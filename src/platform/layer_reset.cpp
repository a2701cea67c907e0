/*
 * Runs the platform modules' own resets one after another, starting with the kit, and hands null
 * or 0 to the setters that tests use, so that nothing they put in place lasts.
 */
#include "platform/layer_reset.h"

#include "platform/atomic_file.h"
#include "platform/font/font_kit.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/net/zip_reader.h"
#include "platform/process_relaunch.h"
#include "platform/render/blend_for_tests.h"
#include "platform/session_notices.h"
#include "platform/stop_signals.h"

void ResetPlatformLayer() {
  ResetKit();
  font::ResetFontKit();
  ResetAtomicWriteFaults();
  ResetZipUnpackFaults();
  ResetKitDrawing();
  // Set by tests only.
  SetRelaunchExecForTests(nullptr);
  SetRelaunchArrivalHookForTests(nullptr);
  SetCopyPastCachesBytes(0);
  ResetStopSignals();
  ResetSessionNotices();
}

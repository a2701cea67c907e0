// The environment variables through which people and tests run vesk-game
// unattended: VESK_HEADLESS, VESK_FRAMES, VESK_SCREENSHOT, VESK_INPUT, VESK_MSGBOX.
#pragma once

#include <string>

// Reads the variables and sets the kit up by them. False with a message for a
// value that cannot be used (the run must not start).
bool ApplyTestInterface(std::string* error);
// Writes the last presented frame to the VESK_SCREENSHOT file, when one was
// asked for. False with a message when it cannot be written.
bool WriteRequestedScreenshot(std::string* error);
// Forgets the variables read before (tests).
void ResetTestInterface();

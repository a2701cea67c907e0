// The environment variables through which people and tests run vesk-game
// unattended: VESK_HEADLESS, VESK_FRAMES, VESK_SCREENSHOT, VESK_INPUT, VESK_MSGBOX,
// VESK_VARDUMP, VESK_VARDUMP_FRAMES, VESK_REPLAY_RECORD, VESK_REPLAY_PLAY, VESK_AUDIO_WAV (also read as VESK_AUDIO_CAPTURE).
#pragma once

#include <cstdint>
#include <string>

class Game_Variables;

// Set by a restart for the process it starts (the runtime's own, not for people).
constexpr char RESTARTED_RUN_VARIABLE[] = "VESK_RESTARTED_RUN";

// The files these variables (and VESK_SOUNDFONT) name are the player's: a
// relative name is taken from `startFolder`, the folder the program was
// started in, and set absolute in the environment before the program moves
// into a game folder named on its command line (a restarted process, which
// starts in the game folder, inherits the absolute names).
void AnchorTestInterfacePaths(const std::string& startFolder);

// Reads the variables and sets the kit up by them. False with a message for a
// value that cannot be used (the run must not start).
bool ApplyTestInterface(std::string* error);
// Writes the last presented frame to the VESK_SCREENSHOT file, when one was
// asked for. False with a message when it cannot be written.
bool WriteRequestedScreenshot(std::string* error);
// Writes the variables of the live store to the VESK_VARDUMP file, when one
// was asked for. False with a message when it cannot be written, or when a
// frame's dump could not be written earlier in the run.
bool WriteRequestedVariableDump(std::string* error);
// At the end of a frame (counted from 1 since the process started): writes the
// dump to "<VESK_VARDUMP path>.<frame>" when VESK_VARDUMP_FRAMES names the frame.
// A failure is reported on standard error at once and again at the run's end.
void WriteRequestedFrameDump(int64_t frame);
// Writes the run's input record to the VESK_REPLAY_RECORD file, when one was
// asked for. False with a message when it cannot be written.
bool WriteRequestedReplayRecord(std::string* error);
// Starts playing the VESK_REPLAY_PLAY record, once per run: true when it now
// plays (the game returns to the title to start it).
bool StartRequestedReplay();
// A run that plays a VESK_REPLAY_PLAY record ends when the record has played out.
bool RequestedReplayEndsRun();
// The dump's text: every normal variable (ID 2,000,000 + i) that is not 0 and
// every string variable (ID 3,000,000 + i) that is not empty, one "ID=value"
// a line in ID order; a backslash, CR and LF in strings are written as the
// two characters \\, \r and \n.
std::string FormatVariableDump(const Game_Variables& store);
// Forgets the variables read before (tests).
void ResetTestInterface();

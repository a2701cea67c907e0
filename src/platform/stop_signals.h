// Signals that stop the program from outside. SIGTERM, SIGINT and SIGHUP ask
// the run to end as closing the window does (PumpWindowMessages reports the
// quit), so that a run stopped by `timeout`, Ctrl+C or a closed terminal still
// writes its pending saves and finishes its outputs. A second one, of any of
// the three, ends the process at once. SIGXFSZ is ignored: a write past the file-size limit then
// fails with EFBIG and its writer reports it, instead of the process dying in
// the middle of a save. SIGPIPE is ignored as well: a reader of standard
// error that goes away (`vesk-game 2>&1 | head`) loses the messages that
// follow, and the game goes on.
#pragma once

// Installs the handlers; a stop signal the process was started with ignored
// (nohup, a background job) stays ignored. Stop signals held back by the run
// this process replaced (a restart) are let through then and arrive.
void InstallStopSignals();
// True once a stop signal arrived.
bool StopSignalReceived();
// Holds the stop signals back: one sent from now on stays pending, also
// across an exec into the program started in this process's place, until
// they are let through again.
void HoldStopSignals();
void LetStopSignalsThrough();
// As at program load (tests): the handlers taken out, nothing held, no stop noted.
void ResetStopSignals();

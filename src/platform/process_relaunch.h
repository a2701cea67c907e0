// Starting this program again in place of the running process, with the
// arguments it was started with: the process id, the terminal and whatever
// launched it stay, so a launcher that waits for the game keeps following it
// and the new run's exit code is the one it sees.
#pragma once

#include <string>
#include <vector>

// The arguments the process was started with, the program name first (main
// keeps them before anything else runs).
void RememberProgramArguments(int argc, const char* const* argv);

// Replaces this process by `executable` run with `arguments` in `folder`.
// Every descriptor above standard error is closed on the way, so the new run
// inherits no files, sockets or devices of this one. Returns only when the
// start failed, with the reason in *why.
void ExecInPlace(const std::string& executable, const std::vector<std::string>& arguments, const std::string& folder,
                 std::string* why);

// The last step of a relaunch: this program again (/proc/self/exe) with the
// arguments RememberProgramArguments kept, in `folder`. When the start fails the reason goes to
// standard error and the process ends with exit code 1. Tests only: replace
// the step (the replacement may return); null and the program reset put the
// real one back.
using RelaunchExec = void (*)(const std::vector<std::string>& arguments, const std::string& folder);
void SetRelaunchExecForTests(RelaunchExec exec);
void RelaunchThisProgram(const std::string& folder);

// Tests: runs first when a restart reaches the program's top, before anything
// of the relaunch, so that a test can deliver a stop signal or close the
// window there, as if it had come in the restart's own frame. Null: nothing.
using RelaunchArrivalHook = void (*)();
void SetRelaunchArrivalHookForTests(RelaunchArrivalHook hook);
void RunRelaunchArrivalHook();

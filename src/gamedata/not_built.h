// The one way a subsystem that is not built yet says that a game reached it:
// a note on standard error, once per subsystem and run, naming the first
// operation reached. The stand-in then does the least its caller needs.
#pragma once

#include <string>

void NoteNotBuilt(const char* subsystem, const char* operation);

// The subsystems noted so far, in order (tests).
const std::string& NotBuiltNotes();
// Forgets the notes (tests; a fresh process starts so).
void ResetNotBuiltNotes();

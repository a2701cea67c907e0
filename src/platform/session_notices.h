// Notices on standard error about the player's setup and the game's files
// (a game folder that cannot be written, no audio device, a sound that cannot
// be played...). Each is said once in a player's session, and a game that
// restarts itself starts a new process of that session: the restart hands on
// which notices were said, and the new process does not say them again.
// Saying a notice once within one process stays its caller's business.
#pragma once

#include <string>

// The runtime's own variable, set for the process a restart starts: the
// notices said before, one short hash of each notice's text.
constexpr char SESSION_NOTICES_VARIABLE[] = "VESK_NOTICES_SAID";

// Writes the notice (a printf format and its values) to standard error,
// unless a process before this one in the session said the same text.
void SaySessionNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Records a notice given some other way (a box, say) as said in the session:
// false when a process before this one gave it already.
bool NewInSession(const std::string& text);

// At the start of a process: takes the notices said before out of the
// environment (a process this one starts does not inherit them).
void TakeOverSessionNotices();
// Just before a restart: puts every notice said in the session so far into
// the environment the new process inherits.
void HandOnSessionNotices();

// Forgets every notice said (program load).
void ResetSessionNotices();

/*
 * Notes each subsystem name once: a set screens out repeats, and a string keeps the names in
 * first-reached order.
 */
#include "gamedata/not_built.h"

#include <cstdio>
#include <set>

namespace {
std::set<std::string> g_noted;
std::string g_notes;
}  // namespace

void NoteNotBuilt(const char* subsystem, const char* operation) {
  // insert yields false for a name already held.
  if (!g_noted.insert(subsystem).second) return;
  g_notes += subsystem;
  g_notes += '\n';
  std::fprintf(stderr, "note: not built yet: %s (first reached by %s); the game goes on without it\n", subsystem,
               operation);
}

const std::string& NotBuiltNotes() { return g_notes; }

void ResetNotBuiltNotes() {
  g_noted.clear();
  g_notes.clear();
}

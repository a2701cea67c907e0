// Stand-in until the MIDI binding is built: the library is always missing.
#include "sound/midi_library.h"

namespace MidiLibrary {
namespace {
bool g_loaded = false;
}

// No MIDI synthesiser is part of this build yet: the library is always missing.
int Load() {
  g_loaded = false;
  return 1;
}

int OpenDevice(int) { return g_loaded ? 0 : -1; }
void Stop() {}
void ClearList() {}
bool IsLoaded() { return g_loaded; }
}  // namespace MidiLibrary

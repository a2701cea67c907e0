// The binding to the outside MIDI library.
#pragma once

// The outside MIDI library. Every call does nothing while the library is missing.
namespace MidiLibrary {
int Load();                 // 0 loaded, not 0 missing
int OpenDevice(int device); // -1 the default device, -1100 the alternative one
void Stop();
void ClearList();
bool IsLoaded();
}  // namespace MidiLibrary

// Stand-in until string input is built: the kit never opens an entry, so
// every handle names none (cancelled, empty text, nothing to close).
#include "platform/kit_text_entry.h"

int TextEntryState(int32_t) { return 2; }
std::string TextEntryString(int32_t) { return {}; }
void DeleteTextEntry(int32_t) {}

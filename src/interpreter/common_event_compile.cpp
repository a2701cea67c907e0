// Stand-in until the compilation is built: commands run in their stored form,
// which every handler reads.
#include "interpreter/common_event_compile.h"

#include "gamedata/not_built.h"

void CompileCommonEvents() { NoteNotBuilt("common-event compilation", "CompileCommonEvents"); }

// The handlers of the codes the common-event compilation writes, and the
// compiled form of the number condition.
#pragma once

class Game_Interpreter;

// Runs a number condition through its compiled cells and jumps when it
// carries a whole compiled form (2 to 4 comparisons); false otherwise, and
// the condition runs uncompiled.
bool RunCompiledCondition(Game_Interpreter& it);

// Only the database cell command (250) and its two compiled codes, which
// neither write files nor change rows by themselves (database_commands.cpp;
// RegisterDatabaseHandlers registers them too).
void RegisterDatabaseCellHandlers();

// The event-command handlers, one family a file, and the one place that
// registers them all with the interpreter's command table.
#pragma once

// Registers every built handler (start-up, and tests after a fresh table).
void RegisterAllCommandHandlers();

// The families, in the order of the command table.
void RegisterControlFlowHandlers();    // loops, branches, waits, calls, labels, exits (control_flow.cpp)
void RegisterConditionHandlers();      // conditions and debug texts (condition_commands.cpp)
void RegisterSetVariableHandlers();    // set-variable and variable-plus (set_variable.cpp)
void RegisterScreenHandlers();         // screen colour and transitions (screen_commands.cpp)
void RegisterTransferHandlers();       // the transfer command (transfer_commands.cpp)
void RegisterInputHandlers();          // key input, simulated input, input enable (input_commands.cpp)
void RegisterSaveDataHandlers();       // save, load, variables inside save files (save_commands.cpp)
void RegisterSoundHandlers();          // sound and speech (sound_commands.cpp)
void RegisterStringOperationHandlers(); // the string operation (string_operation.cpp, string_queries.cpp)
void RegisterMessageHandlers();        // messages and choices (message_commands.cpp)
void RegisterDatabaseHandlers();       // database cells, CSV files, row edits (database_commands.cpp)
void RegisterMapHandlers();          // tiles, tilesets, shake, scroll, moving during events (map_commands.cpp)
void RegisterCompiledHandlers();       // the codes the common-event compilation writes (compiled_commands.cpp)
void RegisterDownloadHandlers();       // the download command (download_commands.cpp)
void RegisterPartyHandlers();          // the change-party command (party_commands.cpp)
void RegisterEffectHandlers();         // picture, character, screen and mask effects (effect_commands.cpp)
void RegisterFileHandlers();           // file operations, restart, extended operations (file_commands.cpp)
void RegisterPictureHandlers();        // shows, moves, erases over picture ID ranges (picture_commands.cpp)

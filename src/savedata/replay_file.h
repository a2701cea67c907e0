// A run's input record as a file of its own: a save of the running game whose
// replay section holds the record, written when a recorded run ends and
// played from the title by a later run.
#pragma once

#include <string>

// Writes the live game with the live record (its pending run stored) to `path`.
bool WriteReplayRecordFile(const std::string& path, std::string* error);
// Reads the record of a save file at `path` (any place) and starts playing it
// from the title, as the load command's replay mode does.
bool PlayReplayRecordFile(const std::string& path, std::string* error);

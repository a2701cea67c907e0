// Writes the archive key file, and the `keyfile` command of vesk-gamebuild.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 128-byte key file for a key text (at most 63 bytes) and an extension
// index (0-7 into the key-file extension list, or -1 for none). The seed
// decides the scrambling and the filler, so equal seeds give equal files.
bool BuildArchiveKeyFileBytes(const std::string& keyText, int extensionIndex, uint32_t seed,
                              std::vector<uint8_t>* bytes, std::string* error);

// vesk-gamebuild keyfile OUT [options]: argv[0] is "keyfile". Returns the exit code.
int RunKeyfileCommand(int argc, char** argv);

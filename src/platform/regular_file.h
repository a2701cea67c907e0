// Game files are opened only when they are regular files. Opening a FIFO
// blocks until a writer appears and a device may never end, so a data file,
// an archive, a key file or "Game.ini" that is one would hang the program:
// such a file reads as missing instead.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Opens `path` with `flags` (O_RDONLY, or write flags with O_CREAT and `mode`)
// without ever waiting: the open itself does not block, and a path that is not
// a regular file (a FIFO, a device, a socket, a folder) is closed again at
// once. The descriptor returned blocks as usual (unless `flags` asked for
// O_NONBLOCK) and is closed on exec; -1 when the file cannot be opened or is
// no regular file.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0666);

// Reads a regular file from its start, at most `maxBytes` bytes, into `bytes`
// (replacing what it held). False, with `bytes` empty, when the file cannot be
// opened, is no regular file, or a read fails.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* bytes,
                     size_t maxBytes = std::numeric_limits<size_t>::max());

// Writes all `size` bytes to `fd`, going on after short writes and
// interruptions. False when the system refuses a write or takes nothing.
bool WriteAllToFile(int fd, const void* data, size_t size);

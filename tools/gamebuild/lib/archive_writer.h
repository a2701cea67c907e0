// Packs files into a version-8 DX archive, and the `archive` command of
// vesk-gamebuild.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveInputFile {
  std::string path;              // UTF-8, '/' between folders, relative to the archive's root
  std::vector<uint8_t> data;
  bool isDirectory = false;      // an (empty) folder; folders of files are implied
  uint64_t creationTime = 0;     // Windows file times (100 ns since 1601)
  uint64_t accessTime = 0;
  uint64_t writeTime = 0;
};

struct ArchiveWriteOptions {
  bool hasKeyText = true;        // false: the reader's default key text
  std::string keyText;           // cut to 63 bytes
  uint32_t keyFormat = 0;        // key-format word, the upper half of the flags
  bool lz = true;
  bool huffman = true;
  int huffmanSpanKiB = 255;      // 255: code the whole input, else its first and last so many KiB
  bool rawHeader = false;        // header block stored without compression
  bool noCipher = false;
  uint32_t codePage = 65001;     // of the names
};

// Key text and key-format word of archive kind 10, 11 or 12. False for another kind.
bool SetArchiveKeyKind(ArchiveWriteOptions* options, int kind);

// Builds the archive image. False (with a reason) when a name cannot be
// written in the code page or an option is out of range.
bool BuildArchiveImage(const std::vector<ArchiveInputFile>& files, const ArchiveWriteOptions& options,
                       std::vector<uint8_t>* image, std::string* error);

// Every file and folder below `folder`, in name order, with their times.
bool CollectArchiveFolder(const std::string& folder, std::vector<ArchiveInputFile>* files, std::string* error);

// vesk-gamebuild archive DIR OUT [options]: argv[0] is "archive". Returns the exit code.
int RunArchiveCommand(int argc, char** argv);

// Whole archives from the fuzzer: open, walk every folder, read every file.
// Also feeds the same bytes to both decoders on their own.
//
// The LZ stage may expand its input two thousand times, so a few KiB declare
// files of megabytes: files above kLargestFile are listed but not read. The
// decoders' output buffer is made once: a fresh 1 MiB for each input was half
// of every run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/archive/archive.h"
#include "gamedata/archive/archive_codec.h"

namespace {

constexpr int64_t kLargestFile = 64 * 1024;

void ReadTree(Archive& archive, const std::string& folder, int depth) {
  if (depth > 4) return;
  ArchiveFindResult r;
  int h = archive.FindFirst((folder + "*").c_str(), &r);
  if (h < 0) return;
  int count = 0;
  do {
    if (r.name == "." || r.name == "..") continue;
    const std::string path = folder + r.name;
    if (r.isDirectory) {
      ReadTree(archive, path + "/", depth + 1);
    } else if (r.size <= kLargestFile) {
      ArchiveFileStream s;
      if (s.Init(&archive, path.c_str(), 0) == 0) {
        uint8_t buffer[4096];
        while (s.Read(buffer, sizeof(buffer)) > 0) {}
        s.Seek(-3, 2);
        s.Read(buffer, 10);
      }
      // A whole read that takes the decoded entry over instead of copying it.
      ArchiveFileStream whole;
      std::vector<uint8_t> taken;
      if (whole.Init(&archive, path.c_str(), 0) == 0 && whole.TakeDecoded(&taken)) {
        uint8_t after[4];
        whole.Read(after, sizeof(after));  // empty once taken over
      }
    }
  } while (++count < 64 && archive.FindNext(h, &r) == 0);
  archive.FindClose(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  for (const char* key : {static_cast<const char*>(nullptr), "VESK"}) {
    Archive archive;
    if (archive.OpenFromMemory(image.data(), image.size(), 1, 0, key, nullptr) == 0) {
      ReadTree(archive, "", 0);
      archive.ChangeDirectory("..");
      archive.ChangeDirectory("a/b/");
    }
  }
  if (size > 0 && size < (1 << 16)) {
    static std::vector<uint8_t> out(1 << 20);
    DecodeLz(data, size, out.data(), out.size());
    DecodeHuffman(data, size, out.data(), out.size());
  }
  return 0;
}

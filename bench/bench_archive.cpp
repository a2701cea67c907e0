// Archive reading throughput: 64 MiB of mixed files packed with LZ, Huffman
// and the cipher, every file read through the reader; next to it zlib's
// uncompress of the same files compressed with zlib, in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamedata/archive/archive.h"
#include "gamedata/archive/archive_keyfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// files[i] and zlibbed[i] hold the same content, plain and compressed; the zlib benchmark walks
// both by one index, so they must grow together.
struct Payload {
  std::vector<ArchiveInputFile> files;
  std::vector<Bytes> zlibbed;
  std::string archivePath;
  uint64_t totalBytes = 0;
};

// Text, tables of small numbers, image-like gradients with noise, and some
// incompressible bytes, in sizes from 4 KiB to 1 MiB.
Bytes MakeFile(std::mt19937& rng, int kind, size_t size) {
  Bytes b(size);
  switch (kind) {
    case 0: {
      static const char* words[] = {"the ", "hero ", "walks ", "into ", "a ", "dark ", "forest ", "\r\n",
                                    "Variable", "[12] ", "= ", "1000", "; ", "Picture ", "show ", "\\cself[3]"};
      size_t i = 0;
      while (i < size) {
        const char* w = words[rng() % 16];
        // The last word is cut off when the buffer fills, so the file has exactly the requested
        // size.
        for (; *w && i < size; ++w) b[i++] = uint8_t(*w);
      }
      break;
    }
    case 1:
      for (size_t i = 0; i < size; i += 4) {
        uint32_t v = rng() % 200;
        // Each group is a little-endian 32-bit number: a random low byte below 200, a second byte
        // that steps up every 64 bytes, and two zero bytes. At i = 640 the second byte is 10, so
        // the number is 2560 + v.
        for (size_t k = 0; k < 4 && i + k < size; ++k) b[i + k] = uint8_t(k == 0 ? v : k == 1 ? (i / 64) & 0xFF : 0);
      }
      break;
    case 2:
      // The ramp restarts every 512 bytes and peaks at 170, each 2048-byte band starts 5 higher,
      // and the noise adds 0 to 6; the sum wraps modulo 256.
      for (size_t i = 0; i < size; ++i) b[i] = uint8_t(((i % 512) / 3 + (i / 2048) * 5) + (rng() % 7));
      break;
    default:
      for (auto& x : b) x = uint8_t(rng());
      break;
  }
  return b;
}

const Payload& GetPayload() {
  // Built once, on the first call. Callers fetch it before their timed loop, so packing is never
  // measured.
  static Payload* payload = [] {
    auto* p = new Payload;
    // The fixed seed gives the same files on every run, which keeps results comparable.
    std::mt19937 rng(2024);
    const uint64_t target = 64ull << 20;
    int n = 0;
    while (p->totalBytes < target) {
      // Every tenth file is incompressible: n = 9 gives kind 3, while n = 10 gives 10 % 3 = 1.
      const int kind = (n % 10 == 9) ? 3 : n % 3;
      size_t size = size_t(4096) << (rng() % 9);   // 4 KiB .. 1 MiB
      // Trims the last file so that the total is exactly 64 MiB.
      size = std::min<size_t>(size, target - p->totalBytes);
      ArchiveInputFile f;
      f.path = "Folder" + std::to_string(n % 8) + "/File" + std::to_string(n) + ".dat";
      f.data = MakeFile(rng, kind, size);
      p->totalBytes += size;
      // compressBound gives the worst-case size; compress2 then overwrites zsize with the real
      // one, to which the buffer is cut.
      uLongf zsize = compressBound(uLong(size));
      Bytes z(zsize);
      compress2(z.data(), &zsize, f.data.data(), uLong(size), Z_DEFAULT_COMPRESSION);
      z.resize(zsize);
      p->zlibbed.push_back(std::move(z));
      p->files.push_back(std::move(f));
      ++n;
    }
    ArchiveWriteOptions o;
    // The reader must ask for the key text of this same kind, 10.
    SetArchiveKeyKind(&o, 10);
    Bytes image;
    std::string error;
    if (!BuildArchiveImage(p->files, o, &image, &error)) std::abort();
    char templ[] = "/tmp/vesk_bench_archive_XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) std::abort();
    close(fd);
    p->archivePath = templ;
    // Static because the captureless exit handler can't reach a local. It is constructed before
    // atexit is called, so the handler runs before the string is destroyed.
    static std::string removeAtExit = templ;
    std::atexit([] { unlink(removeAtExit.c_str()); });
    std::ofstream out(p->archivePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // Flushes the image to disk before an Archive opens it by path.
    out.close();
    uint64_t zTotal = 0;
    for (const auto& z : p->zlibbed) zTotal += z.size();
    std::fprintf(stderr, "payload %llu bytes in %zu files; archive %zu bytes; zlib %llu bytes\n",
                 (unsigned long long)p->totalBytes, p->files.size(), image.size(), (unsigned long long)zTotal);
    return p;
  }();
  return *payload;
}

void ReadEveryFile(benchmark::State& state, bool intoMemory) {
  const Payload& p = GetPayload();
  Archive archive;
  const std::string key = GetArchiveKindKeyText(10);
  // Opening, including the preload into memory, happens outside the timed loop.
  int opened = intoMemory ? archive.OpenIntoMemory(p.archivePath.c_str(), key.c_str(), 0)
                          : archive.OpenFromFile(p.archivePath.c_str(), key.c_str());
  if (opened != 0) {
    state.SkipWithError("cannot open the archive");
    return;
  }
  // 1 MiB is the largest size GetPayload makes, so any file fits.
  Bytes buffer(1 << 20);
  for (auto _ : state) {
    for (const auto& f : p.files) {
      ArchiveFileStream s;
      if (s.Init(&archive, f.path.c_str(), 0) != 0) {
        state.SkipWithError("a file is missing");
        return;
      }
      size_t got = s.Read(buffer.data(), size_t(s.Size()));
      benchmark::DoNotOptimize(got);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.totalBytes));
}

void BM_ArchiveReadEveryFile(benchmark::State& state) { ReadEveryFile(state, false); }
void BM_ArchiveReadEveryFilePreloaded(benchmark::State& state) { ReadEveryFile(state, true); }

void BM_ZlibUncompressEveryFile(benchmark::State& state) {
  const Payload& p = GetPayload();
  Bytes buffer(1 << 20);
  for (auto _ : state) {
    for (size_t i = 0; i < p.files.size(); ++i) {
      // Set afresh for each file, since uncompress takes the capacity here and replaces it with
      // the unpacked size; a small file's size left over would make a larger one fail.
      uLongf size = uLongf(buffer.size());
      if (uncompress(buffer.data(), &size, p.zlibbed[i].data(), uLong(p.zlibbed[i].size())) != Z_OK) {
        state.SkipWithError("zlib failed");
        return;
      }
      benchmark::DoNotOptimize(size);
    }
  }
  // Counts unpacked bytes, as the archive benchmarks do, so the throughputs compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.totalBytes));
}

BENCHMARK(BM_ArchiveReadEveryFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ArchiveReadEveryFilePreloaded)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibUncompressEveryFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

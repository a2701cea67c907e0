// Heap held while the sound manager loads one large sound (Game_Sound::LoadFile),
// by format, kind and source: music (kind 0) is kept as its file image and
// decoded while it plays, an effect (kind 2) is decoded whole at load; the
// file is loose, or inside a .vesk archive with its entry stored as it is or
// packed (LZ and Huffman). Counters, in MiB:
//  - file: the file's size;
//  - peak: the most heap held above the start while the load runs;
//  - kept: what the loaded sound goes on holding;
//  - rss: the process's resident high-water mark above its resident size at
//    the start (the kernel's peak, reset before the load), a cross-check that
//    takes in what the codec libraries allocate with malloc as well.
// Heap is counted at operator new (file images, decoded frames, archive
// buffers). Each case runs once: the archive reader keeps scratch buffers per
// thread, so a second load would not show them again.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamebuild.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/database.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "platform/kit_core.h"
#include "platform/kit_sound.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"

namespace {

std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

void* CountedAlloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  const int64_t now = g_liveBytes += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  g_liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

constexpr int kSpareRow = 10;
constexpr int kRate = 48000;
constexpr double kMiB = 1024.0 * 1024.0;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Stereo(const char* format, const char* wave, int seconds) {
  return gamebuild::BuildFile({{"path", "x"},
                               {"format", format},
                               {"rate", kRate},
                               {"channels", 2},
                               {"parts", {{{"wave", wave}, {"amplitude", 0.3}, {"samples", seconds * kRate}}}}});
}

// A format-1 song of many short notes, about a megabyte.
std::vector<uint8_t> LongSong() {
  nlohmann::json notes = nlohmann::json::array();
  for (int i = 0; i < 120000; ++i) notes.push_back({{"tick", i * 120}, {"length", 60}, {"key", 48 + i % 24}});
  return gamebuild::BuildFile({{"path", "x.mid"},
                               {"format", "midi"},
                               {"division", 480},
                               {"tempos", {{{"tick", 0}, {"bpm", 120}}}},
                               {"tracks", {{{"channel", 0}, {"program", 0}, {"notes", notes}}}}});
}

void WriteArchive(const std::string& path, const std::vector<std::string>& names, bool packed) {
  std::vector<ArchiveInputFile> files;
  for (const std::string& name : names) {
    ArchiveInputFile f;
    f.path = name;
    f.data = ReadFile("Data/" + name);
    files.push_back(std::move(f));
  }
  ArchiveWriteOptions options;
  SetArchiveKeyKind(&options, 10);
  options.lz = options.huffman = packed;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildArchiveImage(files, options, &image, &error)) std::abort();
  WriteFile(path, image);
}

// Ten minutes of 16-bit stereo WAV (about 110 MiB), three of Ogg Vorbis, MP3
// and Opus (noise, so that they are not tiny), a long MIDI song; the WAV and
// the Ogg again in a stored and in a packed archive, with three minutes of
// noise as WAV, which packing hardly shrinks.
void BuildSounds() {
  std::filesystem::create_directories("Data");
  WriteFile("Data/big.wav", Stereo("wav", "sine", 600));
  WriteFile("Data/big.ogg", Stereo("ogg_vorbis", "noise", 180));
  WriteFile("Data/noise.wav", Stereo("wav", "noise", 180));
  if (std::system("lame --quiet -b 192 Data/noise.wav Data/big.mp3") != 0 ||
      std::system("opusenc --quiet Data/noise.wav Data/big.opus") != 0)
    std::abort();
  WriteFile("Data/big.mid", LongSong());
  WriteArchive("Data/Stored.vesk", {"big.wav"}, false);
  WriteArchive("Data/Packed.vesk", {"big.wav", "big.ogg", "noise.wav"}, true);
}

void StartSoundManager() {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  if (InitKit() != 0) std::abort();
  SetArchiveExtension("vesk");
  SetArchiveKeyText(GetArchiveKindKeyText(10).c_str());
  RegisterArchivePathLayer();
  SetArchiveSwitch(true);
  BasePath = DataFolder = "Data/";
  SystemDatabase.kind = DB_KIND_SYSTEM;
  SystemDatabase.EnsureTypeCount(24);
  for (int type = 1; type <= 3; ++type) {
    SystemDatabase.RebuildTypeItems(type, {2, 1, 1, 1}, 4, {0, 0, 0, 0});
    SystemDatabase.ResizeType(type, 20);
  }
  GameSystem.sound.StoreListSizes();
  GameSound.ResizeSoundLists();
  if (MidiLibrary::Load() != 0) std::abort();
}

void SetUpOnce() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  char folder[] = "/tmp/vesk_bench_sound_XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  static const std::string made = folder;
  std::atexit([] { std::filesystem::remove_all(made); });
  BuildSounds();
  StartSoundManager();
}

// VmRSS or VmHWM of /proc/self/status, in kB.
int64_t StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
  return 0;
}

void ResetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool Loaded(int kind, const std::string& name) {
  if (name.ends_with(".mid")) {
    uint8_t info[MIDI_SMF_INFORMATION_BYTES];
    return MidiLibrary::GetSmfInformation(info, sizeof info, kSpareRow + 1) == MIDI_LIBRARY_OK;
  }
  const auto& names = kind == SOUND_KIND_SE ? GameSound.seFileHandles : GameSound.musicFileHandles;
  return names.count(DataFolder + name) == 1;
}

void BM_LoadSound(benchmark::State& state, const std::string& name, int kind) {
  SetUpOnce();
  const std::string looseName = name.substr(name.find('/') + 1);
  double peak = 0, kept = 0, rss = 0;
  for (auto _ : state) {
    ResetResidentPeak();
    const int64_t startKb = StatusKb("VmRSS");
    const int64_t start = g_liveBytes.load();
    g_peakBytes = start;
    GameSound.LoadFile(kind, kSpareRow, name);
    peak = static_cast<double>(g_peakBytes.load() - start) / kMiB;
    kept = static_cast<double>(g_liveBytes.load() - start) / kMiB;
    rss = static_cast<double>(StatusKb("VmHWM") - startKb) / 1024.0;
    if (!Loaded(kind, name)) state.SkipWithError("the sound did not load");
    GameSound.UnloadSounds(true);
    MidiLibrary::ClearList();
    PumpKitAudio();
  }
  state.counters["file"] = static_cast<double>(std::filesystem::file_size("Data/" + looseName)) / kMiB;
  state.counters["peak"] = peak;
  state.counters["kept"] = kept;
  state.counters["rss"] = rss;
}

constexpr int M = SOUND_KIND_BGM;
constexpr int E = SOUND_KIND_SE;

#define LOAD_CASE(label, name, kind) \
  BENCHMARK_CAPTURE(BM_LoadSound, label, std::string(name), kind)->Iterations(1)->Unit(benchmark::kMillisecond)

LOAD_CASE(wav_music, "big.wav", M);
LOAD_CASE(wav_effect, "big.wav", E);
LOAD_CASE(ogg_music, "big.ogg", M);
LOAD_CASE(ogg_effect, "big.ogg", E);
LOAD_CASE(mp3_music, "big.mp3", M);
LOAD_CASE(mp3_effect, "big.mp3", E);
LOAD_CASE(opus_music, "big.opus", M);
LOAD_CASE(opus_effect, "big.opus", E);
LOAD_CASE(midi_music, "big.mid", M);
LOAD_CASE(wav_music_stored_archive, "Stored/big.wav", M);
LOAD_CASE(wav_music_packed_archive, "Packed/big.wav", M);
LOAD_CASE(wav_effect_packed_archive, "Packed/big.wav", E);
LOAD_CASE(ogg_music_packed_archive, "Packed/big.ogg", M);
LOAD_CASE(noise_wav_music_packed_archive, "Packed/noise.wav", M);

}  // namespace

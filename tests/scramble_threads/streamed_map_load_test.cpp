// A large map whose body is read while its file is still being read and
// unscrambled on the helper threads: the same map, the same messages, the
// same checksum verdict
// and the same moved-aside file as reading it first and then its body, for
// whole files, damaged ones, reads that fail halfway and files inside
// archives. This folder also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_layer.h"
#include "archive_writer.h"
#include "gamedata/data_file.h"
#include "gamedata/data_file_stream.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/scramble_crew.h"
#include "gamedata/scramble_stream.h"
#include "map_writer.h"
#include "mapfile/map_folder_test.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMapHeader = 20;

// 256 x 256 tiles (768 KiB) and 400 events after them: large enough to be
// streamed, its events spread over several slices. A late page may get a
// stored command count in place of its true one; `events` false leaves them out.
gamebuild::MapSpec StreamedMapSpec(std::optional<int32_t> lateCommandCount = std::nullopt, bool events = true) {
  gamebuild::MapSpec spec;
  spec.envelope.form = DataFileForm::Scrambled;
  spec.envelope.utf8 = false;
  spec.envelope.seeds[0] = 31, spec.envelope.seeds[1] = 41, spec.envelope.seeds[2] = 59;
  spec.name = "streamed";
  spec.width = 256;
  spec.height = 256;
  spec.layers.emplace();
  for (int l = 0; l < 3; ++l) {
    auto& layer = (*spec.layers)[l];
    layer.resize(256 * 256);
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<int32_t>(l * 100000 + i % 251);
  }
  for (int e = 0; e < (events ? 400 : 0); ++e) {
    gamebuild::MapEventSpec event;
    event.id = e + 1;
    event.name = "event " + std::to_string(e);
    event.x = e % 256;
    event.y = e / 256;
    event.pages.resize(2);
    for (auto& page : event.pages) {
      page.graphicFile = "chara/" + std::to_string(e) + ".png";
      for (int c = 0; c < 6; ++c) {
        gamebuild::CommandSpec command;
        command.args = {c % 2 ? 101 : 121, e, c};
        if (c % 2) command.strings = {"text " + std::to_string(e * 10 + c)};
        page.commands.push_back(command);
      }
    }
    spec.events.push_back(event);
  }
  if (lateCommandCount) spec.events[390].pages[1].commandCount = *lateCommandCount;
  return spec;
}

const std::vector<uint8_t>& StreamedMapBytes() {
  static const std::vector<uint8_t> bytes = gamebuild::BuildMapFile(StreamedMapSpec());
  return bytes;
}

// What a test compares of a map read: its info, tiles and events down to
// each page's command codes and arguments.
std::string Fingerprint(const Data_MapFile& map) {
  std::string out = map.info.name + "|" + std::to_string(map.info.tilesetNumber) + "|" +
                    std::to_string(map.info.width) + "x" + std::to_string(map.info.height) + "|" +
                    std::to_string(map.info.eventCount) + "\n";
  for (const auto& layer : map.layers) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t tile : layer) hash = (hash ^ static_cast<uint32_t>(tile)) * 1099511628211ull;
    out += std::to_string(layer.size()) + ":" + std::to_string(hash) + "\n";
  }
  for (const auto& e : map.events) {
    out += std::to_string(e.id) + " " + e.name.str() + " " + std::to_string(e.x) + "," + std::to_string(e.y);
    for (const auto& page : e.pages) {
      out += " [" + page.graphicFile.str() + " " + std::to_string(page.commandCount);
      for (const auto& command : page.commands) {
        out += " " + std::to_string(command.indent) + ":";
        for (int32_t arg : command.args) out += std::to_string(arg) + ",";
      }
      out += "]";
    }
    out += "\n";
  }
  return out;
}

struct LoadOutcome {
  bool loaded = false;
  std::string map;
  std::vector<std::string> boxes;
  std::vector<int> exitCodes;
  bool movedAside = false;

  bool operator==(const LoadOutcome&) const = default;
};

// Helper counts: none (read first, then the body), one (it reads while the
// caller unscrambles and reads the body) and three.
const size_t kHelperCounts[] = {0, 1, 3};

class StreamedMapLoad : public MapFolderTest {
 protected:
  void TearDown() override {
    scramble_crew::SetAutomaticHelperCount();
    MapFolderTest::TearDown();
  }

  LoadOutcome LoadWith(size_t helpers, const std::vector<uint8_t>& bytes) {
    WriteMapFile("m.mps", bytes);
    for (const char* aside : {"m.mps.broken", "m.mps.brokenx"}) fs::remove(here_.folder().path() / aside);
    return LoadWith(helpers);
  }
  LoadOutcome LoadWith(size_t helpers) {
    scramble_crew::SetHelperCount(helpers);
    boxes.clear();
    exitCodes.clear();
    LoadOutcome outcome;
    {
      Data_MapFile map;
      outcome.loaded = map.Load("m.mps");
      outcome.map = Fingerprint(map);
    }
    for (const ShownMapBox& box : boxes) outcome.boxes.push_back(box.caption + ": " + box.text);
    outcome.exitCodes = exitCodes;
    outcome.movedAside = fs::exists(here_.folder().path() / "m.mps.broken");
    scramble_crew::SetAutomaticHelperCount();
    return outcome;
  }
  // The outcome with each helper count, all the same; the first.
  LoadOutcome SameWithEveryHelperCount(const std::vector<uint8_t>& bytes) {
    const LoadOutcome serial = LoadWith(0, bytes);
    for (size_t helpers : kHelperCounts) {
      if (helpers == 0) continue;
      const LoadOutcome streamed = LoadWith(helpers, bytes);
      EXPECT_EQ(streamed.loaded, serial.loaded) << helpers << " helpers";
      EXPECT_EQ(streamed.boxes, serial.boxes) << helpers << " helpers";
      EXPECT_EQ(streamed.exitCodes, serial.exitCodes) << helpers << " helpers";
      EXPECT_EQ(streamed.movedAside, serial.movedAside) << helpers << " helpers";
      EXPECT_TRUE(streamed.map == serial.map) << helpers << " helpers: the maps differ";
    }
    return serial;
  }
};

TEST_F(StreamedMapLoad, WholeFileGivesTheSameMapAsReadingItFirst) {
  const std::vector<uint8_t>& bytes = StreamedMapBytes();
  ASSERT_TRUE(DataFileStream::WorthStreaming(bytes.size()) || scramble_crew::HelperCount() == 0);
  const LoadOutcome serial = SameWithEveryHelperCount(bytes);
  EXPECT_TRUE(serial.loaded);
  EXPECT_TRUE(serial.boxes.empty());
  EXPECT_NE(serial.map.find("400 event 399"), std::string::npos);
  // Loaded again and again: the reused buffer and the helpers between batches.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(LoadWith(1 + i % 3).map == serial.map) << i;
}

// Damaged: the damaged-map message; ChecksumFails: the checksum's report and
// exit; Fails: one of the two (a changed count may read on or not).
enum class Verdict { Loads, Damaged, ChecksumFails, Fails };

struct DamageCase {
  const char* what;
  std::vector<uint8_t> bytes;
  Verdict verdict;
};

std::vector<uint8_t> CutAt(size_t size) {
  const std::vector<uint8_t>& whole = StreamedMapBytes();
  return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(size, whole.size())));
}

std::vector<uint8_t> Flipped(size_t at) {
  std::vector<uint8_t> bytes = StreamedMapBytes();
  bytes.at(at) ^= 0x10;
  return bytes;
}

TEST_F(StreamedMapLoad, DamagedFilesGiveTheSameVerdictAndMessages) {
  const size_t size = StreamedMapBytes().size();
  const size_t slice = StreamedScramble::kSlice;
  // Where the tiles end: a map without events ends with its closing byte there.
  const size_t tilesEnd = gamebuild::BuildMapFile(StreamedMapSpec(std::nullopt, false)).size() - 1;
  const size_t eventsMiddle = tilesEnd + (size - tilesEnd) / 2;
  std::vector<DamageCase> cases = {
      // Cut short: small ones read first (too small to stream), large ones
      // cut on and about slice and piece edges, in and after the tiles, in
      // the events and one byte short of the end.
      {"cut in the first slice", CutAt(kMapHeader + 100), Verdict::Damaged},
      {"cut below the streamed size", CutAt(400000), Verdict::Damaged},
      {"cut at a slice's end", CutAt(kMapHeader + 13 * slice), Verdict::Damaged},
      {"cut a byte after a slice", CutAt(kMapHeader + 13 * slice + 1), Verdict::Damaged},
      {"cut at a piece's end", CutAt(9 * DataFileStream::kPiece), Verdict::Damaged},
      {"cut in the tiles", CutAt(tilesEnd - 3), Verdict::Damaged},
      {"cut after the tiles", CutAt(tilesEnd + 1), Verdict::Damaged},
      {"cut in the events", CutAt(eventsMiddle), Verdict::Damaged},
      {"cut at the last event", CutAt(size - 40), Verdict::Damaged},
      {"no closing byte", CutAt(size - 1), Verdict::Damaged},
      // A changed byte: caught by the checksum after the body read, or the
      // body no longer reads.
      {"tile changed", Flipped(kMapHeader + 70000), Verdict::ChecksumFails},
      {"last tile changed", Flipped(tilesEnd - 2), Verdict::ChecksumFails},
      {"event byte changed", Flipped(eventsMiddle), Verdict::Fails},
      {"closing byte changed", Flipped(size - 1), Verdict::ChecksumFails},
      // A count that cannot fit in the file, late in it; one that fits but
      // misreads what follows.
      {"hostile command count", gamebuild::BuildMapFile(StreamedMapSpec(1 << 30)), Verdict::Damaged},
      {"wrong command count", gamebuild::BuildMapFile(StreamedMapSpec(3)), Verdict::Fails},
  };
  // Bytes after the map's closing byte are neither read nor checked.
  std::vector<uint8_t> longer = StreamedMapBytes();
  longer.insert(longer.end(), 70000, 0xAB);
  cases.push_back({"bytes after the map", longer, Verdict::Loads});

  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadOutcome serial = SameWithEveryHelperCount(c.bytes);
    EXPECT_EQ(serial.loaded, c.verdict == Verdict::Loads);
    if (c.verdict == Verdict::Fails) {
      EXPECT_EQ(serial.boxes.size() + serial.exitCodes.size(), 1u);
      continue;
    }
    EXPECT_EQ(serial.boxes.size(), c.verdict == Verdict::Damaged ? 1u : 0u);
    EXPECT_EQ(serial.exitCodes, c.verdict == Verdict::ChecksumFails ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(serial.movedAside, c.verdict == Verdict::ChecksumFails);
  }
}

// The plain table, with reads that fail once a number of bytes of a file
// have been read (from any thread).
std::atomic<int64_t> g_bytesBeforeFailure{0};

size_t FailingRead(void* buffer, size_t itemSize, size_t itemCount, GameStream stream) {
  const int64_t want = static_cast<int64_t>(itemSize * itemCount);
  if (g_bytesBeforeFailure.fetch_sub(want) < want) return 0;
  return PlainStreamTable().read(buffer, itemSize, itemCount, stream);
}

TEST_F(StreamedMapLoad, ReadFailingHalfwayIsADamagedMap) {
  StreamTable failing = PlainStreamTable();
  failing.read = FailingRead;
  const size_t size = StreamedMapBytes().size();
  for (size_t failAfter : {size_t(kMapHeader), size_t(300000), size - 1}) {
    SCOPED_TRACE(failAfter);
    SetStreamTable(&failing);
    WriteMapFile("m.mps", StreamedMapBytes());
    std::vector<LoadOutcome> outcomes;
    for (size_t helpers : kHelperCounts) {
      g_bytesBeforeFailure = static_cast<int64_t>(failAfter);
      outcomes.push_back(LoadWith(helpers));
    }
    SetStreamTable(nullptr);
    EXPECT_FALSE(outcomes[0].loaded);
    EXPECT_EQ(outcomes[0].boxes.size(), 1u);
    EXPECT_TRUE(outcomes[0].exitCodes.empty());
    for (size_t i = 1; i < outcomes.size(); ++i) EXPECT_TRUE(outcomes[i] == outcomes[0]) << kHelperCounts[i] << " helpers";
  }
}

TEST_F(StreamedMapLoad, MapInsideAnArchive) {
  UseFreshArchiveLayer(true);
  std::vector<ArchiveInputFile> files(1);
  files[0].path = "m.mps";
  files[0].data = StreamedMapBytes();
  ArchiveWriteOptions options;
  SetArchiveKeyKind(&options, 10);
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(files, options, &image, &error)) << error;
  WriteFileBytes(here_.folder().path() / "Maps.vesk", image);
  ResetGamePathCache();
  BasePath = "Maps/";

  std::vector<LoadOutcome> outcomes;
  for (size_t helpers : kHelperCounts) outcomes.push_back(LoadWith(helpers));
  ShutDownFileLayer();
  SetArchiveSwitch(false);
  SetStreamTable(nullptr);
  ResetArchivePathLayer();

  EXPECT_TRUE(outcomes[0].loaded);
  EXPECT_TRUE(outcomes[0].boxes.empty());
  EXPECT_NE(outcomes[0].map.find("400 event 399"), std::string::npos);
  for (size_t i = 1; i < outcomes.size(); ++i) EXPECT_TRUE(outcomes[i] == outcomes[0]) << kHelperCounts[i] << " helpers";
}

}  // namespace

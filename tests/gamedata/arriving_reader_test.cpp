// A reader over bytes that are still arriving reads what a reader over all
// of them reads where it waits for them (at a record's start, a list's count,
// a caller's request): the same values, the same failure at the same point.
// A failure decided against every byte there will be is final; a read that
// meets the end of the bytes in place fails flagged, so that the caller reads
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"
#include "map_writer.h"

namespace {

// Bytes that arrive `step` at a time, whenever the reader asks.
class StepwiseArrival final : public ArrivingBytes {
 public:
  StepwiseArrival(size_t whole, size_t step) : whole_(whole), step_(step) {}
  size_t WaitFor(size_t want) override {
    ++waits;
    inPlace = std::min(whole_, std::max(inPlace, (want + step_ - 1) / step_ * step_));
    return inPlace;
  }
  size_t waits = 0;
  size_t inPlace = 0;

 private:
  size_t whole_;
  size_t step_;
};

void PutStoredI32(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutStoredText(std::vector<uint8_t>& out, const std::string& text) {
  PutStoredI32(out, static_cast<int32_t>(text.size() + 1));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Every kind of read, in a log of what each gave, as one record (the reader
// prefetches its start); the last read passes the end.
std::string ReadScript(RecordReader& r) {
  std::string log;
  r.PrefetchAhead();
  int32_t v = 0, n = 0, list[3] = {};
  uint8_t b = 0;
  std::string text;
  log += r.I32(v) ? std::to_string(v) + " " : "fail ";
  log += r.String(text) ? text + " " : "fail ";
  log += r.U8(b) ? std::to_string(b) + " " : "fail ";
  log += r.String(text) ? text + " " : "fail ";
  log += r.I32s(list, 3) ? std::to_string(list[0] + list[1] + list[2]) + " " : "fail ";
  log += r.Count(n, 4) ? std::to_string(n) + " " : "fail ";
  log += r.Skip(static_cast<size_t>(n) * 4) ? "skipped " : "fail ";
  log += r.I32(v) ? std::to_string(v) + " " : "fail ";
  log += r.I32(v) ? std::to_string(v) : "fail";
  return log + " at " + std::to_string(r.pos);
}

TEST(ArrivingReader, ReadsAsAReaderOverEveryByte) {
  std::vector<uint8_t> bytes;
  PutStoredI32(bytes, -7);
  PutStoredText(bytes, "short");
  bytes.push_back(200);
  PutStoredText(bytes, std::string(40, 'L') + "ong text that crosses many steps");
  for (int32_t v : {1, 20, 300}) PutStoredI32(bytes, v);
  PutStoredI32(bytes, 5);
  for (int i = 0; i < 5; ++i) PutStoredI32(bytes, i);
  PutStoredI32(bytes, 99);
  bytes.push_back(1);  // the last int32 lacks three bytes

  RecordReader whole(bytes.data(), bytes.size(), 0, true);
  const std::string expected = ReadScript(whole);
  ASSERT_TRUE(whole.failed);
  for (size_t step : {1u, 2u, 3u, 7u, 64u, 1000u}) {
    StepwiseArrival arrival(bytes.size(), step);
    RecordReader r(bytes.data(), 0, bytes.size(), 0, true, &arrival);
    EXPECT_EQ(ReadScript(r), expected) << "step " << step;
    EXPECT_TRUE(r.failed);
    // The last read failed against the whole: final.
    EXPECT_FALSE(r.FailureMayBeEarly()) << "step " << step;
  }

  // Without the record's wait, a read past the bytes in place fails early
  // and says so; a count waits for the bytes it counts.
  StepwiseArrival arrival(bytes.size(), 2);
  RecordReader early(bytes.data(), 2, bytes.size(), 0, true, &arrival);
  int32_t v = 0;
  EXPECT_FALSE(early.I32(v));
  EXPECT_TRUE(early.FailureMayBeEarly());
  RecordReader counted(bytes.data(), 2, bytes.size(), 0, true, &arrival);
  EXPECT_TRUE(counted.CheckCount(5, 8));
  EXPECT_GE(counted.Remaining(), size_t(40));
  EXPECT_TRUE(counted.I32(v));
  EXPECT_EQ(v, -7);
}

TEST(ArrivingReader, CountsThatCannotFitFailWithoutWaiting) {
  std::vector<uint8_t> bytes;
  PutStoredI32(bytes, 1 << 30);
  bytes.resize(size_t(64) << 10, 0);
  struct Case {
    const char* what;
    bool (*read)(RecordReader&);
  };
  const Case cases[] = {
      {"count", [](RecordReader& r) { int32_t n; return r.Count(n, 4); }},
      {"negative count", [](RecordReader& r) { return r.Skip(4) && r.CheckCount(-1, 1); }},
      {"list", [](RecordReader& r) { std::vector<int32_t> out(100000); return r.Skip(4) && r.I32s(out.data(), 100000); }},
  };
  for (const Case& c : cases) {
    StepwiseArrival arrival(bytes.size(), 4);
    arrival.inPlace = 8;
    RecordReader r(bytes.data(), 8, bytes.size(), 0, true, &arrival);
    EXPECT_FALSE(c.read(r)) << c.what;
    EXPECT_FALSE(r.FailureMayBeEarly()) << c.what;
    EXPECT_LE(arrival.inPlace, size_t(8)) << c.what << ": waited for bytes it never needed";
  }
}

// A reader's own check against the bytes in place (as record readers that
// look at the bytes themselves make) fails early; the reader says so.
TEST(ArrivingReader, AFailureOnBytesNotInPlaceIsFlagged) {
  std::vector<uint8_t> bytes(100, 0);
  StepwiseArrival arrival(bytes.size(), 10);
  RecordReader r(bytes.data(), 10, bytes.size(), 0, true, &arrival);
  ASSERT_LT(r.Remaining(), size_t(50));
  r.Fail();
  EXPECT_TRUE(r.FailureMayBeEarly());

  // Once every byte is in place a failure is final.
  RecordReader all(bytes.data(), 10, bytes.size(), 0, true, &arrival);
  all.AwaitAhead(1000);
  EXPECT_EQ(all.Remaining(), bytes.size());
  all.Fail();
  EXPECT_FALSE(all.FailureMayBeEarly());
}

// What a map read leaves, to compare two reads.
std::string MapSummary(const Data_MapFile& map, const RecordReader& r) {
  std::string out = map.info.name + " " + std::to_string(map.info.width) + "x" + std::to_string(map.info.height) +
                    " at " + std::to_string(r.pos);
  for (const auto& layer : map.layers)
    for (int32_t tile : layer) out += "," + std::to_string(tile);
  for (const auto& e : map.events) {
    out += "|" + std::to_string(e.id) + " " + e.name.str();
    for (const auto& page : e.pages) out += " " + page.graphicFile.str() + "/" + std::to_string(page.commands.size());
  }
  return out;
}

// A map body over bytes arriving at every pace: read whole it is the same
// map; a body that fails over every byte never reads over fewer; a failure
// met early is flagged.
TEST(ArrivingReader, MapBodyReadsTheSameOrFlagsAnEarlyFailure) {
  nlohmann::json events = nlohmann::json::array();
  for (int e = 0; e < 12; ++e)
    events.push_back({{"id", e + 1}, {"name", "event " + std::string(e * 3, 'n')}, {"x", e}, {"y", 1},
                      {"pages", {{{"graphic_file", "chara" + std::to_string(e)},
                                  {"commands", {{101, {e}, {{"strings", {std::string(e * 5, 't')}}}}}}}}}});
  const nlohmann::json spec = {{"format", "map"}, {"version", "f"}, {"name", "paced"}, {"tileset", 1},
                               {"width", 6}, {"height", 5}, {"layers", {7, 100000, 200001}}, {"events", events},
                               {"envelope", {{"form", "plain"}}}};
  const std::vector<uint8_t> file = gamebuild::BuildMapFile(spec);
  const size_t body = 20;
  for (size_t cut : {file.size(), file.size() - 1, file.size() - 30, file.size() / 2}) {
    const std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    Data_MapFile expectedMap;
    RecordReader whole(bytes.data(), bytes.size(), body, true);
    const bool wholeRead = ReadMapFileBody(expectedMap, whole);
    EXPECT_EQ(wholeRead, cut == file.size());
    const std::string expected = MapSummary(expectedMap, whole);
    // The map takes the buffer read, as from the loader, or (without a
    // buffer) copies the bytes, which it waits for first.
    for (bool taken : {true, false}) {
      for (size_t step : {1u, 3u, 16u, 100u, 4096u}) {
        SCOPED_TRACE(::testing::Message() << "cut " << cut << ", step " << step << (taken ? "" : ", copied"));
        std::vector<uint8_t> buffer = bytes;
        StepwiseArrival arrival(buffer.size(), step);
        RecordReader r(buffer.data(), body, buffer.size(), body, true, &arrival);
        Data_MapFile map;
        const bool read = ReadMapFileBody(map, r, taken ? &buffer : nullptr);
        if (read) {
          EXPECT_TRUE(wholeRead);
          EXPECT_EQ(MapSummary(map, r), expected);
        } else if (wholeRead) {
          EXPECT_TRUE(r.FailureMayBeEarly());
        }
      }
    }
  }
}

}  // namespace

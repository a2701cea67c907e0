// The record reader checks every count against the bytes left before anything
// is sized from it, and once a read has failed every later read fails too, so
// that a record reader may check for failure once at its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/record_reader.h"

namespace {

std::vector<uint8_t> CountThenZeros(int32_t count, size_t zeros) {
  std::vector<uint8_t> bytes(4 + zeros, 0);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  return bytes;
}

TEST(RecordReaderChecks, CountsThatCannotFitInTheBytesLeftFail) {
  struct Case {
    const char* what;
    int32_t count;
    size_t minBytes;
    bool fits;
  };
  // 64 bytes follow the count.
  const Case cases[] = {
      {"every byte", 64, 1, true},
      {"every byte in words", 16, 4, true},
      {"one byte too many", 65, 1, false},
      {"one word too many", 17, 4, false},
      {"negative", -1, 1, false},
      {"negative, of empty items", -1, 0, false},
      {"huge", INT32_MAX, 4, false},
      {"huge items", 2, SIZE_MAX / 2, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = CountThenZeros(c.count, 64);
    RecordReader r(bytes.data(), bytes.size());
    int32_t n = 0;
    EXPECT_EQ(r.Count(n, c.minBytes), c.fits) << c.what;
    EXPECT_EQ(r.failed, !c.fits) << c.what;
  }
  // A list of numbers longer than the bytes left, also one whose byte count
  // overflows, reads nothing.
  const std::vector<uint8_t> bytes = CountThenZeros(0, 64);
  for (size_t n : {size_t(18), SIZE_MAX / 4 + 2}) {
    std::vector<int32_t> out(20, -3);
    RecordReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(r.I32s(out.data(), n)) << n;
    EXPECT_EQ(out, std::vector<int32_t>(20, -3)) << n;
    EXPECT_EQ(r.pos, size_t(0)) << n;
  }
}

TEST(RecordReaderChecks, AFailedReaderStaysFailed) {
  // A text whose length passes the end, then bytes that would read.
  std::vector<uint8_t> bytes = CountThenZeros(1000, 40);
  RecordReader r(bytes.data(), bytes.size());
  std::string text = "kept";
  ASSERT_FALSE(r.String(text));
  int32_t v = 0, n = 0, list[2] = {};
  uint8_t b = 0;
  EXPECT_FALSE(r.I32(v));
  EXPECT_FALSE(r.U8(b));
  EXPECT_FALSE(r.Skip(0));
  EXPECT_FALSE(r.CheckCount(0, 1));
  EXPECT_FALSE(r.Count(n, 0));
  EXPECT_FALSE(r.I32s(list, 0));
  EXPECT_FALSE(r.String(text));
  EXPECT_TRUE(r.failed);

  // A start past the end fails from the first read.
  RecordReader past(bytes.data(), bytes.size(), bytes.size() + 1);
  EXPECT_TRUE(past.failed);
  EXPECT_FALSE(past.Skip(0));
}

}  // namespace

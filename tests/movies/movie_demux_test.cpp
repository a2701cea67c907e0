// Opening a movie's bytes again: later opens take the container format the
// first one found instead of probing, and decode exactly what a probing open
// decodes; the first open tells whether the movie holds a sound track, in
// every container, so a silent movie is not opened again for its sound.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamebuild.h"
#include "platform/movie/movie_demux.h"
#include "platform/movie/movie_source.h"

namespace {

using nlohmann::json;

std::vector<uint8_t> ShortMovie(const std::string& container, bool tone) {
  json d = {{"path", "d." + container}, {"format", "movie"}, {"container", container},
            {"width", 32},              {"height", 24},      {"fps", 25},
            {"frames", json::array({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}})}};
  if (tone) d["tone"] = {{"hz", 440}};
  return gamebuild::BuildFile(d);
}

// Every decoded frame of one kind, as its first plane's bytes and its time stamp.
std::vector<std::vector<uint8_t>> DecodeAll(const MovieSource& source, AVMediaType kind) {
  std::unique_ptr<MovieDemux> d = MovieDemux::Open(source, kind);
  EXPECT_NE(d, nullptr);
  std::vector<std::vector<uint8_t>> frames;
  while (d && d->DecodeNext()) {
    const AVFrame* f = d->Frame();
    const int rows = kind == AVMEDIA_TYPE_VIDEO ? f->height : 1;
    const int bytes = kind == AVMEDIA_TYPE_VIDEO ? f->width : f->linesize[0];
    std::vector<uint8_t> frame(reinterpret_cast<const uint8_t*>(&f->best_effort_timestamp),
                               reinterpret_cast<const uint8_t*>(&f->best_effort_timestamp + 1));
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
      frame.insert(frame.end(), row, row + bytes);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

class MovieDemuxReopen : public ::testing::TestWithParam<const char*> {};

TEST_P(MovieDemuxReopen, LaterOpensSkipProbingAndDecodeTheSame) {
  for (const AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    const std::vector<uint8_t> bytes = ShortMovie(GetParam(), true);
    const std::shared_ptr<MovieSource> source = MemoryMovieSource(bytes);
    EXPECT_EQ(source->KnownFormat(), nullptr);
    const auto probed = DecodeAll(*source, kind);
    ASSERT_NE(source->KnownFormat(), nullptr) << kind;
    EXPECT_FALSE(probed.empty()) << kind;
    const auto known = DecodeAll(*source, kind);
    EXPECT_EQ(known, probed) << kind;
  }
}

TEST_P(MovieDemuxReopen, EitherKindTellsWhetherTheMovieHoldsSound) {
  for (const bool tone : {true, false}) {
    const std::shared_ptr<MovieSource> source = MemoryMovieSource(ShortMovie(GetParam(), tone));
    const std::unique_ptr<MovieDemux> pictures = MovieDemux::Open(*source, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->HoldsSound(), tone);
    const std::unique_ptr<MovieDemux> sound = MovieDemux::Open(*source, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(sound != nullptr, tone);
    if (sound) {
      EXPECT_TRUE(sound->HoldsSound());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieDemuxReopen, ::testing::Values("avi", "mp4", "mpg", "ogv"));

TEST(MovieDemuxBadBytes, RememberNoFormat) {
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(std::vector<uint8_t>(4096, 0x5A));
  EXPECT_EQ(MovieDemux::Open(*source, AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_EQ(source->KnownFormat(), nullptr);
}

}  // namespace

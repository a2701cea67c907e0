#include "platform/movie/movie_reader.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/kit_image.h"

namespace {

// Frames counted at open at most: a hostile file cannot stall the game.
constexpr int64_t kMaxFrames = 1 << 20;
constexpr int64_t kDefaultFrameTimeUs = 40000;

}  // namespace

std::unique_ptr<MovieReader> MovieReader::Open(std::shared_ptr<const MovieSource> source) {
  if (!source) return nullptr;
  std::unique_ptr<MovieReader> r(new MovieReader());
  r->source_ = std::move(source);
  if (!r->Start()) return nullptr;
  const AVStream* st = r->demux_->Stream();
  r->width_ = r->demux_->Decoder()->width;
  r->height_ = r->demux_->Decoder()->height;
  if (r->width_ <= 0 || r->height_ <= 0 || r->width_ > KIT_MAX_IMAGE_SIDE || r->height_ > KIT_MAX_IMAGE_SIDE ||
      static_cast<int64_t>(r->width_) * r->height_ > KIT_MAX_IMAGE_PIXELS)
    return nullptr;
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  r->frameTimeUs_ = kDefaultFrameTimeUs;
  if (rate.num > 0 && rate.den > 0) {
    const int64_t us = av_rescale(1000000, rate.den, rate.num);
    if (us >= 1 && us <= 10000000) r->frameTimeUs_ = us;
  }
  // Counting the frames by decoding them gives the same count in every
  // container (some write none, some an estimate).
  while (r->frameCount_ < kMaxFrames && r->DecodeNext()) ++r->frameCount_;
  if (r->frameCount_ == 0) return nullptr;
  if (!r->Start()) return nullptr;
  return r;
}

MovieReader::~MovieReader() { sws_freeContext(sws_); }

bool MovieReader::Start() {
  decoded_ = -1;
  demux_.reset();
  demux_ = MovieDemux::Open(*source_, AVMEDIA_TYPE_VIDEO);
  return demux_ != nullptr;
}

bool MovieReader::DecodeNext() {
  if (!demux_->DecodeNext()) return false;
  ++decoded_;
  return true;
}

bool MovieReader::StepToward(int64_t index, bool* failed) {
  *failed = false;
  index = std::clamp<int64_t>(index, 0, frameCount_ - 1);
  if (!demux_ || index < decoded_) {
    *failed = !Start();
    return false;
  }
  if (decoded_ < index && !DecodeNext()) {
    *failed = decoded_ < 0;
    return !*failed;  // the stream ends early: the last frame it gave stays
  }
  return decoded_ == index;
}

bool MovieReader::ShowFrame(int64_t index, KitSurface* out) {
  bool failed = false;
  // Each step decodes a frame or rewinds once, so this ends.
  while (!StepToward(index, &failed))
    if (failed) return false;
  Convert(out);
  return true;
}

void MovieReader::Convert(KitSurface* out) {
  if (!demux_ || decoded_ < 0) return;
  const AVFrame* f = demux_->Frame();
  if (f->width != width_ || f->height != height_ || !out || out->width != width_ || out->height != height_) return;
  sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                              AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                              nullptr);
  if (!sws_) return;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->pixels), nullptr, nullptr, nullptr};
  int lines[4] = {out->stride * 4, 0, 0, 0};
  sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, lines);
  // Movies are opaque whatever the converter wrote into the alpha byte.
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = out->Row(y);
    for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
  }
}

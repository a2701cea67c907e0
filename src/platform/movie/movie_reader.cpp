#include "platform/movie/movie_reader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/kit_image.h"
#include "platform/movie/movie_keep.h"

namespace {

// Frames counted at open at most: a hostile file cannot stall the game.
constexpr int64_t kMaxFrames = 1 << 20;
constexpr int64_t kDefaultFrameTimeUs = 40000;
// Frames one picture may stand for: time stamps jumping far ahead cannot
// make a movie of a few pictures last for days.
constexpr int64_t kMaxFramesPerPicture = 1 << 12;

}  // namespace

std::unique_ptr<MovieReader> MovieReader::Open(std::shared_ptr<const MovieSource> source) {
  if (!source) return nullptr;
  std::unique_ptr<MovieReader> r(new MovieReader());
  r->source_ = std::move(source);
  if (!r->Start()) return nullptr;
  r->holdsSound_ = r->demux_->HoldsSound();
  const AVStream* st = r->demux_->Stream();
  r->width_ = r->demux_->Decoder()->width;
  r->height_ = r->demux_->Decoder()->height;
  if (r->width_ <= 0 || r->height_ <= 0 || r->width_ > KIT_MAX_IMAGE_SIDE || r->height_ > KIT_MAX_IMAGE_SIDE ||
      static_cast<int64_t>(r->width_) * r->height_ > std::min(KIT_MAX_IMAGE_PIXELS, MovieMaxPicturePixels()))
    return nullptr;
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  r->frameTimeUs_ = kDefaultFrameTimeUs;
  if (rate.num > 0 && rate.den > 0) {
    const int64_t us = av_rescale(1000000, rate.den, rate.num);
    if (us >= 1 && us <= 10000000) r->frameTimeUs_ = us;
  }
  // Counting the frames by decoding them gives the same count in every
  // container (some write none, some an estimate). A short movie keeps its
  // pictures from it: it then plays and rewinds without opening its
  // container and a decoder again, and without a worker thread (the movie
  // fuzz target's seeds under ASan: 145 to 257 runs per CPU-second).
  r->keepsPictures_ = true;
  while (r->lastIndex_ + 1 < kMaxFrames && r->DecodeAhead()) r->KeepAhead();
  r->frameCount_ = std::min(r->lastIndex_ + 1, kMaxFrames);
  if (r->frameCount_ <= 0) return nullptr;
  // Its demuxer stays, at the end: a movie holds its file while it lives.
  if (r->keepsPictures_) return r;
  if (!r->Start()) return nullptr;
  return r;
}

// While counting: the picture just decoded, converted, unless the pictures
// outgrow what is kept.
void MovieReader::KeepAhead() {
  if (!keepsPictures_) return;
  pictureBytes_ += static_cast<int64_t>(width_) * height_ * 4;
  if (pictureBytes_ > MovieKeeping().pictureBytes) {
    keepsPictures_ = false;
    std::vector<Picture>().swap(pictures_);
    return;
  }
  Picture p;
  p.index = aheadIndex_;
  p.pixels = MakeSurface(width_, height_, false);
  p.converted = ConvertFrame(ahead_, &p.pixels);
  pictures_.push_back(std::move(p));
}

const MovieReader::Picture& MovieReader::PictureOf(int64_t index) const {
  // The last picture from at or before `index`; the first one is frame 0's.
  auto after = std::upper_bound(pictures_.begin() + 1, pictures_.end(), index,
                                [](int64_t i, const Picture& p) { return i < p.index; });
  return *(after - 1);
}

MovieReader::~MovieReader() {
  sws_freeContext(sws_);
  av_frame_free(&held_);
  av_frame_free(&ahead_);
}

bool MovieReader::Start() {
  demux_.reset();
  if (!held_) held_ = av_frame_alloc();
  if (!ahead_) ahead_ = av_frame_alloc();
  if (!held_ || !ahead_) return false;
  av_frame_unref(held_);
  av_frame_unref(ahead_);
  heldIndex_ = aheadIndex_ = lastIndex_ = -1;
  hasAhead_ = ended_ = firstStampSet_ = false;
  demux_ = MovieDemux::Open(*source_, AVMEDIA_TYPE_VIDEO);
  return demux_ != nullptr;
}

// The frame number of a picture: its time from the first picture in frame
// times, rounded, always after the picture before it.
int64_t MovieReader::IndexOf(const AVFrame* frame) const {
  const int64_t next = lastIndex_ + 1;
  const int64_t stamp = frame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE || !firstStampSet_) return next;
  int64_t ticks = 0;
  if (__builtin_sub_overflow(stamp, firstStamp_, &ticks) || ticks <= 0) return next;
  const AVRational base = demux_->Stream()->time_base;
  if (base.num <= 0 || base.den <= 0) return next;
  const int64_t us = av_rescale_q(ticks, base, AVRational{1, 1000000});
  const int64_t limit = frameTimeUs_ * (lastIndex_ + kMaxFramesPerPicture);
  if (us < 0 || us > limit) return lastIndex_ + kMaxFramesPerPicture;
  return std::max(next, (us + frameTimeUs_ / 2) / frameTimeUs_);
}

bool MovieReader::DecodeAhead() {
  if (ended_ || !demux_->DecodeNext()) {
    ended_ = true;
    return false;
  }
  AVFrame* f = demux_->Frame();
  if (!firstStampSet_ && f->best_effort_timestamp != AV_NOPTS_VALUE) {
    firstStamp_ = f->best_effort_timestamp;
    firstStampSet_ = true;
  }
  lastIndex_ = IndexOf(f);
  av_frame_unref(ahead_);
  av_frame_move_ref(ahead_, f);
  aheadIndex_ = lastIndex_;
  hasAhead_ = true;
  return true;
}

bool MovieReader::StepToward(int64_t index, bool* failed) {
  *failed = false;
  index = std::clamp<int64_t>(index, 0, frameCount_ - 1);
  if (!demux_ || index < heldIndex_) {
    *failed = !Start();
    return false;
  }
  if (heldIndex_ == index) return true;
  if (!hasAhead_ && !DecodeAhead()) {
    // The stream ends early: the last picture it gave stays.
    *failed = heldIndex_ < 0;
    return !*failed;
  }
  if (aheadIndex_ > index && heldIndex_ >= 0) return true;
  std::swap(held_, ahead_);
  av_frame_unref(ahead_);
  heldIndex_ = aheadIndex_;
  hasAhead_ = false;
  return heldIndex_ >= index;
}

bool MovieReader::ShowFrame(int64_t index, KitSurface* out) {
  if (keepsPictures_) {
    const Picture& p = PictureOf(std::clamp<int64_t>(index, 0, frameCount_ - 1));
    if (p.converted && out && out->width == width_ && out->height == height_)
      for (int y = 0; y < height_; ++y) std::memcpy(out->Row(y), p.pixels.Row(y), static_cast<size_t>(width_) * 4);
    return true;
  }
  bool failed = false;
  // Each step decodes a picture, takes the one decoded ahead or rewinds once,
  // so this ends.
  while (!StepToward(index, &failed))
    if (failed) return false;
  Convert(out);
  return true;
}

void MovieReader::Convert(KitSurface* out) {
  if (heldIndex_ >= 0) ConvertFrame(held_, out);
}

bool MovieReader::ConvertFrame(const AVFrame* f, KitSurface* out) {
  if (f->width != width_ || f->height != height_ || !out || out->width != width_ || out->height != height_) return false;
  sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                              AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                              nullptr);
  if (!sws_) return false;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->pixels), nullptr, nullptr, nullptr};
  int lines[4] = {out->stride * 4, 0, 0, 0};
  sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, lines);
  // Movies are opaque whatever the converter wrote into the alpha byte.
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = out->Row(y);
    for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
  }
  return true;
}

#include "platform/movie/movie_reader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/kit_image.h"
#include "platform/kit_sound.h"
#include "platform/movie/movie_keep.h"

namespace {

constexpr int64_t kDefaultFrameTimeUs = 40000;

int64_t FrameTimeOf(const AVStream* st) {
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    const int64_t us = av_rescale(1000000, rate.den, rate.num);
    if (us >= 1 && us <= 10000000) return us;
  }
  return kDefaultFrameTimeUs;
}

}  // namespace

std::unique_ptr<MovieReader> MovieReader::Open(std::shared_ptr<const MovieSource> source) {
  if (!source) return nullptr;
  std::unique_ptr<MovieReader> r(new MovieReader());
  r->source_ = std::move(source);
  if (!r->Start(true)) return nullptr;
  r->holdsSound_ = r->demux_->HoldsSound();
  r->width_ = r->demux_->Decoder()->width;
  r->height_ = r->demux_->Decoder()->height;
  if (r->width_ <= 0 || r->height_ <= 0 || r->width_ > KIT_MAX_IMAGE_SIDE || r->height_ > KIT_MAX_IMAGE_SIDE ||
      static_cast<int64_t>(r->width_) * r->height_ > std::min(KIT_MAX_IMAGE_PIXELS, MovieMaxPicturePixels()))
    return nullptr;
  // A short movie is counted by decoding it and keeps its pictures: it then
  // plays and rewinds without opening its container and a decoder again, and
  // without a worker thread (the movie fuzz target's seeds under ASan: 145 to
  // 257 runs per CPU-second). Decoding stops once the pictures outgrow what
  // is kept: a longer movie's frames are counted from its packets alone, on
  // the game thread as it opens (100 s of 640 x 480 MP4 at 30 per second:
  // 490 ms to open when decoded whole, 9 to 11 ms now). Either way the count
  // is the same in every container (some write none, some an estimate).
  r->keepsPictures_ = true;
  while (r->keepsPictures_ && !r->numbers_.Full() && r->DecodeAhead()) r->KeepAhead();
  const int64_t decoded = r->numbers_.Count();
  if (decoded <= 0) return nullptr;
  if (r->keepsPictures_) {
    // Its demuxer stays, at the end: a movie holds its file while it lives.
    r->frameCount_ = decoded;
    r->sound_ = r->demux_->TakeSound();
    return r;
  }
  // Never fewer frames than the pictures decoded already reached; frames the
  // packets count past the last picture that decodes show that picture
  // (StepToward).
  r->frameCount_ = std::max(decoded, r->CountFramesFromPackets());
  if (!r->Start()) return nullptr;
  return r;
}

// The frames of a movie too long to keep, numbered from the time stamps of its
// video packets from the start, as decoding numbers its pictures. The two
// counts differ only where the decoder does not make one picture of each
// packet that holds one: a packet that does not decode (damaged bytes, a
// picture referring to one before the start of a cut stream) or that holds
// several pictures (MPEG-4 video with "packed" B-frames in AVI); where a time
// stamp goes back further than the reordering window (a joined stream), which
// decoding numbers as the next frame and the count puts in its place by time;
// and where the frame times are irregular in an MPEG program stream, whose
// packets mostly carry a decoding stamp only, which the decoder gives to the
// picture before. Playing then ends its pictures before or after the count:
// past the last picture decoded, that picture stays.
int64_t MovieReader::CountFramesFromPackets() {
  if (!Start()) return 0;
  MoviePacketFrameCount count(demux_->Stream()->time_base, frameTimeUs_);
  int64_t stamp = 0;
  while (!count.Full() && demux_->ReadPacketStamp(&stamp)) count.Add(stamp);
  return count.Finish();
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

// A short movie's sound track is decoded by the demuxer that counts its
// pictures, in the same pass, instead of opening the container and reading
// it again. The movie fuzz target's inputs (144, each 5 times) under ASan
// took 10.8 CPU-s against 37.7 for the first code (12.7 against 34.7 with
// the decoder's picture limit alone); opening a short movie with sound
// through the kit (bench_movie) costs the same within this machine's noise.
bool MovieReader::Start(bool shareSound) {
  demux_.reset();
  if (!held_) held_ = av_frame_alloc();
  if (!ahead_) ahead_ = av_frame_alloc();
  if (!held_ || !ahead_) return false;
  av_frame_unref(held_);
  av_frame_unref(ahead_);
  heldIndex_ = aheadIndex_ = -1;
  hasAhead_ = ended_ = false;
  demux_ = MovieDemux::Open(*source_, AVMEDIA_TYPE_VIDEO);
  if (!demux_) return false;
  const MovieKeepLimits& keep = MovieKeeping();
  if (shareSound && keep.pictureBytes > 0 && keep.soundSamples > 0)
    demux_->ShareSound(static_cast<int64_t>(keep.soundSamples / KIT_MIX_CHANNELS) + 4096, KIT_MIX_RATE);
  // The first open, in Open, reads the frame time; it stays.
  if (frameTimeUs_ == 0) frameTimeUs_ = FrameTimeOf(demux_->Stream());
  numbers_ = MovieFrameNumbers(demux_->Stream()->time_base, frameTimeUs_);
  return true;
}

bool MovieReader::DecodeAhead() {
  if (ended_ || !demux_->DecodeNext()) {
    ended_ = true;
    return false;
  }
  AVFrame* f = demux_->Frame();
  aheadIndex_ = numbers_.Next(f->best_effort_timestamp);
  av_frame_unref(ahead_);
  av_frame_move_ref(ahead_, f);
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

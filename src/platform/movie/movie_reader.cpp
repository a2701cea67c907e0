#include "platform/movie/movie_reader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/kit_image.h"

namespace {

// Bounds on outside data: decoding steps per frame request and packets
// counted at open keep a hostile file from stalling the game.
constexpr int64_t kMaxFrames = 1 << 20;
constexpr int kMaxPacketsPerFrame = 4096;
constexpr int kIoBufferSize = 32 * 1024;
constexpr int64_t kDefaultFrameTimeUs = 40000;

struct MemoryStream {
  const std::vector<uint8_t>* bytes = nullptr;
  int64_t pos = 0;
};

int ReadPacket(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<MemoryStream*>(opaque);
  const int64_t left = static_cast<int64_t>(m->bytes->size()) - m->pos;
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buf, m->bytes->data() + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemoryStream*>(opaque);
  const auto size = static_cast<int64_t>(m->bytes->size());
  if (whence & AVSEEK_SIZE) return size;
  int64_t to = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to = m->pos + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
  }
  if (to < 0 || to > size) return -1;
  m->pos = to;
  return to;
}

}  // namespace

struct MovieReader::Demux {
  MemoryStream stream;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int video = -1;
  bool flushed = false;

  ~Demux() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

std::unique_ptr<MovieReader> MovieReader::Open(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  std::unique_ptr<MovieReader> r(new MovieReader());
  r->bytes_ = std::move(bytes);
  if (!r->Start()) return nullptr;
  const AVStream* st = r->d_->fmt->streams[r->d_->video];
  r->width_ = r->d_->dec->width;
  r->height_ = r->d_->dec->height;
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

MovieReader::~MovieReader() = default;

bool MovieReader::Start() {
  d_ = std::make_unique<Demux>();
  decoded_ = -1;
  Demux& d = *d_;
  d.stream.bytes = &bytes_;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  d.io = avio_alloc_context(buffer, kIoBufferSize, 0, &d.stream, ReadPacket, nullptr, SeekStream);
  if (!d.io) {
    av_free(buffer);
    return false;
  }
  d.fmt = avformat_alloc_context();
  if (!d.fmt) return false;
  d.fmt->pb = d.io;
  d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&d.fmt, nullptr, nullptr, nullptr) < 0) return false;  // frees fmt on failure
  if (avformat_find_stream_info(d.fmt, nullptr) < 0) return false;
  const AVCodec* codec = nullptr;
  d.video = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (d.video < 0 || !codec) return false;
  d.dec = avcodec_alloc_context3(codec);
  if (!d.dec) return false;
  if (avcodec_parameters_to_context(d.dec, d.fmt->streams[d.video]->codecpar) < 0) return false;
  // One thread: the same bytes decode the same way on every machine.
  d.dec->thread_count = 1;
  if (avcodec_open2(d.dec, codec, nullptr) < 0) return false;
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  return d.frame && d.packet;
}

bool MovieReader::DecodeNext() {
  Demux& d = *d_;
  for (int steps = 0; steps < kMaxPacketsPerFrame; ++steps) {
    const int got = avcodec_receive_frame(d.dec, d.frame);
    if (got == 0) {
      ++decoded_;
      return true;
    }
    if (got != AVERROR(EAGAIN)) return false;
    if (d.flushed) return false;
    const int read = av_read_frame(d.fmt, d.packet);
    if (read < 0) {
      d.flushed = true;
      avcodec_send_packet(d.dec, nullptr);
      continue;
    }
    if (d.packet->stream_index == d.video) {
      const int sent = avcodec_send_packet(d.dec, d.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(d.packet);
        return false;
      }
    }
    av_packet_unref(d.packet);
  }
  return false;
}

bool MovieReader::ShowFrame(int64_t index, KitSurface* out) {
  index = std::clamp<int64_t>(index, 0, frameCount_ - 1);
  if (index == decoded_) return true;
  if (index < decoded_ && !Start()) return false;
  while (decoded_ < index)
    if (!DecodeNext()) break;
  if (decoded_ < 0) return false;
  Convert(out);
  return true;
}

void MovieReader::Convert(KitSurface* out) {
  Demux& d = *d_;
  const AVFrame* f = d.frame;
  if (f->width != width_ || f->height != height_ || !out || out->width != width_ || out->height != height_) return;
  d.sws = sws_getCachedContext(d.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                               nullptr);
  if (!d.sws) return;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->pixels), nullptr, nullptr, nullptr};
  int lines[4] = {out->stride * 4, 0, 0, 0};
  sws_scale(d.sws, f->data, f->linesize, 0, f->height, dst, lines);
  // Movies are opaque whatever the converter wrote into the alpha byte.
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = out->Row(y);
    for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
  }
}

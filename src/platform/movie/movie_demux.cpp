#include "platform/movie/movie_demux.h"

#include <algorithm>

#include "platform/kit_image.h"
#include "platform/movie/movie_keep.h"

namespace {

// Packets read for one decoded frame at most: a hostile file cannot stall the game.
constexpr int kMaxPacketsPerFrame = 4096;
constexpr int kIoBufferSize = 32 * 1024;

int ReadBytes(void* opaque, uint8_t* buf, int size) {
  const int n = static_cast<MovieByteStream*>(opaque)->Read(buf, size);
  return n > 0 ? n : AVERROR_EOF;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<MovieByteStream*>(opaque);
  if (whence & AVSEEK_SIZE) return s->Size();
  return s->Seek(offset, whence & ~AVSEEK_FORCE);
}

// A stream may declare a larger picture midway, which no reader shows. The
// decoder refuses one far larger than a movie may open with instead of
// allocating and clearing its frames; the factor leaves room for the scratch
// buffers and padding decoders size from the picture. Under ASan, the movie
// fuzz target's inputs (144, each 5 times): 46 CPU-s before, 15 after.
void LimitPictureGrowth(AVCodecContext* dec) {
  if (dec->codec_type != AVMEDIA_TYPE_VIDEO) return;
  const int64_t w = std::max(dec->width, dec->coded_width), h = std::max(dec->height, dec->coded_height);
  const int64_t opened = (w + 64) * (h + 64);
  dec->max_pixels = 16 * std::max(opened, std::min(KIT_MAX_IMAGE_PIXELS, MovieMaxPicturePixels()));
}

// A decoder for `stream`, or null.
AVCodecContext* OpenDecoder(const AVStream* stream, const AVCodec* codec) {
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  if (!dec) return nullptr;
  // One thread: the same bytes decode the same way on every machine.
  dec->thread_count = 1;
  if (avcodec_parameters_to_context(dec, stream->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0) {
    avcodec_free_context(&dec);
    return nullptr;
  }
  LimitPictureGrowth(dec);
  return dec;
}

}  // namespace

std::unique_ptr<MovieDemux> MovieDemux::Open(const MovieSource& source, AVMediaType kind) {
  std::unique_ptr<MovieDemux> d(new MovieDemux());
  if (!d->Start(source, kind)) return nullptr;
  return d;
}

MovieDemux::~MovieDemux() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&dec_);
  avcodec_free_context(&soundDec_);
  avformat_close_input(&fmt_);
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

bool MovieDemux::Start(const MovieSource& source, AVMediaType kind) {
  bytes_ = source.OpenStream();
  if (!bytes_) return false;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, bytes_.get(), ReadBytes, nullptr, SeekBytes);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  fmt_ = avformat_alloc_context();
  if (!fmt_) return false;
  fmt_->pb = io_;
  fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Opens after the first take the format it found: the bytes are the same.
  const AVInputFormat* known = source.KnownFormat();
  if (avformat_open_input(&fmt_, nullptr, known, nullptr) < 0) return false;  // frees fmt_ on failure
  if (!known) source.RememberFormat(fmt_->iformat);
  if (avformat_find_stream_info(fmt_, nullptr) < 0) return false;
  const AVCodec* soundCodec = nullptr;
  holdsSound_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &soundCodec, 0) >= 0 && soundCodec;
  const AVCodec* codec = nullptr;
  kind_ = kind;
  stream_ = av_find_best_stream(fmt_, kind, -1, -1, &codec, 0);
  if (stream_ < 0 || !codec) return false;
  // The other streams are skipped unread by the demuxer where it can.
  for (unsigned i = 0; i < fmt_->nb_streams; ++i)
    if (static_cast<int>(i) != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;
  dec_ = OpenDecoder(fmt_->streams[stream_], codec);
  if (!dec_) return false;
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  return frame_ && packet_;
}

bool MovieDemux::DecodeNext() {
  // Sound packets decoded on the side are not counted: the sound's own limit bounds them.
  for (int steps = 0; steps < kMaxPacketsPerFrame;) {
    const int got = avcodec_receive_frame(dec_, frame_);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN) || flushed_) return false;
    const int read = av_read_frame(fmt_, packet_);
    if (read < 0) {
      flushed_ = true;
      avcodec_send_packet(dec_, nullptr);
      if (sound_ && !SendSound(nullptr)) DropSound();
      soundEnded_ = true;
      continue;
    }
    if (sound_ && packet_->stream_index == soundStream_) {
      if (!SendSound(packet_)) DropSound();
      av_packet_unref(packet_);
      continue;
    }
    ++steps;
    // An empty packet holds no picture (Theora's repeated one); sent, it would
    // start the decoder's drain.
    if (packet_->stream_index == stream_ && packet_->size > 0) {
      const int sent = avcodec_send_packet(dec_, packet_);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(packet_);
        return false;
      }
    }
    av_packet_unref(packet_);
  }
  return false;
}

bool MovieDemux::ShareSound(int64_t maxSamples, int rate) {
  if (!holdsSound_ || soundDec_ || kind_ != AVMEDIA_TYPE_VIDEO || rate <= 0) return false;
  const AVCodec* codec = nullptr;
  soundStream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (soundStream_ < 0 || !codec) return false;
  soundDec_ = OpenDecoder(fmt_->streams[soundStream_], codec);
  if (!soundDec_) return false;
  fmt_->streams[soundStream_]->discard = AVDISCARD_DEFAULT;
  sound_ = std::make_unique<MovieSoundFrames>();
  maxSoundSamples_ = maxSamples;
  soundRate_ = rate;
  return true;
}

// The packet (null: the end) to the sound's decoder and its frames kept, the
// way a sound demuxer decodes them: the track ends at a packet the decoder
// fails on, or after too many packets without a frame. False when the track
// outgrows its limit.
bool MovieDemux::SendSound(const AVPacket* packet) {
  if (soundEnded_) return true;
  if (!packet || packet->size > 0) {
    const int sent = avcodec_send_packet(soundDec_, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
      soundEnded_ = true;
      return true;
    }
  }
  if (++soundPackets_ >= kMaxPacketsPerFrame) soundEnded_ = true;
  for (;;) {
    AVFrame* f = av_frame_alloc();
    if (!f) return false;
    const int got = avcodec_receive_frame(soundDec_, f);
    if (got != 0) {
      av_frame_free(&f);
      if (got != AVERROR(EAGAIN)) soundEnded_ = true;
      return true;
    }
    soundPackets_ = 0;
    sound_->frames.push_back(f);
    soundSamples_ += av_rescale(f->nb_samples, soundRate_, std::max(f->sample_rate, 1));
    if (soundSamples_ > maxSoundSamples_) return false;
  }
}

void MovieDemux::DropSound() {
  sound_.reset();
  avcodec_free_context(&soundDec_);
  fmt_->streams[soundStream_]->discard = AVDISCARD_ALL;
}

std::unique_ptr<MovieSoundFrames> MovieDemux::TakeSound() {
  if (!flushed_) return nullptr;
  return std::move(sound_);
}

bool MovieDemux::ReadPacketStamp(int64_t* stamp) {
  for (int steps = 0; steps < kMaxPacketsPerFrame; ++steps) {
    if (av_read_frame(fmt_, packet_) < 0) return false;
    const bool shown = packet_->stream_index == stream_ && packet_->size > 0 && !(packet_->flags & AV_PKT_FLAG_DISCARD);
    *stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
    av_packet_unref(packet_);
    if (shown) return true;
  }
  return false;
}

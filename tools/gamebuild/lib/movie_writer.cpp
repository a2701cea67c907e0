#include "movie_writer.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "gamebuild.h"

namespace gamebuild {
namespace {

using nlohmann::json;

struct Container {
  const char* name;
  const char* muxer;
  AVCodecID codec;
};

constexpr Container kContainers[] = {
    {"avi", "avi", AV_CODEC_ID_MPEG4},
    {"mp4", "mp4", AV_CODEC_ID_MPEG4},
    {"mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO},
    {"ogv", "ogg", AV_CODEC_ID_THEORA},
};

const Container& FindContainer(const std::string& name) {
  for (const Container& c : kContainers)
    if (name == c.name) return c;
  throw BuildError("movie: unknown container \"" + name + "\" (avi, mp4, mpg, ogv)");
}

// Owns every libav object of one encode so that a thrown error frees them.
struct Encode {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string path;
  ~Encode() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
    if (!path.empty()) std::remove(path.c_str());
  }
};

void Check(int result, const char* what) {
  if (result < 0) throw BuildError(std::string("movie: ") + what + " failed");
}

void FillFrame(AVFrame* f, int r, int g, int b) {
  // BT.601 limited range, as the decoders read it back.
  const int y = 16 + (65 * r + 129 * g + 25 * b + 128) / 256;
  const int u = 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
  const int v = 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
  for (int row = 0; row < f->height; ++row)
    for (int x = 0; x < f->width; ++x) f->data[0][row * f->linesize[0] + x] = static_cast<uint8_t>(y);
  for (int row = 0; row < f->height / 2; ++row)
    for (int x = 0; x < f->width / 2; ++x) {
      f->data[1][row * f->linesize[1] + x] = static_cast<uint8_t>(u);
      f->data[2][row * f->linesize[2] + x] = static_cast<uint8_t>(v);
    }
}

void Drain(Encode& e, AVStream* st) {
  for (;;) {
    const int got = avcodec_receive_packet(e.enc, e.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    Check(got, "encoding");
    av_packet_rescale_ts(e.packet, e.enc->time_base, st->time_base);
    e.packet->stream_index = st->index;
    Check(av_interleaved_write_frame(e.fmt, e.packet), "writing");
  }
}

}  // namespace

std::vector<uint8_t> BuildMovieFile(const json& file) {
  CheckKeys(file, {"path", "format", "container", "width", "height", "fps", "frames"}, "movie file");
  // No default container: a movie names the one it is made for.
  if (!file.contains("container") || !file["container"].is_string()) throw BuildError("movie: needs a \"container\"");
  const Container& c = FindContainer(file["container"].get<std::string>());
  const int width = file.value("width", 32), height = file.value("height", 24), fps = file.value("fps", 10);
  if (width < 16 || height < 16 || width > 1024 || height > 1024 || width % 2 || height % 2)
    throw BuildError("movie: width and height must be even, 16 to 1024");
  if (fps < 1 || fps > 60) throw BuildError("movie: fps must be 1 to 60");
  const json frames = file.value("frames", json::array({json::array({255, 0, 0})}));
  if (!frames.is_array() || frames.empty()) throw BuildError("movie: \"frames\" lists [r, g, b] colours");

  Encode e;
  char name[] = "/tmp/vesk-movie-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw BuildError("movie: no temporary file");
  close(fd);
  e.path = name;
  const AVCodec* codec = avcodec_find_encoder(c.codec);
  if (!codec) throw BuildError(std::string("movie: no encoder for ") + c.name);
  Check(avformat_alloc_output_context2(&e.fmt, nullptr, c.muxer, e.path.c_str()), "container");
  e.fmt->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* st = avformat_new_stream(e.fmt, nullptr);
  e.enc = avcodec_alloc_context3(codec);
  if (!st || !e.enc) throw BuildError("movie: out of memory");
  e.enc->width = width;
  e.enc->height = height;
  e.enc->pix_fmt = AV_PIX_FMT_YUV420P;
  e.enc->time_base = AVRational{1, fps};
  e.enc->framerate = AVRational{fps, 1};
  e.enc->gop_size = 4;
  e.enc->max_b_frames = 0;
  e.enc->bit_rate = 400000;
  e.enc->thread_count = 1;
  e.enc->flags |= AV_CODEC_FLAG_BITEXACT;
  if (e.fmt->oformat->flags & AVFMT_GLOBALHEADER) e.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(e.enc, codec, nullptr), "opening the encoder");
  Check(avcodec_parameters_from_context(st->codecpar, e.enc), "stream parameters");
  st->time_base = e.enc->time_base;
  st->avg_frame_rate = e.enc->framerate;
  Check(avio_open(&e.fmt->pb, e.path.c_str(), AVIO_FLAG_WRITE), "opening the output");
  Check(avformat_write_header(e.fmt, nullptr), "writing the header");
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.frame || !e.packet) throw BuildError("movie: out of memory");
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = width;
  e.frame->height = height;
  Check(av_frame_get_buffer(e.frame, 0), "frame buffer");
  int64_t pts = 0;
  for (const json& colour : frames) {
    if (!colour.is_array() || colour.size() != 3) throw BuildError("movie: a frame is [r, g, b]");
    Check(av_frame_make_writable(e.frame), "frame buffer");
    FillFrame(e.frame, colour[0].get<int>(), colour[1].get<int>(), colour[2].get<int>());
    e.frame->pts = pts++;
    Check(avcodec_send_frame(e.enc, e.frame), "encoding");
    Drain(e, st);
  }
  Check(avcodec_send_frame(e.enc, nullptr), "encoding");
  Drain(e, st);
  Check(av_write_trailer(e.fmt), "writing the trailer");
  avio_closep(&e.fmt->pb);
  std::ifstream in(e.path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gamebuild

/*
 * Encodes a list of plain colours as a short video, with an optional sine tone as its sound, and
 * returns the bytes of the file. BuildMovieFile checks the description and sets up the muxer and
 * encoders; then it fills one picture per colour, sends it, drains the finished packets into the
 * muxer and lets the tone catch up. One Encode object holds the libav state and the temporary
 * file's path, so an exception cleans up as well. The encoders must be flushed before the trailer,
 * and the output closed before it is read back.
 */
#include "movie_writer.h"

#include <unistd.h>

#include <cmath>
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
  // The name used in descriptions; muxer is libav's own short name, which differs for mpg and ogv.
  // The sound encoder is looked up by name, while for the picture libav picks its encoder for the
  // codec id.
  const char* name;
  const char* muxer;
  AVCodecID codec;
  const char* soundEncoder;
};

constexpr Container kContainers[] = {
    {"avi", "avi", AV_CODEC_ID_MPEG4, "mp2"},
    {"mp4", "mp4", AV_CODEC_ID_MPEG4, "aac"},
    {"mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, "mp2"},
    {"ogv", "ogg", AV_CODEC_ID_THEORA, "libvorbis"},
};

const Container& FindContainer(const std::string& name) {
  for (const Container& c : kContainers)
    if (name == c.name) return c;
  throw BuildError("movie: unknown container \"" + name + "\" (avi, mp4, mpg, ogv)");
}

// The sine tone of a movie's sound track.
struct Tone {
  // Zero means no tone, and BuildMovieFile then adds no sound stream.
  double hz = 0;
  int rate = 44100;
  double level = 0.5;
};

// Owns every libav object of one encode so that a thrown error frees them.
struct Encode {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVCodecContext* soundEnc = nullptr;
  AVFrame* soundFrame = nullptr;
  AVStream* soundStream = nullptr;
  // Counts samples per channel, including the silent padding, and so is also the time stamp of the
  // next sound frame.
  int64_t soundDone = 0;  // tone samples encoded
  std::string path;
  // The libav free functions used here accept null pointers, so an encode can be dropped at any
  // stage of its setup. The output has to be closed before the format context that points to it is
  // freed. Streams belong to that context, which is why soundStream is not freed separately.
  ~Encode() {
    av_frame_free(&soundFrame);
    avcodec_free_context(&soundEnc);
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

// Pure red (255, 0, 0) gives y = 16 + 16703 / 256 = 81, u = 128 - 9562 / 256 = 91 and v = 128 +
// 28688 / 256 = 240; the divisions round towards zero.
void FillFrame(AVFrame* f, int r, int g, int b) {
  // BT.601 limited range, as the decoders read it back.
  const int y = 16 + (65 * r + 129 * g + 25 * b + 128) / 256;
  const int u = 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
  const int v = 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
  // Rows are found through linesize, which can be larger than the width because libav may pad
  // them.
  for (int row = 0; row < f->height; ++row)
    for (int x = 0; x < f->width; ++x) f->data[0][row * f->linesize[0] + x] = static_cast<uint8_t>(y);
  // The colour planes have half the width and height, 16 by 12 for a 32 by 24 picture, which is
  // why BuildMovieFile insists on even sizes.
  for (int row = 0; row < f->height / 2; ++row)
    for (int x = 0; x < f->width / 2; ++x) {
      f->data[1][row * f->linesize[1] + x] = static_cast<uint8_t>(u);
      f->data[2][row * f->linesize[2] + x] = static_cast<uint8_t>(v);
    }
}

void Drain(Encode& e, AVCodecContext* enc, AVStream* st) {
  for (;;) {
    const int got = avcodec_receive_packet(enc, e.packet);
    // Both codes are normal ends: EAGAIN means the encoder wants another frame first, EOF that a
    // flushed encoder has handed out everything.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    Check(got, "encoding");
    // The encoder counts in its own time base, but the muxer may have chosen another for the
    // stream when the header was written, so the stream's value is read for each packet.
    av_packet_rescale_ts(e.packet, enc->time_base, st->time_base);
    e.packet->stream_index = st->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
    // used in the next round.
    Check(av_interleaved_write_frame(e.fmt, e.packet), "writing");
  }
}

Tone ReadTone(const json& file) {
  Tone t;
  if (!file.contains("tone")) return t;
  const json& tone = file["tone"];
  if (!tone.is_object()) throw BuildError("movie: \"tone\" is {\"hz\": ...}");
  CheckKeys(tone, {"hz", "rate", "level"}, "movie tone");
  if (!tone.contains("hz") || !tone["hz"].is_number()) throw BuildError("movie: a tone needs \"hz\"");
  t.hz = tone["hz"].get<double>();
  t.rate = tone.value("rate", 44100);
  t.level = tone.value("level", 0.5);
  // The negated comparison also turns away NaN, which a plain "hz <= 0" would let through.
  if (!(t.hz > 0) || t.hz > 20000) throw BuildError("movie: tone hz must be above 0, at most 20000");
  if (t.rate != 22050 && t.rate != 32000 && t.rate != 44100 && t.rate != 48000)
    throw BuildError("movie: tone rate must be 22050, 32000, 44100 or 48000");
  if (!(t.level >= 0) || t.level > 1) throw BuildError("movie: tone level must be 0 to 1");
  return t;
}

void AddSoundStream(Encode& e, const Container& c, const Tone& tone) {
  const AVCodec* codec = avcodec_find_encoder_by_name(c.soundEncoder);
  if (!codec) throw BuildError(std::string("movie: no sound encoder ") + c.soundEncoder);
  e.soundStream = avformat_new_stream(e.fmt, nullptr);
  e.soundEnc = avcodec_alloc_context3(codec);
  if (!e.soundStream || !e.soundEnc) throw BuildError("movie: out of memory");
  e.soundEnc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  e.soundEnc->sample_rate = tone.rate;
  av_channel_layout_default(&e.soundEnc->ch_layout, 2);
  e.soundEnc->bit_rate = 128000;
  e.soundEnc->time_base = AVRational{1, tone.rate};
  e.soundEnc->thread_count = 1;
  e.soundEnc->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers, mp4 among them, keep the codec setup in the file header. The encoder has to
  // know this before it is opened.
  if (e.fmt->oformat->flags & AVFMT_GLOBALHEADER) e.soundEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(e.soundEnc, codec, nullptr), "opening the sound encoder");
  // Copied only after opening, because the encoder fills in its setup data there.
  Check(avcodec_parameters_from_context(e.soundStream->codecpar, e.soundEnc), "sound stream parameters");
  e.soundStream->time_base = e.soundEnc->time_base;
  e.soundFrame = av_frame_alloc();
  if (!e.soundFrame) throw BuildError("movie: out of memory");
  e.soundFrame->format = e.soundEnc->sample_fmt;
  e.soundFrame->sample_rate = tone.rate;
  // An encoder with a fixed frame size states it once it is open; 0 means that it takes any size,
  // and 1024 is used then.
  e.soundFrame->nb_samples = e.soundEnc->frame_size > 0 ? e.soundEnc->frame_size : 1024;
  Check(av_channel_layout_copy(&e.soundFrame->ch_layout, &e.soundEnc->ch_layout), "sound layout");
  Check(av_frame_get_buffer(e.soundFrame, 0), "sound buffer");
}

// One sample of both channels in the encoder's sample format.
void PutSample(AVFrame* f, int i, double v) {
  // Planar formats have one buffer per channel, while packed ones alternate the channels in
  // data[0], so sample 3 goes to entries 6 and 7. The 16-bit formats scale by 32767: 0.5 becomes
  // 16384 after rounding.
  switch (f->format) {
    case AV_SAMPLE_FMT_FLTP:
      for (int ch = 0; ch < 2; ++ch) reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(v);
      break;
    case AV_SAMPLE_FMT_FLT:
      for (int ch = 0; ch < 2; ++ch) reinterpret_cast<float*>(f->data[0])[i * 2 + ch] = static_cast<float>(v);
      break;
    case AV_SAMPLE_FMT_S16P:
      for (int ch = 0; ch < 2; ++ch) reinterpret_cast<int16_t*>(f->data[ch])[i] = static_cast<int16_t>(std::lround(v * 32767));
      break;
    case AV_SAMPLE_FMT_S16:
      for (int ch = 0; ch < 2; ++ch)
        reinterpret_cast<int16_t*>(f->data[0])[i * 2 + ch] = static_cast<int16_t>(std::lround(v * 32767));
      break;
    default:
      throw BuildError("movie: sound encoder sample format not handled");
  }
}

// Encodes the tone up to sample `until` in whole encoder frames; the last
// frame (`last`) is padded with silence.
void EncodeTone(Encode& e, const Tone& tone, int64_t until, bool last) {
  AVFrame* f = e.soundFrame;
  const int64_t total = until;
  // With 44100 Hz, 10 fps and frames of 1024 samples, the first picture allows 4410 samples: four
  // frames are sent and 314 samples wait for the next call. If that was the only picture, the last
  // call sends one more frame with those 314 samples and 710 of silence.
  while (e.soundDone < total && (last || e.soundDone + f->nb_samples <= total)) {
    // The encoder may still hold the buffer of the previous frame; this call then provides a fresh
    // one, so that the old data is not overwritten.
    Check(av_frame_make_writable(f), "sound buffer");
    for (int i = 0; i < f->nb_samples; ++i) {
      const int64_t n = e.soundDone + i;
      // The phase comes from the sample's position in the whole track, so the wave runs on without
      // a jump between frames.
      const double v = n < total ? tone.level * std::sin(2.0 * M_PI * tone.hz * static_cast<double>(n) / tone.rate) : 0.0;
      PutSample(f, i, v);
    }
    f->pts = e.soundDone;
    e.soundDone += f->nb_samples;
    Check(avcodec_send_frame(e.soundEnc, f), "sound encoding");
    Drain(e, e.soundEnc, e.soundStream);
  }
}

}  // namespace

std::vector<uint8_t> BuildMovieFile(const json& file) {
  CheckKeys(file, {"path", "format", "container", "width", "height", "fps", "frames", "tone"}, "movie file");
  // No default container: a movie names the one it is made for.
  if (!file.contains("container") || !file["container"].is_string()) throw BuildError("movie: needs a \"container\"");
  const Container& c = FindContainer(file["container"].get<std::string>());
  const int width = file.value("width", 32), height = file.value("height", 24), fps = file.value("fps", 10);
  if (width < 16 || height < 16 || width > 1024 || height > 1024 || width % 2 || height % 2)
    throw BuildError("movie: width and height must be even, 16 to 1024");
  if (fps < 1 || fps > 60) throw BuildError("movie: fps must be 1 to 60");
  const json frames = file.value("frames", json::array({json::array({255, 0, 0})}));
  if (!frames.is_array() || frames.empty()) throw BuildError("movie: \"frames\" lists [r, g, b] colours");
  const Tone tone = ReadTone(file);

  Encode e;
  char name[] = "/tmp/vesk-movie-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw BuildError("movie: no temporary file");
  // mkstemp creates the file to reserve its name. The descriptor is not needed, since libav opens
  // the file by path.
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
  // Without B-frames the packets leave the encoder in the order in which the pictures are shown.
  e.enc->max_b_frames = 0;
  e.enc->bit_rate = 400000;
  e.enc->thread_count = 1;
  e.enc->flags |= AV_CODEC_FLAG_BITEXACT;
  if (e.fmt->oformat->flags & AVFMT_GLOBALHEADER) e.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(e.enc, codec, nullptr), "opening the encoder");
  Check(avcodec_parameters_from_context(st->codecpar, e.enc), "stream parameters");
  st->time_base = e.enc->time_base;
  st->avg_frame_rate = e.enc->framerate;
  // Streams have to be added before avformat_write_header, which fixes the layout of the file.
  if (tone.hz > 0) AddSoundStream(e, c, tone);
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
    Drain(e, e.enc, st);
    // The tone keeps pace with the pictures, so the muxer interleaves them.
    if (e.soundEnc) EncodeTone(e, tone, pts * tone.rate / fps, false);
  }
  // A null frame tells the encoder that no more input follows, so the Drain after it also gets the
  // packets still held back.
  Check(avcodec_send_frame(e.enc, nullptr), "encoding");
  Drain(e, e.enc, st);
  if (e.soundEnc) {
    // pts now equals the number of pictures, so the tone ends with the last one: 10 pictures at 10
    // fps make 44100 samples at 44100 Hz.
    EncodeTone(e, tone, pts * tone.rate / fps, true);
    Check(avcodec_send_frame(e.soundEnc, nullptr), "sound encoding");
    Drain(e, e.soundEnc, e.soundStream);
  }
  Check(av_write_trailer(e.fmt), "writing the trailer");
  // Closing writes out what is still buffered, so it must come before the file is read. It also
  // clears pb, which keeps the destructor from closing it again; the destructor removes the file
  // once the result has been built.
  avio_closep(&e.fmt->pb);
  std::ifstream in(e.path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gamebuild

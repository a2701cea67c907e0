// Internal: one demuxer and one decoder for the best stream of one kind
// (picture or sound) of a movie, reading through its own byte stream.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/movie/movie_source.h"

class MovieDemux {
 public:
  // Null when the source holds no decodable stream of that kind.
  static std::unique_ptr<MovieDemux> Open(const MovieSource& source, AVMediaType kind);
  ~MovieDemux();
  MovieDemux(const MovieDemux&) = delete;
  MovieDemux& operator=(const MovieDemux&) = delete;

  // The next decoded frame into Frame(). False at the end or when decoding
  // fails; the work per call is bounded whatever the bytes hold.
  bool DecodeNext();

  // Whether the movie holds a decodable sound track as well, whatever kind
  // this demuxer reads: a silent movie need not be opened again for its sound.
  bool HoldsSound() const { return holdsSound_; }

  AVFrame* Frame() { return frame_; }
  AVCodecContext* Decoder() { return dec_; }
  const AVStream* Stream() const { return fmt_->streams[stream_]; }

 private:
  MovieDemux() = default;
  bool Start(const MovieSource& source, AVMediaType kind);

  std::unique_ptr<MovieByteStream> bytes_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  bool flushed_ = false;
  bool holdsSound_ = false;
};

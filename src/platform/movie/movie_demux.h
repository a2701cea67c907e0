// Internal: one demuxer and one decoder for the best stream of one kind
// (picture or sound) of a movie, reading through its own byte stream. A
// picture demuxer may decode the sound track on the side as it reads.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/movie/movie_source.h"

// Decoded sound frames in the order the track gives them, owned.
struct MovieSoundFrames {
  std::deque<AVFrame*> frames;
  MovieSoundFrames() = default;
  MovieSoundFrames(const MovieSoundFrames&) = delete;
  MovieSoundFrames& operator=(const MovieSoundFrames&) = delete;
  ~MovieSoundFrames() {
    for (AVFrame* f : frames) av_frame_free(&f);
  }
};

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

  // The showing time stamp of the stream's next packet holding a picture, read
  // without decoding it: its presentation stamp, else its decoding stamp (what
  // the decoder falls back on), else AV_NOPTS_VALUE. Packets that hold no
  // picture to show are passed over: empty ones (a repeated picture) and those
  // the container marks as dropped (before an edit list's start). False at the
  // end; the work per call is bounded like DecodeNext's. A demuxer either
  // decodes or reads packets this way, not both.
  bool ReadPacketStamp(int64_t* stamp);

  // Whether the movie holds a decodable sound track as well, whatever kind
  // this demuxer reads: a silent movie need not be opened again for its sound.
  bool HoldsSound() const { return holdsSound_; }

  // A picture demuxer holding sound: from now on DecodeNext also decodes
  // the sound track's packets and keeps its frames, as long as they come to
  // at most `maxSamples` samples a channel at `rate`. False when that cannot
  // start.
  bool ShareSound(int64_t maxSamples, int rate);
  // The whole sound track, once DecodeNext reached the end of the movie
  // without the track outgrowing its limit or failing; else null.
  std::unique_ptr<MovieSoundFrames> TakeSound();

  AVFrame* Frame() { return frame_; }
  AVCodecContext* Decoder() { return dec_; }
  const AVStream* Stream() const { return fmt_->streams[stream_]; }

 private:
  MovieDemux() = default;
  bool Start(const MovieSource& source, AVMediaType kind);
  bool SendSound(const AVPacket* packet);
  void DropSound();

  std::unique_ptr<MovieByteStream> bytes_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  AVMediaType kind_ = AVMEDIA_TYPE_UNKNOWN;
  bool flushed_ = false;
  bool holdsSound_ = false;
  // Sound decoded on the side (ShareSound), while sound_ is set.
  AVCodecContext* soundDec_ = nullptr;
  int soundStream_ = -1;
  std::unique_ptr<MovieSoundFrames> sound_;
  int64_t soundSamples_ = 0, maxSoundSamples_ = 0;
  int soundRate_ = 0;
  int soundPackets_ = 0;  // sent since the last frame
  bool soundEnded_ = false;
};

// Internal: one movie's pictures, decoded from its source. Frame n is the
// picture shown from n frame times after the first one: its number comes from
// its time stamp (MovieFrameNumbers), so a picture the file stores once for
// several frames covers all of them. Going back rewinds to the start, so a
// given frame number always gives the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/movie/movie_demux.h"
#include "platform/movie/movie_frame_numbers.h"
#include "platform/surface.h"

struct SwsContext;

class MovieReader {
 public:
  // A decoded picture as shown: `pixels` has the movie's size; `converted`
  // false when the picture could not be converted (`pixels` is then blank).
  struct Picture {
    int64_t index = 0;  // the first frame it shows
    KitSurface pixels;
    bool converted = false;
  };

  // Null when the source holds no decodable video stream of an acceptable size.
  static std::unique_ptr<MovieReader> Open(std::shared_ptr<const MovieSource> source);
  ~MovieReader();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int64_t FrameTimeUs() const { return frameTimeUs_; }
  int64_t FrameCount() const { return frameCount_; }
  // Whether the movie holds a sound track a decoder can be found for.
  bool HoldsSound() const { return holdsSound_; }
  // With KeepsPictures: the sound track, decoded with the pictures by the
  // same demuxer (null when it was not read whole); once.
  std::unique_ptr<MovieSoundFrames> TakeSound() { return std::move(sound_); }
  // Microseconds the movie lasts: frame time x frame count.
  int64_t LengthUs() const { return frameTimeUs_ * frameCount_; }
  // One step toward holding frame `index`: rewinds to the start when it lies
  // behind, else decodes one frame. True once the decoder holds it, or the last
  // frame before it that could be decoded; `failed` when none can be.
  bool StepToward(int64_t index, bool* failed);
  // The frame held into `out`, which has the movie's size.
  void Convert(KitSurface* out);
  // StepToward until there, then Convert (with KeepsPictures, the kept
  // picture). False when no frame could be decoded.
  bool ShowFrame(int64_t index, KitSurface* out);

  // Whether counting kept every picture (short movies): frames then come
  // from PictureOf and the reader decodes nothing more. A longer movie is
  // counted from its packets once its pictures outgrow the keep limit.
  bool KeepsPictures() const { return keepsPictures_; }
  // With KeepsPictures: the picture frame `index` (0..count-1) shows.
  const Picture& PictureOf(int64_t index) const;

 private:
  MovieReader() = default;
  bool Start(bool shareSound = false);
  bool DecodeAhead();
  void KeepAhead();
  int64_t CountFramesFromPackets();
  bool ConvertFrame(const AVFrame* f, KitSurface* out);

  std::shared_ptr<const MovieSource> source_;
  std::unique_ptr<MovieDemux> demux_;
  SwsContext* sws_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t frameTimeUs_ = 0, frameCount_ = 0;
  // The picture held shows frames heldIndex_ up to the one before aheadIndex_.
  AVFrame* held_ = nullptr;
  AVFrame* ahead_ = nullptr;  // the next decoded picture, when hasAhead_
  int64_t heldIndex_ = -1, aheadIndex_ = -1;
  bool hasAhead_ = false;
  bool ended_ = false;          // the stream gave its last picture
  MovieFrameNumbers numbers_;   // of the pictures decoded since Start
  bool holdsSound_ = false;
  std::vector<Picture> pictures_;  // while counting, and with keepsPictures_
  int64_t pictureBytes_ = 0;
  bool keepsPictures_ = false;
  std::unique_ptr<MovieSoundFrames> sound_;
};

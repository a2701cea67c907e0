/*
 * Plays movies into kit images: an open movie is an image handle with a Movie record kept under
 * the same number. No timer moves it on; Advance works out the position from the virtual clock
 * when a call needs it. Calls that change playing, speed or position advance first, so that the
 * time already passed counts under the old settings, and then let SyncSound bring the mixer's
 * voice in line. The picture changes only when RefreshImageMovieFrame asks for it.
 */
#include "platform/kit_movie.h"
#include "platform/movie/kit_movie_for_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "platform/kit_core.h"
#include "platform/kit_image.h"
#include "platform/kit_sound.h"
#include "platform/movie/movie_frames.h"
#include "platform/movie/movie_reader.h"
#include "platform/movie/movie_sound.h"
#include "platform/movie/movie_source.h"
#include "platform/sound/audio_link.h"

namespace {

// Whole milliseconds and the rest are scaled apart, which keeps long positions further from
// overflow. At a mix rate of 48000, say, 1500500 us give 72000 + 24 = 72024 frames.
int64_t UsToMixFrames(int64_t us) { return us / 1000 * KIT_MIX_RATE / 1000 + us % 1000 * KIT_MIX_RATE / 1000000; }

struct Movie {
  std::unique_ptr<MovieFrameQueue> frames;  // decoded ahead on its own thread
  int64_t frameTimeUs = 0, frameCount = 0;
  int voice = 0;               // the mixer's voice of its sound track; 0 without one
  bool soundPlaying = false;   // what the voice was last told
  bool playing = false;
  int64_t basePositionUs = 0;  // position when the clock read baseClockUs
  int64_t baseClockUs = 0;
  double speed = 1.0;
  int volume = 10000;

  Movie() = default;
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;
  ~Movie() {
    if (voice) kit::DetachLastingVoice(voice);
  }
  int64_t LengthUs() const { return frameTimeUs * frameCount; }
};

// Never destroyed: a movie outliving the program's own teardown must not
// reach a mixer that is already gone.
std::map<int, std::unique_ptr<Movie>>& Movies() {
  static auto* movies = new std::map<int, std::unique_ptr<Movie>>();
  return *movies;
}

// The movie behind a live image; a movie whose image was deleted is dropped.
Movie* FindMovie(int image) {
  auto& all = Movies();
  auto it = all.find(image);
  if (it == all.end()) return nullptr;
  if (!FindImageSurface(image)) {
    all.erase(it);
    return nullptr;
  }
  return it->second.get();
}

// The sound follows the pictures: it plays while the movie plays at a speed
// above 0, from the movie's position whenever it starts or the movie moved.
void SyncSound(Movie& m, bool moved) {
  if (!m.voice) return;
  const bool audible = m.playing && m.speed > 0;
  // The seek comes before the start, so the voice never begins at an old place. Starting after a
  // pause seeks as well, which removes any drift between mixer and clock; callers have brought
  // basePositionUs up to date by then.
  if (moved || (audible && !m.soundPlaying)) kit::SeekMovieVoice(m.voice, UsToMixFrames(m.basePositionUs));
  if (audible != m.soundPlaying) kit::PlayMovieVoice(m.voice, audible);
  m.soundPlaying = audible;
}

// Advances a playing movie to the clock; at its end it stops there.
void Advance(Movie& m) {
  const int64_t now = VirtualClockMicroseconds();
  if (m.playing) {
    const double elapsed = static_cast<double>(now - m.baseClockUs) * m.speed;
    // At speed 1.5, 40000 us on the clock move the movie 60000 us. A clock that went backwards
    // leaves it where it is.
    const double pos = static_cast<double>(m.basePositionUs) + std::max(0.0, elapsed);
    const auto length = static_cast<double>(m.LengthUs());
    m.basePositionUs = pos >= length ? m.LengthUs() : static_cast<int64_t>(pos);
    if (pos >= length) m.playing = false;
  }
  // Moved on even while paused; otherwise the paused time would be added in one jump when play
  // resumes.
  m.baseClockUs = now;
  SyncSound(m, false);
}

// Raises only the ASCII letters of s, so tail must be given in upper case.
bool EndsWithNoCase(const char* s, const char* tail) {
  const size_t n = std::strlen(s), t = std::strlen(tail);
  if (n < t) return false;
  for (size_t i = 0; i < t; ++i) {
    char c = s[n - t + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool IsKitMovieFileName(const char* path) {
  if (!path || std::strlen(path) <= 3) return false;
  for (const char* ext : {".AVI", ".MP4", ".MPG", ".OGV"})
    if (EndsWithNoCase(path, ext)) return true;
  return false;
}

namespace {

int OpenMovie(std::shared_ptr<const MovieSource> source) {
  std::unique_ptr<MovieReader> reader = MovieReader::Open(source);
  if (!reader) return -1;
  const int image = CreateBlankImage(reader->Width(), reader->Height());
  // This also catches an image that could not be made.
  KitSurface* surface = FindImageSurface(image);
  if (!surface) return -1;
  // The first frame goes straight from the reader into the image, before the frame queue takes the
  // reader over. A movie whose first frame fails leaves no image behind.
  if (!reader->ShowFrame(0, surface)) {
    DeleteImage(image);
    return -1;
  }
  auto m = std::make_unique<Movie>();
  // A silent movie is not opened again to look for its sound: that was one
  // of its four opens when it plays and seeks back.
  std::unique_ptr<SoundDecoder> sound;
  if (reader->HoldsSound()) sound = OpenMovieSound(source, UsToMixFrames(reader->LengthUs()), reader->TakeSound());
  if (sound) {
    m->voice = kit::AttachMovieVoice(std::move(sound));
    kit::SetMovieVoiceVolume(m->voice, m->volume);
  }
  // Read before the move below, after which reader is null.
  m->frameTimeUs = reader->FrameTimeUs();
  m->frameCount = reader->FrameCount();
  m->frames = std::make_unique<MovieFrameQueue>(std::move(reader), 0);
  m->baseClockUs = VirtualClockMicroseconds();
  Movies()[image] = std::move(m);
  return image;
}

}  // namespace

int OpenImageMovieFile(const char* path) {
  if (!path) return -1;
  std::shared_ptr<MovieSource> source = FileMovieSource(path, CurrentMovieStreamReader());
  return source ? OpenMovie(std::move(source)) : -1;
}

int OpenImageMovieFromMemory(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return -1;
  return OpenMovie(MemoryMovieSource(std::move(bytes)));
}

int PlayImageMovie(int image, int play, int) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  // A movie standing at its end does not start again; it has to be sought back first. Pausing
  // takes this same path with play at 0.
  m->playing = play != 0 && m->basePositionUs < m->LengthUs();
  SyncSound(*m, false);
  return 0;
}

int PauseImageMovie(int image, int) { return PlayImageMovie(image, 0, 0); }

int SeekImageMovie(int image, int64_t milliseconds) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  // The end is rounded down to whole milliseconds: a length of 3336600 us allows 3336 ms at most,
  // so a playing movie sought there still runs its last 600 us. With a length in whole
  // milliseconds the next check stops it at once.
  const int64_t ms = std::clamp<int64_t>(milliseconds, 0, m->LengthUs() / 1000);
  m->basePositionUs = ms * 1000;
  if (m->basePositionUs >= m->LengthUs()) m->playing = false;
  // Marked as moved, so that a voice already playing, or one that is paused, jumps too.
  SyncSound(*m, true);
  return 0;
}

int SetImageMovieSpeed(int image, double speed) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  // Zero, negative, infinite and NaN speeds all become 0: the position stands still and the sound
  // stops, but the movie still counts as playing.
  m->speed = std::isfinite(speed) && speed > 0 ? std::min(speed, 1000.0) : 0.0;
  // Set before SyncSound may start the voice. At speed 0 the old rate stays, as the voice is
  // silent then.
  if (m->voice && m->speed > 0) kit::SetMovieVoiceRate(m->voice, static_cast<int>(std::lround(KIT_MIX_RATE * m->speed)));
  SyncSound(*m, false);
  return 0;
}

int SetImageMovieVolume(int volume, int image) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  m->volume = std::clamp(volume, 0, 10000);
  if (m->voice) kit::SetMovieVoiceVolume(m->voice, m->volume);
  return 0;
}

int GetImageMovieVolume(int image) {
  Movie* m = FindMovie(image);
  return m ? m->volume : -1;
}

int64_t GetImageMoviePosition(int image) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  return m->basePositionUs / 1000;
}

int GetImageMovieState(int image) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  return m->playing ? 1 : 0;
}

int64_t GetImageMovieFrameTime(int image) {
  Movie* m = FindMovie(image);
  return m ? m->frameTimeUs : -1;
}

int64_t GetImageMovieFrameCount(int image) {
  Movie* m = FindMovie(image);
  return m ? m->frameCount : -1;
}

int RefreshImageMovieFrame(int image) {
  Movie* m = FindMovie(image);
  if (!m) return -1;
  Advance(*m);
  KitSurface* surface = FindImageSurface(image);
  // Rounded down: with 40000 us a frame, position 100000 shows frame 2.
  const int64_t index = m->basePositionUs / m->frameTimeUs;
  return surface && m->frames->ShowFrame(index, surface) ? 0 : -1;
}

// Destroying the record also detaches its voice; the image itself is not deleted here.
void CloseImageMovie(int image) { Movies().erase(image); }

void ResetImageMovies() { Movies().clear(); }

int CountImageMovies() {
  auto& all = Movies();
  // Erasing gives the next entry, so the walk goes on while dead movies are dropped.
  for (auto it = all.begin(); it != all.end();) it = FindImageSurface(it->first) ? std::next(it) : all.erase(it);
  return static_cast<int>(all.size());
}

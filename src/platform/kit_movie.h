// Movies shown as images: a movie file opens as an image handle whose pixels
// are the current frame. Frames follow the kit clock (the virtual clock in
// headless runs), so the same virtual time always shows the same frame.
// The sound track plays through the kit's mixer, converted to its format,
// following play, pause, seek, speed (as a change of pitch, like a sound's
// frequency) and volume; no deletion of sounds stops it, deleting the image does.
// Each movie decodes its pictures a few frames ahead on a worker thread of its
// own (joined when the movie is freed); the game thread takes the frame of
// the moment, waiting for it when it is not decoded yet. A short movie keeps
// its pictures and its sound in memory from its opening instead (a few MiB at
// most): playing and rewinding it decode nothing again.
// Every operation on a handle that is not a live movie returns -1.
#pragma once

#include <cstdint>
#include <vector>

// True when the name ends in ".AVI", ".MP4", ".MPG" or ".OGV" in any case.
bool IsKitMovieFileName(const char* path);

// ---- reading movie files ------------------------------------------------------
// Movie files are never read whole: each movie reads its file a chunk at a
// time through these operations, with several streams of one file open at
// once (pictures and sound). A stream is used by one thread at a time, but
// not always the game thread, so the operations must be safe to call from
// any thread for different streams.
struct KitStreamReader {
  intptr_t (*open)(const char* path);                           // 0 when it cannot be opened
  int64_t (*read)(intptr_t stream, void* buffer, int64_t size);  // bytes read; 0 at the end
  int (*seek)(intptr_t stream, int64_t offset, int origin);       // origin 0 start, 1 current, 2 end; 0 or -1
  int64_t (*tell)(intptr_t stream);                               // -1 on failure
  void (*close)(intptr_t stream);
};
// The reader of the movies opened from now on (a copy is kept); null restores
// the plain reader of regular files.
void SetMovieStreamReader(const KitStreamReader* reader);
// True while a reader other than the plain one is set.
bool MovieStreamReaderSet();
// Opens a movie file through the stream reader (LoadImageFile does for movie
// names). -1 when it cannot be opened or holds no decodable video.
int OpenImageMovieFile(const char* path);


// play 1 plays from the current position, 0 pauses. -1 for a still image.
int PlayImageMovie(int image, int play, int reserved = 0);
int PauseImageMovie(int image, int reserved = 0);
// Position in milliseconds, clamped to 0..length; playing state is kept.
int SeekImageMovie(int image, int64_t milliseconds);
// 1.0 is normal speed; negative or non-finite speeds count as 0.
int SetImageMovieSpeed(int image, double speed);
// 0..10000 (clamped): the movie's sound plays as a sound of volume
// 255 x volume / 10000 would (the sound volume curve of kit_sound.h).
int SetImageMovieVolume(int volume, int image);

// Milliseconds played; a movie that reached its end stops there.
int64_t GetImageMoviePosition(int image);
// 1 playing, 0 paused or stopped at the end.
int GetImageMovieState(int image);
// Microseconds per frame, and the number of frames.
int64_t GetImageMovieFrameTime(int image);
int64_t GetImageMovieFrameCount(int image);

// Brings the image's pixels to the frame of the current position. 0, or -1.
int RefreshImageMovieFrame(int image);

// Frees the movie of an image that is being deleted (its sound stops now).
void CloseImageMovie(int image);
// Frees every movie (the image handles are the image table's).
void ResetImageMovies();

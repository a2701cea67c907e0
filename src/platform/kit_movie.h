// Movies shown as images: a movie file opens as an image handle whose pixels
// are the current frame. Frames follow the kit clock (the virtual clock in
// headless runs), so the same virtual time always shows the same frame.
// The sound track plays through the kit's mixer, converted to its format,
// following play, pause, seek, speed (as a change of pitch, like a sound's
// frequency) and volume; no deletion of sounds stops it, deleting the image does.
// Every operation on a handle that is not a live movie returns -1.
#pragma once

#include <cstdint>
#include <vector>

// True when the name ends in ".AVI", ".MP4", ".MPG" or ".OGV" in any case.
bool IsKitMovieFileName(const char* path);

// Opens movie bytes (any container and codec the decoder libraries read) as an
// image of the movie's size showing its first frame, paused at 0. -1 when the
// bytes hold no decodable video.
int OpenImageMovieFromMemory(std::vector<uint8_t> bytes);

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
int GetImageMovieVolume(int image);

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
int CountImageMovies();

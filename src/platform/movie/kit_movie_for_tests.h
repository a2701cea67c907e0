// The program never calls these: tests use them to feed movies of their own and read back what the game set.
#pragma once

#include <cstdint>
#include <vector>

// Opens movie bytes in memory (any container and codec the decoder libraries read) as an
// image of the movie's size showing its first frame, paused at 0. -1 when the
// bytes hold no decodable video.
int OpenImageMovieFromMemory(std::vector<uint8_t> bytes);

// The volume in force, -1 for no movie.
int GetImageMovieVolume(int image);

// The movies open (those whose image was deleted no longer count).
int CountImageMovies();

// The movie side of pictures: starting a movie a picture loads, restarting
// one it shows again, the per-update movie step and the movie selectors.
#pragma once

#include <cstdint>
#include <string>

class Game_Picture;

// The player's volume (0..10000) for a picture volume in percent under the
// music volume correction in percent: 10000 - (100 - p x c / 100)^3 / 100,
// in 64 bits and clamped, so large corrections neither wrap nor go negative.
int32_t PictureMovieKitVolume(int64_t percent, int64_t correction);

// A freshly loaded movie plays from its start at the corrected volume and
// the picture's movie fields take their starting values. Nothing for a still image.
void StartLoadedPictureMovie(Game_Picture& p, int32_t image, const std::string& path);
// A shown movie always plays from its start.
void RestartPictureMovie(int32_t image);
// The update's movie step: pending settings reach the player, then the play
// state is read back, a looping movie starts again at its end and the image
// shows the frame of the moment.
void StepPictureMovie(Game_Picture& p);
// Selectors 21 (position in ms) and 22 (length in ms).
int32_t PictureMoviePosition(int32_t image);
int32_t PictureMovieLength(int32_t image);

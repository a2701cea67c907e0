// Test play, F7: every picture in display as a paged list over the frozen
// frame, with its values, the events that last showed and moved it, and a
// thumbnail of where it lies on the screen. Runs its own input loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class Game_Picture;

void ShowPictureListOverlay();

// One event record as line 3 of an entry shows it: " Map3 Ev5 / 12行 ".
std::string PictureEventText(const std::array<int32_t, 4>& record, bool moved);
// The source column of an entry: a string picture's text made plain and cut,
// line breaks as the two characters "\n"; otherwise the file name.
std::string PictureSourceText(const Game_Picture& picture);
// A moving value: target + (start - target) × remaining / duration, with the
// remaining frames at least 0 and the duration at least 1.
int MovingInt(int32_t target, int32_t start, int32_t remaining, int32_t duration);
double MovingDouble(double target, double start, int32_t remaining, int32_t duration);

void ResetPictureListOverlay();

// The screenshot key (Print Screen, Scroll Lock or Pause): the frame as a PNG
// file, a notice over the game, and a wait for the player.
#pragma once

#include <ctime>
#include <string>

// Whether this frame takes a screenshot: the window active, the player's and
// the game's settings allowing it, and a key of the print-screen group held.
bool ScreenshotKeyWanted();
void TakeScreenshotFromKey();

// "ScreenShot_2026_1212_21_05_09.png" for that local time.
std::string ScreenshotFileName(const std::tm& local);
// The first of "name.png", "name_2.png", "name_3.png", ... in `folder` (ends
// in "/") that does not exist yet: a shot never replaces another.
std::string UnusedScreenshotPath(const std::string& folder, const std::string& fileName);
// The game title as one folder name: no separators, control characters or
// characters the desktop's file managers refuse, cut on a character boundary.
std::string SafeFolderName(const std::string& title);
// Where screenshots go when the game folder cannot be written: the player's
// pictures folder, in a subfolder named after the game.
std::string FallbackScreenshotFolder();

// In-game reports of errors in game data and scripts, with the error log.
#pragma once

#include <string>

// Shows a three-line report over the current picture, appends it to
// "Game_ErrorLog.txt" and the debug log, and waits for the player.
// `flushSaves` writes pending save files first.
void ShowErrorOverlay(int flushSaves, std::string line1, std::string line2, std::string line3);

// The location of the running command ("処理地点:【..."), through the catalogue.
void FormatErrorLocation(std::string& out);

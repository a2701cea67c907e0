// The process-wide values that start-up sets from the command line, the
// folders and the basic data; every layer reads them.
#pragma once

#include <string>
#include <vector>

#include "platform/kit_core.h"

extern std::string CommandLineText;   // the whole command line, kept for a relaunch
extern int TestPlayMode;              // 1 with "Test_Of_Main"
extern std::string DataFolder;        // relative to ExeFolder, ends in "/"
extern std::string ExeFolder;         // the game folder (current directory at start), "/" separators, ends in "/"
extern std::string BasePath;          // ExeFolder + DataFolder
extern std::string ArchiveExtension;  // with its dot
extern int TestPlayDebugFlags;
extern int ChipSize;
extern int WindowScale;
extern int ScreenPixelWidth;
extern int ScreenPixelHeight;
extern int FramesPerTick;
extern int MidiAvailable;
extern int MainWindowMaximised;
extern KitRect StartMonitorRect;
extern std::string StartClipboardText;
extern std::vector<std::string> PreloadedArchives;
extern std::vector<std::string> PrivateFontFiles;
extern int ResetHistory;

// Puts every value above back to its program-load default (tests).
void ResetStartupGlobals();

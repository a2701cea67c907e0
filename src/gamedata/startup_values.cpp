/*
 * Defines the start-up globals with their load-time defaults, and a reset that assigns those
 * defaults again. Each default is written twice, so a changed value or a new variable must be
 * entered in both places, or a reset leaves a state that differs from program load.
 */
#include "gamedata/startup_values.h"

std::string CommandLineText;
int TestPlayMode = 0;
// Needs its trailing slash: the tileset loader appends the file name directly.
std::string DataFolder = "Data/";
std::string ExeFolder;
std::string BasePath;
std::string ArchiveExtension = ".vesk";
int TestPlayDebugFlags = 0;
int ChipSize = 32;
int WindowScale = 1;
int ScreenPixelWidth = 640;
int ScreenPixelHeight = 480;
int FramesPerTick = 1;
int MidiAvailable = 0;
int MainWindowMaximised = 0;
KitRect StartMonitorRect;
std::string StartClipboardText;
std::vector<std::string> PreloadedArchives;
std::vector<std::string> PrivateFontFiles;
int ResetHistory = 0;

void ResetStartupGlobals() {
  CommandLineText.clear();
  TestPlayMode = 0;
  DataFolder = "Data/";
  ExeFolder.clear();
  BasePath.clear();
  ArchiveExtension = ".vesk";
  TestPlayDebugFlags = 0;
  ChipSize = 32;
  WindowScale = 1;
  ScreenPixelWidth = 640;
  ScreenPixelHeight = 480;
  FramesPerTick = 1;
  MidiAvailable = 0;
  MainWindowMaximised = 0;
  StartMonitorRect = KitRect{};
  StartClipboardText.clear();
  PreloadedArchives.clear();
  PrivateFontFiles.clear();
  ResetHistory = 0;
}

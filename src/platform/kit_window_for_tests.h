// The program never calls these: tests use them to read back what the screen-mode settings did to the window.
#pragma once

bool IsMainWindowMaximised();

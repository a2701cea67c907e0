// The program never calls this: tests run every game-file open through both resolutions beneath the game folder.
#pragma once

// The resolution in use: the kernel's (default) or the walk that stands in
// for it where the kernel lacks it.
void UseKernelBeneathResolution(bool on);

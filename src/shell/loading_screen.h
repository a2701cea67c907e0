// The loading screen: a background and a gauge image named in the basic data,
// shown while the runtime starts and while it passes a title point, with fades
// from and to black.
#pragma once

// Steps of DrawLoadingScreen besides the drawn ones (-100 to 199).
constexpr int LOADING_SCREEN_LOAD = -1000;
constexpr int LOADING_SCREEN_RELEASE = -999;

struct LoadingImageHandles {
  int background = -1;  // image handle, -1 none
  int gauge = -1;
  int backgroundWidth = 0;
  int backgroundHeight = 0;
  int gaugeWidth = 0;
  int gaugeHeight = 0;
  int additiveGauge = 0;  // set once a gauge name held "<LIGHT>"; never cleared
};

extern LoadingImageHandles LoadingImages;

// -1000 loads the two images, -999 releases them, -100 to 199 draws one frame
// at that step onto the back screen and presents it (below 0 fading from
// black, 0 to 100 the gauge's progress, above 100 fading to black); any other
// value does nothing.
void DrawLoadingScreen(int step);

// Releases the images and forgets the additive flag (tests).
void ResetLoadingScreen();

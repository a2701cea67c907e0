// The test-play overlay of debug data, drawn over the finished frame while F8
// is held.
#pragma once

void DrawDebugDataOverlay();

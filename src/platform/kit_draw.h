// Drawing half of the platform kit: draw target, draw state and draw calls.
//
// Every draw clips to the current draw target and to its source image (a
// sub-image never shows pixels of its neighbours, bilinear sampling included)
// and goes through the blend equations documented in render/blend.cpp.
// Draws taking `trans` honour the source's alpha when it is non-zero; with 0
// the source is drawn as opaque. Draw calls return 0, or -1 when the image
// handle is dead (nothing is drawn).
#pragma once

#include <cstdint>

#include "platform/surface.h"

// Chooses the surface that draw calls write to: KIT_BACK_SCREEN or an image
// handle made as a render target. Returns 0, or -1 for an unknown handle
// (the target then stays as it was).
int SetDrawTarget(int handle);
int GetDrawTarget();

// The surface behind the current draw target (the back screen when none).
KitSurface& CurrentDrawSurface();

// Fills the whole current draw target with opaque black.
void ClearDrawScreen();

// ---- draw state -------------------------------------------------------------------
// Modes: 0 none, 1 alpha (param = opacity), 2 additive, 3 subtractive,
// 4 multiplicative, 10 inverted source, 11 multiplicative with alpha.
void SetDrawBlend(int mode, int param);
// Per-channel multiplier of the source colour; 255 leaves it unchanged.
// Values outside 0..255 are clamped.
void SetDrawBrightness(int r, int g, int b);
// 0 nearest neighbour; any other value bilinear.
void SetSamplingMode(int mode);
// Back to the state at start (drawing state, images, masks, soft images).
void ResetKitDrawing();

// Draws an 8-bit coverage mask (0..255, `pitch` bytes per row) in one packed
// colour onto the current draw target with its top-left corner at (x, y),
// the coverage acting as the source alpha under the current blend mode,
// brightness and screen mask. Text drawing goes through this call.
void DrawCoverageMask(const uint8_t* coverage, int pitch, int w, int h, int x, int y, uint32_t color);

// ---- images ----------------------------------------------------------------------
int DrawImage(int x, int y, int image, int trans);
// The rectangle (srcX, srcY, w, h) of the image at (x, y), unscaled.
int DrawImagePart(int x, int y, int srcX, int srcY, int w, int h, int image, int trans);
// The image stretched over (x1, y1)-(x2, y2); x2 < x1 or y2 < y1 mirror it.
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int trans);
int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int trans);
// Centred on (x, y), scaled by `scale`, turned by `angle` radians (clockwise on screen).
int DrawImageRotatedF(float x, float y, double scale, double angle, int image, int trans, int flipX = 0,
                      int flipY = 0);
// The image point (cx, cy) placed on (x, y), scaled by (sx, sy) and turned about it.
int DrawImageRotatedPivot(int x, int y, int cx, int cy, double sx, double sy, double angle, int image, int trans,
                          int flipX = 0, int flipY = 0);
int DrawImageRotatedPivotFastF(float x, float y, float cx, float cy, float sx, float sy, float angle, int image,
                               int trans, int flipX = 0, int flipY = 0);
// Four free corners: top-left, top-right, bottom-right, bottom-left. Drawn as the
// two triangles (TL, TR, BR) and (TL, BR, BL), each mapped affinely.
int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int image,
                   int trans);
// Fills (l, t)-(r, b) with the image repeated: the image pixel (tx, ty) lies at
// (l, t), tiles are `scale` times the image size, and the pattern is turned by
// `angle` radians about the rectangle's centre.
int DrawImageTiled(int l, int t, int r, int b, int tx, int ty, double scale, double angle, int image, int trans);
// Transition: draws `image` at (x, y) through the grey `blendMask` (see
// LoadTransitionMaskImage); border 0..255 and border range (the equation is
// documented beside the code in render/draw_image.cpp).
int DrawImageThroughBlendMask(int x, int y, int image, int blendMask, int border, int range);

// ---- shapes ----------------------------------------------------------------------
// The rectangle (x1, y1)-(x2, y2), right and bottom edges excluded.
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t color, int fill);
// A line of the given thickness (0 and 1 draw a one-pixel line).
int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t color, int thickness);
int DrawEllipse(int x, int y, int rx, int ry, uint32_t color, int fill, int thickness = 1);
int DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill);

// Keeps the whole draw state of the moment it is made (target, blend mode and
// parameter, brightness, sampling mode, whether the mask layer masks) and
// puts it back when it goes out of scope, so a draw that changes it for a
// while cannot leave it changed on any way out.
class ScopedDrawState {
 public:
  ScopedDrawState();
  ~ScopedDrawState();
  ScopedDrawState(const ScopedDrawState&) = delete;
  ScopedDrawState& operator=(const ScopedDrawState&) = delete;

 private:
  int target_;
  int blendMode_, blendParam_;
  int brightR_, brightG_, brightB_;
  int samplingMode_;
  bool masked_;
};

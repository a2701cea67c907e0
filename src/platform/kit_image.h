// Images of the platform kit: int handles (1 and up, never reused; 0 and -1
// mean none; KIT_BACK_SCREEN the back screen), loaders, render targets,
// sub-images, soft images, the screen mask and screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

// ---- reading files ------------------------------------------------------------
// Every load by path reads the whole file through this reader, so that the
// game-file layer (archives) can serve images. Returns false when the file
// cannot be read. Passing an empty function restores the plain file reader.
using KitFileReader = std::function<bool(const std::string& path, std::vector<uint8_t>* bytes)>;
void SetImageFileReader(KitFileReader reader);
// True while a reader other than the plain file reader is set.
bool ImageFileReaderSet();
bool ReadFileWithKitReader(const std::string& path, std::vector<uint8_t>* bytes);

// Largest width or height accepted from a file, and largest pixel count.
constexpr int KIT_MAX_IMAGE_SIDE = 16384;
constexpr int64_t KIT_MAX_IMAGE_PIXELS = 64LL * 1024 * 1024;

// ---- images -------------------------------------------------------------------
// PNG, JPEG, TIFF and BMP. -1 on any failure (missing, corrupt, truncated,
// oversized). Loaded images keep their alpha (opaque formats get 255).
int LoadImageFile(const char* path, int reserved = 0);
int CreateImageFromMemory(const void* data, int64_t size);
// Decode again into an existing handle; the handle and its sub-images stay
// valid (sub-images are clipped to the new size). 0, or -1 when the handle is
// not a live loaded image or the data does not decode (the image is then unchanged).
int ReloadImageFile(const char* path, int handle, int reserved = 0);
int ReloadImageFromMemory(const void* data, int64_t size, int handle);
// A transition mask: the file's luminance, kept as a grey image for
// DrawImageThroughBlendMask.
int LoadTransitionMaskImage(const char* path);

// An opaque black image (no alpha channel) of w x h.
int CreateBlankImage(int w, int h);
// A drawable image. With alpha it starts fully transparent (0x00000000),
// without alpha opaque black.
int CreateRenderTarget(int w, int h, int withAlpha = 0);
// A view of (x, y, w, h) of `image` sharing its pixels (clipped to the image);
// -1 when the rectangle lies wholly outside or the image is not live. The view
// keeps working after its parent is deleted (it keeps the pixels alive).
int DeriveSubImage(int x, int y, int w, int h, int image);
// 0 with the size, or -1 (and 0, 0) for a dead handle. KIT_BACK_SCREEN works too.
int GetImageSize(int image, int* w, int* h);
// Deleting -1, 0 or a dead handle does nothing. Returns 0, or -1 when nothing was deleted.
int DeleteImage(int image);
void DeleteAllImages(int reserved = 0);
int CountLiveImages();
// The surface behind a handle (KIT_BACK_SCREEN included); null when dead.
KitSurface* FindImageSurface(int image);

// Copies the rectangle (x1, y1)-(x2, y2) of the current draw target into
// `image` at its top-left corner (clipped to both). 0, or -1 for a dead handle.
int CaptureDrawTargetToImage(int x1, int y1, int x2, int y2, int image);

// ---- soft images (pixels in memory, never drawn directly) --------------------
int CreateSoftImage(int w, int h);
int CaptureDrawTargetToSoftImage(int x1, int y1, int x2, int y2, int soft);
int CreateImageFromSoftImage(int soft);
int DeleteSoftImage(int soft);
void DeleteAllSoftImages();
KitSurface* FindSoftImageSurface(int soft);

// ---- screenshots -------------------------------------------------------------
// The rectangle (x1, y1)-(x2, y2) of `image` as PNG at the given compression
// level (0..9). 0, or -1 on failure.
int SaveRenderTargetPng(int image, int x1, int y1, int x2, int y2, const char* path, int compression = 6);
// The rectangle of the current draw target as JPEG with quality 1..100;
// `chroma422` selects 2 x 1 chroma subsampling (else 4:4:4). 0, or -1.
int SaveDrawTargetJpeg(int x1, int y1, int x2, int y2, const char* path, int quality, int chroma422);

// ---- screen mask ---------------------------------------------------------------
// The mask layer covers the back screen. Mask values: 0 lets drawing through,
// 255 blocks it. CreateMaskLayer makes it (all 0) and switches masking on.
int CreateMaskLayer();
void DeleteMaskLayer();
// Fills the layer: 0 lets everything through, any other value blocks everything.
void FillMaskLayer(int value);
// Mask images: the image's luminance (0.299 R + 0.587 G + 0.114 B) per pixel,
// so black lets drawing through and white blocks it.
int LoadMaskImage(const char* path);
int GetMaskImageSize(int* w, int* h, int mask);
// Copies a mask image into the layer at (x, y). transMode 1: mask pixels of
// 255 (white) leave the layer unchanged. 0, or -1 for a dead handle.
int DrawIntoMaskLayer(int mask, int x, int y, int transMode);
int DeleteMaskImage(int mask);
void DeleteAllMaskImages();
void EnableMaskLayer(int on);

// ---- filters -------------------------------------------------------------------
// ApplyImageFilter(image, kind, ...): 1 Gaussian blur (pixel width, strength),
// 5 hue/saturation/brightness (absolute, hue, saturation, brightness),
// 6 inversion, 7 levels (min, max, gamma x 100, out min, out max).
// The equations are documented beside the code (render/filters.cpp).
// 0, or -1 for a dead handle or unknown kind.
int ApplyImageFilter(int image, int kind, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, int p5 = 0);

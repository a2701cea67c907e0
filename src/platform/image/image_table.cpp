/*
 * Keeps loaded, blank, render-target and derived images in one handle table and soft images in
 * another, both living for the whole process. Files and memory blocks pass through DecodeImage
 * into a surface, which becomes a new entry or replaces the pixels of an existing one. A derived
 * image holds no pixels of its own: it is a view into its parent's surface and must be reframed
 * when the parent gets new storage. Drawing and capturing code reaches the pixels through
 * FindImageSurface and FindSoftImageSurface. Most failures are reported as -1, and deleting images
 * also closes their movies and moves the draw target back to the back screen.
 */
#include "platform/image/image_table.h"
#include "platform/kit_movie.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/handle_table.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/regular_file.h"

namespace {

struct ImageEntry {
  KitSurface surf;
  // A derived image takes this flag from its parent, and LoadInto refuses to reload any image that
  // has it set.
  bool renderTarget = false;
  int parent = 0;          // the image a sub-image was derived from (0: none)
  // Kept as asked for, not as clipped, so that Reframe can work the view out again when the parent
  // changes size. The position is relative to the direct parent, which may itself be a view.
  int subX = 0, subY = 0;  // requested rectangle of a sub-image
  int subW = 0, subH = 0;
};

HandleTable<ImageEntry>& Table() {
  static HandleTable<ImageEntry> t;
  return t;
}

HandleTable<KitSurface>& Softs() {
  static HandleTable<KitSurface> t;
  return t;
}

// An empty reader means that ReadFileWithKitReader falls back to regular files.
KitFileReader& Reader() {
  static KitFileReader r;
  return r;
}

int AddImage(ImageEntry e) { return Table().Add(std::move(e)); }

bool SizeInRange(int w, int h) { return w > 0 && h > 0 && w <= KIT_MAX_IMAGE_SIDE && h <= KIT_MAX_IMAGE_SIDE; }

// The view of a sub-image inside its parent's current surface.
void Reframe(ImageEntry& child, const KitSurface& parent) {
  // The start is clamped first and then serves as the lower bound for the end, so a rectangle
  // wholly outside gives width or height 0, never a negative one. With a parent 100 wide, subX 90
  // and subW 30 give 90 to 100, a width of 10; subX -10 and subW 30 give 0 to 20.
  const int x0 = std::clamp(child.subX, 0, parent.width), y0 = std::clamp(child.subY, 0, parent.height);
  // The sum is made in 64 bits because subX + subW can exceed the int range.
  const int64_t x1 = std::clamp<int64_t>(int64_t{child.subX} + child.subW, x0, parent.width);
  const int64_t y1 = std::clamp<int64_t>(int64_t{child.subY} + child.subH, y0, parent.height);
  // Copying the parent's surface keeps its stride, which the view needs to step from row to row in
  // the shared storage.
  KitSurface v = parent;
  v.width = static_cast<int>(x1 - x0);
  v.height = static_cast<int>(y1 - y0);
  v.pixels = parent.pixels ? parent.pixels + static_cast<std::ptrdiff_t>(y0) * parent.stride + x0 : nullptr;
  child.surf = v;
}

// Puts new pixels into a loaded image in place: the same storage when the
// size matches (sub-images then see the new pixels), otherwise new storage and
// every descendant view re-derived.
void ReplacePixels(int handle, ImageEntry& e, KitSurface fresh) {
  // Rows are copied one by one since the two surfaces may have different strides.
  if (fresh.width == e.surf.width && fresh.height == e.surf.height && e.surf.pixels) {
    for (int y = 0; y < fresh.height; ++y) std::copy_n(fresh.Row(y), fresh.width, e.surf.Row(y));
    e.surf.hasAlpha = fresh.hasAlpha;
    return;
  }
  e.surf = fresh;
  // Re-derive children, then their children (the map is ordered by handle and a
  // child always has a larger handle than its parent).
  HandleTable<ImageEntry>& t = Table();
  for (auto& [h, c] : t.Live()) {
    if (c.parent == 0 || h <= handle) continue;
    // A view whose parent has been deleted has nothing to be derived from and keeps its present
    // surface.
    const ImageEntry* p = t.Find(c.parent);
    if (!p) continue;
    bool descends = false;
    // Walks up the parent links until it meets the reloaded image or a root. If 8 is cut from 5
    // and 9 from 8, reloading 5 reframes 8 first, and 9 is then framed in the new view of 8.
    for (int q = c.parent; q != 0;) {
      if (q == handle) { descends = true; break; }
      const ImageEntry* up = t.Find(q);
      if (!up) break;
      q = up->parent;
    }
    if (descends) Reframe(c, p->surf);
  }
}

// Returns a new handle when reloadHandle is 0, otherwise 0 for success. Decoding comes first, so
// data that cannot be read leaves the existing image untouched.
int LoadInto(const std::vector<uint8_t>& bytes, int reloadHandle) {
  KitSurface s;
  if (!DecodeImage(bytes.data(), bytes.size(), &s)) return -1;
  if (reloadHandle == 0) {
    ImageEntry e;
    e.surf = s;
    return AddImage(std::move(e));
  }
  ImageEntry* e = Table().Find(reloadHandle);
  // A sub-image has only a view of its parent's pixels, so it cannot be reloaded by itself.
  if (!e || e->parent != 0 || e->renderTarget) return -1;
  ReplacePixels(reloadHandle, *e, s);
  return 0;
}

// Copies to the top left corner of the destination without scaling; what lies beyond the copied
// part keeps its old pixels. Callers clip the rectangle to the source beforehand, as nothing here
// checks it.
void CopyRect(const KitSurface& from, int x1, int y1, int x2, int y2, KitSurface& to) {
  const int w = std::min(x2 - x1, to.width), h = std::min(y2 - y1, to.height);
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = from.Row(y1 + y) + x1;
    uint32_t* d = to.Row(y);
    // Alpha is carried over only when both sides have it; otherwise each pixel is made opaque.
    if (to.hasAlpha && from.hasAlpha) std::copy_n(s, w, d);
    else for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
  }
}

}  // namespace

void SetImageFileReader(KitFileReader reader) { Reader() = std::move(reader); }
bool ImageFileReaderSet() { return static_cast<bool>(Reader()); }

bool ReadFileWithKitReader(const std::string& path, std::vector<uint8_t>* bytes) {
  if (Reader()) return Reader()(path, bytes);
  // Without the game's reader only regular files are read: a FIFO or device
  // would block or never end.
  return ReadRegularFile(path, bytes);
}

int LoadImageFile(const char* path, int) {
  // Movie files become an image showing their current frame, read as they play.
  if (path && IsKitMovieFileName(path)) return OpenImageMovieFile(path);
  std::vector<uint8_t> bytes;
  if (!path || !ReadFileWithKitReader(path, &bytes)) return -1;
  return LoadInto(bytes, 0);
}

int CreateImageFromMemory(const void* data, int64_t size) {
  // The size is checked while still signed, since a negative one would turn into a huge size_t.
  if (!data || size <= 0) return -1;
  KitSurface s;
  if (!DecodeImage(static_cast<const uint8_t*>(data), static_cast<size_t>(size), &s)) return -1;
  ImageEntry e;
  e.surf = s;
  return AddImage(std::move(e));
}

int ReloadImageFile(const char* path, int handle, int) {
  std::vector<uint8_t> bytes;
  // Handle 0 must be refused here because LoadInto would take it as a request for a new image.
  if (!path || handle <= 0) return -1;
  if (!ReadFileWithKitReader(path, &bytes)) return -1;
  return LoadInto(bytes, handle);
}

int ReloadImageFromMemory(const void* data, int64_t size, int handle) {
  if (!data || size <= 0 || handle <= 0) return -1;
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return LoadInto(bytes, handle);
}

int LoadTransitionMaskImage(const char* path) {
  std::vector<uint8_t> bytes;
  KitSurface s;
  if (!path || !ReadFileWithKitReader(path, &bytes)) return -1;
  if (!DecodeImage(bytes.data(), bytes.size(), &s)) return -1;
  for (int y = 0; y < s.height; ++y) {
    uint32_t* r = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      // The mask becomes grey with the luminance in all three channels. Pure red gives (255 * 299
      // + 500) / 1000 = 76, stored as 0xFF4C4C4C.
      const uint32_t v = Luminance(r[x]);
      r[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
  }
  s.hasAlpha = false;
  ImageEntry e;
  e.surf = s;
  return AddImage(std::move(e));
}

int CreateBlankImage(int w, int h) {
  if (!SizeInRange(w, h)) return -1;
  ImageEntry e;
  e.surf = MakeSurface(w, h, false, 0xFF000000u);
  if (e.surf.Empty()) return -1;
  return AddImage(std::move(e));
}

int CreateRenderTarget(int w, int h, int withAlpha) {
  if (!SizeInRange(w, h)) return -1;
  ImageEntry e;
  // A target with alpha starts fully transparent, one without starts opaque black.
  e.surf = MakeSurface(w, h, withAlpha != 0, withAlpha ? 0x00000000u : 0xFF000000u);
  if (e.surf.Empty()) return -1;
  e.renderTarget = true;
  return AddImage(std::move(e));
}

int DeriveSubImage(int x, int y, int w, int h, int image) {
  const ImageEntry* parent = Table().Find(image);
  if (!parent || w <= 0 || h <= 0) return -1;
  ImageEntry c;
  c.parent = image;
  c.subX = x;
  c.subY = y;
  c.subW = w;
  c.subH = h;
  c.renderTarget = parent->renderTarget;
  // The clipped size is known only after framing, so a rectangle that misses the parent is refused
  // afterwards, before it gets a handle.
  Reframe(c, parent->surf);
  if (c.surf.width <= 0 || c.surf.height <= 0) return -1;
  return AddImage(std::move(c));
}

// The back screen has no table entry and is answered separately. The pointer leads into the table,
// so it must not be kept past the deletion of the image.
KitSurface* FindImageSurface(int image) {
  if (image == KIT_BACK_SCREEN) return &KitBackScreen();
  ImageEntry* e = Table().Find(image);
  return e ? &e->surf : nullptr;
}

bool IsRenderTarget(int handle) {
  const ImageEntry* e = Table().Find(handle);
  return e && e->renderTarget;
}

int GetImageSize(int image, int* w, int* h) {
  const KitSurface* s = FindImageSurface(image);
  // Either output may be null; an unknown handle writes 0 to those given.
  if (w) *w = s ? s->width : 0;
  if (h) *h = s ? s->height : 0;
  return s ? 0 : -1;
}

int DeleteImage(int image) {
  if (!Table().Erase(image)) return -1;
  CloseImageMovie(image);
  // The draw target must not go on naming a handle that is no longer in the table.
  if (GetDrawTarget() == image) SetDrawTarget(KIT_BACK_SCREEN);
  return 0;
}

void DeleteAllImages(int) {
  Table().Clear();
  ResetImageMovies();
  SetDrawTarget(KIT_BACK_SCREEN);
}

int CountLiveImages() { return static_cast<int>(Table().Size()); }

void ResetImageTable() {
  Table() = HandleTable<ImageEntry>{};
  ResetImageMovies();
  Reader() = nullptr;
}

int CaptureDrawTargetToImage(int x1, int y1, int x2, int y2, int image) {
  KitSurface* to = FindImageSurface(image);
  if (!to || image == KIT_BACK_SCREEN) return -1;
  const KitSurface& from = CurrentDrawSurface();
  // Refuses to copy a surface onto itself, as when the image is the current draw target.
  if (from.pixels == to->pixels) return -1;
  // A rectangle wholly outside the draw target counts as success with nothing copied.
  if (!ClipRect(from, x1, y1, x2, y2)) return 0;
  CopyRect(from, x1, y1, x2, y2, *to);
  return 0;
}

// ---- soft images ----------------------------------------------------------------

int CreateSoftImage(int w, int h) {
  if (!SizeInRange(w, h)) return -1;
  KitSurface s = MakeSurface(w, h, false, 0xFF000000u);
  if (s.Empty()) return -1;
  return Softs().Add(s);
}

KitSurface* FindSoftImageSurface(int soft) {
  return Softs().Find(soft);
}

int CaptureDrawTargetToSoftImage(int x1, int y1, int x2, int y2, int soft) {
  KitSurface* to = FindSoftImageSurface(soft);
  if (!to) return -1;
  const KitSurface& from = CurrentDrawSurface();
  if (!ClipRect(from, x1, y1, x2, y2)) return 0;
  CopyRect(from, x1, y1, x2, y2, *to);
  return 0;
}

int CreateImageFromSoftImage(int soft) {
  const KitSurface* s = FindSoftImageSurface(soft);
  if (!s) return -1;
  ImageEntry e;
  e.surf = MakeSurface(s->width, s->height, s->hasAlpha);
  if (e.surf.Empty()) return -1;
  // The pixels are copied, so later changes to the soft image do not show in the new image.
  for (int y = 0; y < s->height; ++y) std::copy_n(s->Row(y), s->width, e.surf.Row(y));
  return AddImage(std::move(e));
}

int DeleteSoftImage(int soft) { return Softs().Erase(soft) ? 0 : -1; }
void DeleteAllSoftImages() { Softs().Clear(); }
void ResetSoftImages() { Softs() = HandleTable<KitSurface>{}; }

// Clips (x1, y1)-(x2, y2) to a surface; false when nothing is left.
bool ClipRect(const KitSurface& s, int& x1, int& y1, int& x2, int& y2) {
  // Corners may come in either order, and x2 and y2 are exclusive. On a 40 x 30 surface (50,
  // 10)-(-5, 200) becomes (0, 10)-(40, 30). The arguments are changed even when the result is
  // false.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, s.width);
  y2 = std::min(y2, s.height);
  return x1 < x2 && y1 < y2;
}

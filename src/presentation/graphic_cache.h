// The graphic cache: images loaded from files, shared by file name, with one
// sub-image per cell. The map's tilesets and character chips, the panorama,
// the fog and the inline images of rich text read their images from it; the
// window graphics and icons load theirs uncached with LoadDividedGraphic.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The most cells one image is cut into. A division that would give more (one
// cell per pixel of a large image) gives an entry without cells instead of
// millions of sub-images.
constexpr int32_t GRAPHIC_CACHE_MAX_CELLS = 65536;

// Entries are appended and never removed one by one; the three lists have one
// element per entry and `indexByName` holds a name exactly while its entry
// exists. A handle list holds the whole image first, then the cells row by
// row, left to right: 1 + columns x rows handles, or only the image when the
// division gives no cells (columns and rows are then 0). A rebuild from a file
// that changed meanwhile keeps the division and cuts only what still fits, so
// users bound every element by the handle count.
struct GraphicCacheStore {
  // The name as the caller gave it (byte-exact, without the base path) -> graphic id.
  std::map<std::string, int32_t> indexByName;
  std::vector<int32_t> cellColumns;
  std::vector<int32_t> cellRows;
  std::vector<std::vector<int32_t>> handleLists;
};

// The one cache, alive for the whole run. Its handles belong to it: after a
// rebuild or a clear they are new or gone, so users look them up again
// through the checked lookups below rather than keeping copies.
extern GraphicCacheStore GraphicCache;

// Loads a file into the cache. With sizesGiven 1, a and b are a cell's width
// and height in pixels; otherwise they are the numbers of cell columns and
// rows. True when the name is cached afterwards (a name cached before keeps
// its first division) or empty; false after the report of a file that cannot
// be opened or made into an image (no entry is made, so the next call tries
// again).
bool LoadGraphic(int32_t a, int32_t b, int32_t sizesGiven, const std::string& name);
// Reloads every cached file, in byte order of the names: without rebuild
// into the same handles (a lost device), with rebuild into new handles (a
// window-mode change). False, after its report, at the first file that
// cannot be opened; the entries after it keep their old handles.
bool ReLoadGraphic(bool rebuild);
// Deletes every image of the cache and empties it; graphic ids handed out
// before are invalid.
bool ClearGraphicCache();
// An uncached load for the window graphics and the icons: the whole image's
// handle, or -1 after a report (none for an empty name, or a missing file
// with `quiet`). With a cell list and more than one column or row, the list
// is replaced by the image and its cells. The caller owns every handle.
int32_t LoadDividedGraphic(int32_t columns, int32_t rows, std::vector<int32_t>* cells, bool quiet,
                           const std::string& name);

// Checked lookups: an unknown name, a stale graphic id or an element beyond
// the entry's handle list reads as -1 (or 0 for the counts), never outside
// the table.
int32_t FindGraphicId(const std::string& name);
// Element 0 the whole image, 1 + row x columns + column a cell.
int32_t GetGraphicHandle(int32_t graphicId, int32_t element);
int32_t GetGraphicHandleCount(int32_t graphicId);
int32_t GetGraphicColumns(int32_t graphicId);
int32_t GetGraphicRows(int32_t graphicId);


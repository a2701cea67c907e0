// The picture-file cache: pictures that show the same file with the same
// division share one image and its patterns. Files no picture shows any more
// are released once per picture update (the release marks), and a file that
// was rewritten, or a screen capture taken again, is forgotten and the
// pictures that show it load it anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One cached file and division. The key is (file name, columns, rows) as
// requested, byte for byte, even when the division fell back to one pattern.
struct PictureFileEntry {
  std::string fileName;
  int32_t spare = 0;
  int32_t columns = 1, rows = 1;
  int32_t image = -1;
  std::vector<int32_t> patterns{};
  int32_t flags = 0;  // bit 0 a movie, bit 1 a looping movie
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t patternWidth = 0, patternHeight = 0;
};

constexpr int32_t PICTURE_FILE_MOVIE = 1;
constexpr int32_t PICTURE_FILE_LOOPS = 2;

// Mark kinds: a picture stopped showing the file, a file offered without a
// picture, the file is shown again.
constexpr int32_t PICTURE_MARK_RELEASED = 0;
constexpr int32_t PICTURE_MARK_OFFERED = 1;
constexpr int32_t PICTURE_MARK_SHOWN = -1;

// While one lives (a show over a range of IDs), a file that fails to load is
// tried once: the later pictures fail with the same report without opening
// and decoding it again. Files that load are shared through the cache.
class PictureRangeShowScope {
 public:
  PictureRangeShowScope();
  ~PictureRangeShowScope();
  PictureRangeShowScope(const PictureRangeShowScope&) = delete;
  PictureRangeShowScope& operator=(const PictureRangeShowScope&) = delete;
};

// The entries in cache order.
const std::vector<PictureFileEntry>& PictureFileEntries();
std::vector<PictureFileEntry>& MutablePictureFileEntries();
// How many entries the cache holds (the test-play overlays show it).
int32_t CountPictureFiles();
// Offers a file for release (kinds 0 and 1) or withdraws it (-1).
void MarkPictureFile(int32_t kind, int32_t pictureId, const std::string& name);
// Releases every offered file that no picture of the list shows; empties the marks.
void FreeUnusedPictureFiles();
// Drops every entry of `name` (ASCII letters compared without case) and
// reloads the pictures that show it. Always true.
bool ForgetPictureFile(const std::string& name);
// Deletes every cached image and empties the cache and the marks.
void ReleaseAllPictureFiles();

// Cuts `image` (w x h) into columns x rows patterns, row by row.
std::vector<int32_t> CutPictureImage(int32_t image, int32_t w, int32_t h, int32_t columns, int32_t rows);

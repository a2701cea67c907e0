/*
 * Reads the window images' file name and pattern count from the system database, testing before
 * each read that the row and item exist.
 */
#include "presentation/window_images.h"

#include <algorithm>

#include "gamedata/database.h"

namespace {
constexpr int kWindowImageType = 10;
}  // namespace

std::string WindowImageName(int record) {
  if (record >= SystemDatabase.GetRecordCount(kWindowImageType) || SystemDatabase.GetItemCount(kWindowImageType) < 1)
    return std::string();
  return SystemDatabase.GetString(kWindowImageType, record, 0);
}

int WindowImagePatterns(int record) {
  if (record >= SystemDatabase.GetRecordCount(kWindowImageType) || SystemDatabase.GetItemCount(kWindowImageType) < 2)
    return 1;
  // A stored 0 or negative count becomes 1; a stored 4 stays 4.
  return std::max(1, SystemDatabase.GetNumber(kWindowImageType, record, 1));
}

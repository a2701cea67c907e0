// Save files from the fuzzer, judged whole with every section read into a
// scratch snapshot. The first byte picks the form: odd, the bytes are the
// whole file; even, they are the sections behind a plain header of this game
// (the next two bytes give the save version), so that the fuzzer reaches the
// section readers at every version gate at once. Whatever the bytes, no read
// leaves the buffer, and a file judged good writes back and judges good again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_files.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/save_data_buffer.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"

namespace {

std::vector<uint8_t> WithPlainHeader(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(SAVE_HEADER_SIZE, 0);
  image[SAVE_UTF8_OFFSET] = SAVE_UTF8_MARK;
  image.push_back(SAVE_BODY_MARK);
  image.insert(image.end(), {1, 0, 0});  // the empty title
  image.push_back(size > 0 ? data[0] : 0);
  image.push_back(size > 1 ? data[1] : 0);
  if (size > 2) image.insert(image.end(), data + 2, data + size);
  return image;
}

void Quiet() {
  QuietErrorReports();
  SetDataMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
  GameInfo.strings[GISTR_Title].clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Quiet(), true);
  (void)quiet;
  if (size < 1) return 0;
  const std::vector<uint8_t> image =
      (data[0] & 1) ? std::vector<uint8_t>(data + 1, data + size) : WithPlainHeader(data + 1, size - 1);
  Game_SaveSlot scratch;
  const JudgedSave judged = JudgeSaveImage(image, scratch);
  SaveDataCursor.Release();
  if (judged.verdict != SaveVerdict::Good) return 0;
  Game_SaveSlot again;
  const std::vector<uint8_t> rewritten = BuildSaveFileImage(scratch, 1);
  if (JudgeSaveImage(rewritten, again).verdict != SaveVerdict::Good) std::abort();
  SaveDataCursor.Release();
  return 0;
}

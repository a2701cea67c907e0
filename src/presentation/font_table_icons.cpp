// The icons that text shows inline: numbered image files in "BasicData",
// listed by a list file when the game ships one (archived games must, since
// an archive cannot be searched), else found by name in the folder.
#include <cctype>

#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "platform/kit_image.h"
#include "presentation/font_table.h"
#include "presentation/graphic_cache.h"

namespace {

constexpr const char* kIconFolder = "BasicData\\";
constexpr const char* kIconListFile = "BasicData/EncodedIconList.xxxxx";
constexpr int kListNumberStart = 4;
constexpr int kListNumberLength = 4;
// Four-character numbers below this are left to the three-character names.
constexpr int kFirstFourDigitIcon = 1000;

bool ReadIconListFile(std::string& text) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeGameFile(BasePath + kIconListFile, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// The icon files of the real folder whose names match `pattern`; the number
// is read from the `digits` characters after "icon".
void SearchIconFiles(const char* pattern, int digits, int minimum, std::vector<IconFileEntry>& out) {
  FindResult found;
  const intptr_t find = FindFirstReadOnly((BasePath + "BasicData/" + pattern).c_str(), &found);
  if (find == -1) return;
  do {
    if (found.isDirectory) continue;
    const int number = ReadIconNumber(found.name.substr(4, static_cast<size_t>(digits)));
    if (number >= minimum) out.push_back({kIconFolder + found.name, number});
  } while (FindNextReadOnly(find, &found) == 0);
  CloseReadOnlyFind(find);
}

void StoreIcon(Game_FontTable& t, const IconFileEntry& entry) {
  if (entry.number < 0) return;
  const int image = LoadDividedGraphic(1, 1, nullptr, true, entry.file);
  if (image == -1) return;
  const size_t n = static_cast<size_t>(entry.number);
  if (t.iconHandles.size() < n + 1) t.iconHandles.resize(n + 1, 0);
  // A later entry with the same number replaces the earlier one.
  if (t.iconHandles[n] > 0 && t.iconHandles[n] != image) DeleteImage(t.iconHandles[n]);
  t.iconHandles[n] = image;
  if (n < t.iconWidths.size()) GetImageSize(image, &t.iconWidths[n], &t.iconHeights[n]);
}

}  // namespace

int ReadIconNumber(const std::string& digits) {
  size_t i = 0;
  while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i]))) ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
  int value = 0;
  for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i) value = value * 10 + (digits[i] - '0');
  return negative ? -value : value;
}

std::vector<IconFileEntry> ParseIconList(std::string text) {
  std::erase(text, '\r');
  std::vector<IconFileEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A short line holds fewer digits (or none); only what it holds is read.
    const std::string digits =
        line.size() > kListNumberStart ? line.substr(kListNumberStart, kListNumberLength) : std::string();
    entries.push_back({kIconFolder + line, ReadIconNumber(digits)});
    start = end + 1;
  }
  return entries;
}

void LoadIconGraphics() {
  Game_FontTable& t = GameFontTable;
  t.ClearHandles();
  for (int handle : t.iconHandles)
    if (handle > 0) DeleteImage(handle);
  t.iconHandles.clear();
  t.iconWidths.assign(FONT_TABLE_ICON_SLOTS, 0);
  t.iconHeights.assign(FONT_TABLE_ICON_SLOTS, 0);

  std::vector<IconFileEntry> entries;
  std::string listText;
  if (ReadIconListFile(listText)) {
    entries = ParseIconList(std::move(listText));
  } else {
    SearchIconFiles("icon???.png", 3, 0, entries);
    SearchIconFiles("icon????.png", 4, kFirstFourDigitIcon, entries);
  }
  for (const IconFileEntry& entry : entries) StoreIcon(t, entry);
}

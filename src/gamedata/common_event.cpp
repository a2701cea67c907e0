#include "gamedata/common_event.h"

#include "gamedata/condition_compare.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

Data_CommonEventList CommonEventList;

namespace {

// A common-event record takes at least these bytes: start byte, id, trigger,
// condition variable and value, two kept bytes, the name, the command count,
// the byte-list count and marker 1.
constexpr size_t kMinCommonEventBytes = 1 + 4 + 1 + 4 + 4 + 2 + 4 + 4 + 4 + 1;

void ShowVersionMessage() {
  ShowDataMessageBox(TranslateText("コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、最新ツールでロードしてください。"),
                     TranslateText("読み込み失敗"), KIT_MB_OK);
}

// Reads c strings into a list that is grown to c when shorter, never shrunk.
bool ReadGrownStrings(RecordReader& r, std::vector<std::string>& list) {
  int32_t c;
  if (!r.Count(c, 4)) return false;
  if (list.size() < static_cast<size_t>(c)) list.resize(static_cast<size_t>(c));
  for (int32_t i = 0; i < c; ++i)
    if (!r.String(list[i])) return false;
  return true;
}

// Reads c texts over the first c of compact text cells (grown to c when
// shorter, never shrunk); the others are kept.
bool ReadTextsOver(RecordReader& r, TextCells& list, size_t c) {
  const size_t n = std::max(list.size(), c);
  std::vector<std::string_view> texts(n);
  std::vector<std::string> converted(r.ConvertsText() ? c : 0);
  for (size_t k = 0; k < n; ++k) {
    if (k >= c) {
      texts[k] = list.Get(k);  // the old block lives until Build has copied it
    } else if (!converted.empty()) {
      if (!r.String(converted[k])) return false;
      texts[k] = converted[k];
    } else {
      const char* p;
      size_t len;
      if (!r.StoredText(p, len)) return false;
      texts[k] = std::string_view(p, len);
    }
  }
  list.Build(texts.data(), n);
  return true;
}

bool ReadGrownStrings(RecordReader& r, TextCells& list) {
  int32_t c;
  return r.Count(c, 4) && ReadTextsOver(r, list, static_cast<size_t>(c));
}

bool ReadGrownNumbers(RecordReader& r, std::vector<int32_t>& list) {
  int32_t c;
  if (!r.Count(c, 4)) return false;
  if (list.size() < static_cast<size_t>(c)) list.resize(static_cast<size_t>(c));
  return r.I32s(list.data(), static_cast<size_t>(c));
}

}  // namespace

void Data_CommonEvent::AddBlankCommand() { commands.insert_at(0, Data_EventCommand()); }

bool Data_CommonEvent::Read(RecordReader& r, ChunkArena* arena) {
  section2Strings = TextCells(11);
  section2Bytes.assign(10, 0);
  section2StringLists.assign(10, {});
  section2NumberLists.assign(10, {});
  section2Numbers.assign(5, 0);

  uint8_t start, marker;
  r.PrefetchAhead();
  if (!r.U8(start) || start == 0) return false;
  if (!r.I32(id) || !r.U8(trigger) || !r.I32(conditionVariable) || !r.I32(conditionValue) || !r.U8(keptByte1) ||
      !r.U8(keptByte2) || !r.String(name))
    return false;
  if (!ReadCommandList(r, commands, arena)) return false;
  int32_t m;
  if (!r.Count(m, 1)) return false;
  if (byteList.size() < static_cast<size_t>(m)) byteList.resize(static_cast<size_t>(m));
  if (!r.Need(static_cast<size_t>(m))) return false;
  std::copy(r.data + r.pos, r.data + r.pos + m, byteList.begin());
  r.pos += static_cast<size_t>(m);
  if (m >= 1 && !r.String(byteListText)) return false;

  // Marker 1.
  if (!r.U8(marker) || marker == 0) return false;
  if (marker == 0x8E) return true;
  if (marker != 0x8F && marker != 0x90) ShowVersionMessage();

  // Section 2.
  int32_t c;
  if (!ReadGrownStrings(r, section2Strings)) return false;
  if (!r.Count(c, 1)) return false;
  section2Bytes.assign(r.data + r.pos, r.data + r.pos + c);
  r.pos += static_cast<size_t>(c);
  if (!r.Count(c, 4)) return false;
  if (section2StringLists.size() < static_cast<size_t>(c)) section2StringLists.resize(static_cast<size_t>(c));
  for (int32_t i = 0; i < c; ++i)
    if (!ReadGrownStrings(r, section2StringLists[i])) return false;
  if (!r.Count(c, 4)) return false;
  if (section2NumberLists.size() < static_cast<size_t>(c)) section2NumberLists.resize(static_cast<size_t>(c));
  for (int32_t i = 0; i < c; ++i)
    if (!ReadGrownNumbers(r, section2NumberLists[i])) return false;
  if (!ReadGrownNumbers(r, section2Numbers)) return false;
  if (!r.U8(marker) || marker == 0) return false;
  if (marker == 0x8F) return true;
  if (marker != 0x90) {
    ShowVersionMessage();
    return true;
  }

  // Section 3.
  if (!r.I32(section3Number)) return false;
  if (!ReadTextsOver(r, section3Strings, 100)) return false;
  if (!r.U8(marker) || marker == 0) return false;
  if (marker == 0x90) return true;
  if (marker != 0x91) {
    ShowVersionMessage();
    return true;
  }

  // Section 4.
  if (!r.String(section4Text)) return false;
  if (!r.U8(marker) || marker == 0) return false;
  if (marker == 0x91) return true;
  if (marker != 0x92) {
    ShowVersionMessage();
    return true;
  }

  // Section 5: its closing marker has no damaged value.
  if (!r.String(section5Text) || !r.I32(returnCell) || !r.U8(marker)) return false;
  if (marker != 0x92) ShowVersionMessage();
  return true;
}

bool Data_CommonEvent::IsConditionMet(int32_t (*readNumber)(int32_t id)) const {
  int32_t v = conditionVariable;
  if (v >= VARID_THIS_COMMON_SELF && v <= VARID_THIS_COMMON_SELF + 99999)
    v = static_cast<int32_t>(static_cast<int64_t>(VARID_COMMON_SELF_BASE) + static_cast<int64_t>(id) * 100 + v % 100);
  const int32_t a = readNumber(v);
  const int32_t b = conditionValue;
  return ConditionHolds(trigger >> 4, a, b, b);
}

void Data_CommonEventList::EnsureOne() {
  if (events.empty()) {
    events.resize(1);
    events[0].id = 0;
  }
}

void Data_CommonEventList::Resize(int32_t n) {
  events.resize(static_cast<size_t>(n < 0 ? 0 : n));
  for (size_t i = 0; i < events.size(); ++i) events[i].id = static_cast<int32_t>(i);
}

int ReadCommonEventBody(Data_CommonEventList& list, RecordReader& r) {
  uint8_t version;
  if (!r.U8(version)) return 2;
  if (version != 0x8F && version != 0x90 && version != 0xC9) return 1;
  int32_t n;
  if (!r.Count(n, kMinCommonEventBytes)) return 2;
  list.Resize(n);
  // The commands read go into fresh chunks of the list. Those of an earlier
  // load are freed once no record uses them: a record that is not read again
  // moves its commands out first.
  ChunkArena earlier = std::move(list.events.CellArena());
  int32_t read = 0;
  for (; read < n; ++read) {
    const bool whole = list[read].Read(r, &list.events.CellArena());
    // The stored id gives way to the record's place, a damaged record's too.
    list[read].id = read;
    if (!whole) break;
  }
  for (int32_t i = read; i < list.Count(); ++i) list[i].commands.MakeOwn();
  earlier.Release();
  if (read < n) return 2;
  uint8_t trailing;
  if (!r.U8(trailing)) return 2;
  if (trailing != 0x8F && trailing != 0x90) return 1;
  return 0;
}

int32_t ReadCommonEventFileBytes(const uint8_t* data, size_t size, int32_t firstIndex, Data_CommonEventList& list) {
  RecordReader r(data, size, 0, true);
  r.convert = [](const std::string& text) { return ConvertLocaleToUtf8(CurrentLocaleName(), text); };
  int32_t magic, n;
  if (firstIndex < 0 || !r.I32(magic)) return -1;
  if (magic == COMMON_FILE_MAGIC_LOCALE) r.utf8 = false;
  else if (magic == COMMON_FILE_MAGIC_UTF8) r.utf8 = true;
  else return -1;
  if (!r.Count(n, kMinCommonEventBytes)) return -1;
  if (static_cast<int64_t>(firstIndex) + n > COMMON_EVENT_LIMIT) return -1;
  list.Resize(std::max(firstIndex + n, list.Count()));
  for (int32_t i = 0; i < n; ++i) {
    Data_CommonEvent& ce = list[static_cast<size_t>(firstIndex + i)];
    // A damaged record is not reported; the rest of the file is read on, as
    // far as the file's bytes allow.
    if (!r.failed) ce.Read(r);
    ce.id = firstIndex + i;
  }
  return n;
}

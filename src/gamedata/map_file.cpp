#include "gamedata/map_file.h"

#include "gamedata/condition_compare.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_codec.h"
#include "gamedata/variable_ids.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

namespace {

// Smallest stored records, to check counts against the bytes that remain.
// An event: two unused fields, id, an empty name, x, y, page count, an empty
// unused byte list, closing byte.
constexpr size_t kMinEventBytes = 1 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 1;
// The trigger, four comparison bytes, four left and four right IDs.
constexpr size_t kConditionBytes = 1 + PAGE_CONDITION_COUNT + 8 * PAGE_CONDITION_COUNT;
// A page: unused byte, graphic number, empty file name, four graphic bytes,
// the 37-byte condition block, a route without commands, no commands, no
// settings, closing byte.
constexpr size_t kMinPageBytes = 1 + 4 + 4 + 4 + 37 + 10 + 4 + 4 + 1;

// A text that waits as stored in the file's bytes when the file's texts can
// wait (see MapText), else decoded now.
bool ReadMapText(RecordReader& r, MapText& out, const MapFileStoreRef& file) {
  const StoredTextDecoding* decoding = file ? file->TextDecoding() : nullptr;
  if (!decoding) {
    std::string text;
    if (!r.String(text)) return false;
    out = std::move(text);
    return true;
  }
  // The text's end is looked for when it is decoded.
  const size_t rest = r.Remaining();
  if (r.failed || rest < 4) return r.Fail();
  const uint32_t n = RecordReader::LoadU32(r.data + r.pos);
  if (n > rest - 4) return r.Fail();
  const char* p = reinterpret_cast<const char*>(r.data + r.pos + 4);
  r.pos += 4 + static_cast<size_t>(n);
  if (n == 0 || p[0] == 0) out = std::string();
  else out.Keep(p, n, decoding);
  return true;
}

bool ReadKnownVersion(RecordReader& r) {
  uint8_t version;
  return r.Skip(4) && r.U8(version) && (version == 'e' || version == 'f');
}

// Stored little-endian int32 values read in place, so that a layer is made
// from the file's bytes in one pass (not filled first and then overwritten).
struct StoredInt32s {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = int32_t;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = int32_t;

  const uint8_t* at;
  int32_t operator*() const { return static_cast<int32_t>(RecordReader::LoadU32(at)); }
  StoredInt32s& operator++() {
    at += 4;
    return *this;
  }
  StoredInt32s operator++(int) {
    StoredInt32s was = *this;
    at += 4;
    return was;
  }
  StoredInt32s& operator--() {
    at -= 4;
    return *this;
  }
  StoredInt32s& operator+=(difference_type n) {
    at += n * 4;
    return *this;
  }
  difference_type operator-(const StoredInt32s& o) const { return (at - o.at) / 4; }
  bool operator==(const StoredInt32s& o) const { return at == o.at; }
  bool operator!=(const StoredInt32s& o) const { return at != o.at; }
};

// The tile block: MAP_NO_TILE_BLOCK alone, or every tile of the three layers.
// Layers without stored tiles are sized to the info, every tile MAP_NO_TILE.
bool ReadTileBlock(Data_MapFile& map, RecordReader& r) {
  const size_t tiles = static_cast<size_t>(map.info.width) * static_cast<size_t>(map.info.height);
  const bool stored = r.Need(4) && static_cast<int32_t>(RecordReader::LoadU32(r.data + r.pos)) != MAP_NO_TILE_BLOCK;
  // A stored block must lie in the file before anything is read into the layers.
  if (!stored || tiles * MAP_LAYER_COUNT > r.Remaining() / 4) {
    map.ResetLayers();
    if (r.failed) return false;
    return stored ? r.Fail() : r.Skip(4);
  }
  for (auto& layer : map.layers) {
    const uint8_t* from = r.data + r.pos;
    if constexpr (std::endian::native == std::endian::little) {
      // The stored form is the layer's own: block copies through a small
      // buffer, so that the layer is written once (not zero-filled first;
      // the values taken one by one are several times slower).
      layer.clear();
      layer.reserve(tiles);
      int32_t block[1024];
      for (size_t done = 0; done < tiles;) {
        const size_t n = std::min(tiles - done, std::size(block));
        std::memcpy(block, from + done * 4, n * 4);
        layer.insert(layer.end(), block, block + n);
        done += n;
      }
    } else {
      layer.assign(StoredInt32s{from}, StoredInt32s{from + tiles * 4});
    }
    r.pos += tiles * 4;
  }
  return true;
}

// Whether the bytes left hold the tile block the info's size asks for (or the
// marker of none), the smallest records of its events and the closing byte.
bool TilesAndEventsFit(const Data_MapInfo& info, RecordReader& r) {
  if (info.eventCount < 0 || !r.Need(4)) return false;
  const bool stored = static_cast<int32_t>(RecordReader::LoadU32(r.data + r.pos)) != MAP_NO_TILE_BLOCK;
  const uint64_t tiles = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
  const uint64_t block = stored ? tiles * MAP_LAYER_COUNT * 4 : 4;
  return block + static_cast<uint64_t>(info.eventCount) * kMinEventBytes + 1 <= r.Remaining();
}

// Events in ascending id order, equal ids in file order (files store them
// ordered, so this is mostly a check).
void SortEvents(std::vector<Data_MapEvent>& events) {
  auto byId = [](const Data_MapEvent& a, const Data_MapEvent& b) { return a.id < b.id; };
  if (!std::is_sorted(events.begin(), events.end(), byId)) std::stable_sort(events.begin(), events.end(), byId);
}

// The events keep their stored bytes in a store of the map: a copy of the
// reader's bytes from the first event on (the tiles, most of a large map's
// file, are in the layers already).
bool ReadEvents(Data_MapFile& map, RecordReader& r) {
  const int32_t count = map.info.eventCount;
  if (!r.CheckCount(count, kMinEventBytes)) return false;
  map.events.reserve(static_cast<size_t>(count));
  MapFileStoreRef& file = map.StoredFile();
  file = MapFileStoreRef(new MapFileStore(r));
  RecordReader rest = file->AdoptRest(r);
  bool whole = true;
  for (int32_t i = 0; i < count && whole; ++i) {
    rest.PrefetchAhead();
    whole = map.events.emplace_back(Data_MapEvent::Unread{}).Read(rest, file);
    // A record cut short is not kept half read.
    if (!whole) map.events.pop_back();
  }
  r.pos += rest.pos;
  SortEvents(map.events);
  return whole || r.Fail();
}

// The id of an event's self variables and information fields: in 64 bits,
// since the event id may be any int32.
int64_t RebaseToEvent(int64_t id, int64_t base, int32_t eventId) {
  return base + static_cast<int64_t>(eventId) * 10 + id % 10;
}

int32_t ReadRebased(int64_t id, int32_t (*readNumber)(int32_t)) {
  // An ID that left the int32 range names no variable.
  if (id < INT32_MIN || id > INT32_MAX) return 0;
  return readNumber(static_cast<int32_t>(id));
}

int64_t RebaseEventInfo(int64_t id, int32_t eventId) {
  if (id >= VARID_THIS_EVENT_INFO && id <= VARID_THIS_EVENT_INFO + 9999)
    return RebaseToEvent(id, VARID_EVENT_INFO_BASE, eventId);
  return id;
}


void ShowDamagedMapMessage(const std::string& name) {
  ShowDataMessageBox(
      FormatMessageText(TranslateText("エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。"), {name}),
      TranslateText("マップ移動エラー"), KIT_MB_OK);
}

void ShowMissingMapMessage(const std::string& name, const std::string& path) {
  const std::string text =
      name.empty() ? std::string(TranslateText("マップファイル名が設定されていないマップに移動しようとしました。"))
                   : FormatMessageText(TranslateText("マップファイル %s がありません"), {path});
  ShowDataMessageBox(text, TranslateText("読み込みエラー"), KIT_MB_OKCANCEL);
}

}  // namespace

std::string Data_MapInfo::DefaultName() { return TranslateText("なし"); }

bool Data_MapInfo::Read(RecordReader& r) {
  return r.String(name) && r.I32(tilesetNumber) && r.I32(width) && r.I32(height) && r.I32(eventCount);
}

bool Data_PageCondition::Read(RecordReader& r) {
  // A fixed block: checked once, taken field by field.
  if (!r.Need(kConditionBytes)) return false;
  const uint8_t* p = r.data + r.pos;
  trigger = p[0];
  std::memcpy(flags, p + 1, PAGE_CONDITION_COUNT);
  for (int i = 0; i < PAGE_CONDITION_COUNT; ++i) {
    left[i] = static_cast<int32_t>(RecordReader::LoadU32(p + 1 + PAGE_CONDITION_COUNT + 4 * i));
    right[i] = static_cast<int32_t>(RecordReader::LoadU32(p + 1 + 5 * PAGE_CONDITION_COUNT + 4 * i));
  }
  r.pos += kConditionBytes;
  return true;
}

bool Data_PageCondition::IsMet(int32_t eventId, int32_t (*readNumber)(int32_t id)) const {
  for (int i = 0; i < PAGE_CONDITION_COUNT; ++i) {
    if ((flags[i] & 1) == 0) return true;
    int64_t l = left[i];
    if (l >= VARID_MAP_SELF_BASE && l <= VARID_THIS_EVENT_SELF + 99999) l = RebaseToEvent(l, VARID_MAP_SELF_BASE, eventId);
    l = RebaseEventInfo(l, eventId);
    // The right side names this event's self variables only by the this-event range.
    int64_t r = right[i];
    if (r >= VARID_THIS_EVENT_SELF && r <= VARID_THIS_EVENT_SELF + 99999) r = RebaseToEvent(r, VARID_MAP_SELF_BASE, eventId);
    r = RebaseEventInfo(r, eventId);
    const int32_t a = ReadRebased(l, readNumber);
    const int32_t b = ReadRebased(r, readNumber);
    if (!ConditionHolds(flags[i] >> 4, a, b, right[i])) return false;
  }
  return true;
}

bool Data_EventPage::Read(RecordReader& r, const MapFileStoreRef& file) {
  file_ = file;
  if (!r.Skip(1) || !r.I32(graphicNumber) || !ReadMapText(r, graphicFile, file)) return false;
  // The four graphic bytes: checked once and taken together (byte by byte,
  // each byte written would make the reader's position be read again).
  if (!r.Need(4)) return false;
  const uint8_t* graphic = r.data + r.pos;
  r.pos += 4;
  direction = graphic[0];
  pattern = graphic[1];
  opacity = graphic[2];
  blendMode = graphic[3];
  if (!condition.Read(r) || !movement.Read(r, file)) return false;
  if (!r.Need(4)) return false;
  commandCount = static_cast<int32_t>(RecordReader::LoadU32(r.data + r.pos));
  if (file) {
    // Checked now, built when first used.
    const size_t first = r.pos + 4;
    int32_t count;
    if (!SkimCommandList(r, count)) return false;
    commands.Keep(file, first, count);
  } else if (!ReadCommandList(r, commands.MutableList(), nullptr)) {
    return false;
  }
  // The settings list grows to the stored length and never shrinks, so it
  // keeps its three entries.
  int32_t k;
  if (!r.Count(k, 1)) return false;
  if (settings.size() < static_cast<size_t>(k)) settings.resize(static_cast<size_t>(k));
  std::copy(r.data + r.pos, r.data + r.pos + k, settings.begin());
  r.pos += static_cast<size_t>(k);
  return r.Skip(1);
}

bool Data_MapEvent::Read(RecordReader& r, const MapFileStoreRef& file) {
  // Pages lying in the memory of the file read before leave it first: that
  // file may go once this event holds the new one.
  pages.MakeOwn();
  file_ = file;
  int32_t unusedLength;
  if (!r.Skip(5) || !r.I32(id) || !ReadMapText(r, name, file) || !r.I32(x) || !r.I32(y) || !r.I32(pageCount) ||
      !r.CheckCount(pageCount, kMinPageBytes) || !r.Count(unusedLength, 1) || !r.Skip(static_cast<size_t>(unusedLength)))
    return false;
  if (pages.empty()) {
    // Pages made as they are read; a stored count of 0 gives the default page.
    // The count was checked against the bytes that remain.
    const size_t room = std::max<size_t>(static_cast<size_t>(pageCount), 1);
    if (file) pages.Borrow(file->Arena().AllocateArray<Data_EventPage>(room), room);
    else pages.reserve(room);
    if (pageCount == 0) pages.emplace_back();
    for (int32_t p = 0; p < pageCount; ++p) {
      if (p > 0) r.PrefetchAhead();
      if (!pages.emplace_back(Data_EventPage::Unread{}).Read(r, file)) return false;
    }
    return r.Skip(1);
  }
  // A stored count of 0 keeps the one default page.
  if (pageCount > 0) {
    pages.reserve(static_cast<size_t>(pageCount));
    if (!pages[0].Read(r, file)) return false;
    for (int32_t p = 1; p < pageCount; ++p) {
      r.PrefetchAhead();
      if (!pages.emplace_back().Read(r, file)) return false;
    }
  }
  return r.Skip(1);
}

Data_MapEvent& Data_MapEvent::operator=(Data_MapEvent&& o) noexcept {
  if (this == &o) return *this;
  // While the file is still held; the pages taken then go to memory of
  // their own unless they own theirs.
  pages.clear();
  pages.MakeOwn();
  file_ = std::move(o.file_);
  id = o.id;
  name = std::move(o.name);
  x = o.x;
  y = o.y;
  pageCount = o.pageCount;
  pages = std::move(o.pages);
  return *this;
}

void Data_MapFile::Reset() {
  info = Data_MapInfo();
  ResetLayers();
  events.clear();
  file_.reset();
}

void Data_MapFile::ResetLayers() {
  const size_t tiles = static_cast<size_t>(std::max(info.width, 0)) * static_cast<size_t>(std::max(info.height, 0));
  for (auto& layer : layers) layer.assign(tiles, MAP_NO_TILE);
}

int32_t Data_MapFile::FindEventIndex(int32_t id) const {
  auto at = std::lower_bound(events.begin(), events.end(), id,
                             [](const Data_MapEvent& e, int32_t wanted) { return e.id < wanted; });
  if (at == events.end() || at->id != id) return -1;
  return static_cast<int32_t>(at - events.begin());
}

bool ReadMapFileBody(Data_MapFile& map, RecordReader& r) {
  map.Reset();
  r.PrefetchAhead();
  if (!ReadKnownVersion(r)) return false;
  Data_MapInfo info;
  if (!info.Read(r)) return false;
  // A size that cannot be a map keeps the default info and its layers, and
  // so does a file too short for the tiles and events its header claims:
  // nothing is sized from the header before its bytes are known to be there.
  if (info.width < 1 || info.height < 1 || static_cast<int64_t>(info.width) * info.height > MAP_TILE_LIMIT)
    return r.Fail();
  if (!TilesAndEventsFit(info, r)) return r.Fail();
  map.info = std::move(info);
  if (!ReadTileBlock(map, r)) return false;
  if (!ReadEvents(map, r)) return false;
  return r.Skip(1);
}

// The whole file is read, unscrambled and then its body read, all on the
// calling thread: the largest map (256 x 256 tiles, 2,000 events) loads in
// about 1.2 ms on one core (1.5 ms on a busy machine; bench_map_load), well
// inside a quarter of a frame (4 ms). Helper threads unscrambling while the
// body is read saved at most 0.3 ms of it, which no player sees.
bool Data_MapFile::Load(const std::string& name) {
  const std::string path = BasePath + name;
  const DataFileLoad opened = OpenDataFile(DataFileKind::Map, path);
  if (opened == DataFileLoad::Missing) {
    CloseDataFile();
    ShowMissingMapMessage(name, path);
    return false;
  }
  bool read = false;
  if (opened == DataFileLoad::Ok) {
    // The locale's decoding is looked up once for the thousands of texts of a map.
    const LocaleTextDecoder decoder = TextDecoderOfLocale(CurrentLocaleName());
    RecordReader r(DataCursor.buffer.data(), DataCursor.buffer.size(), static_cast<size_t>(DataCursor.position),
                   DataCursor.utf8 != 0);
    r.convert = ConvertGameText;
    r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
    r.decode = decoder.decode;
    r.decodeContext = decoder.context;
    // The events keep their commands as stored, in a copy of the file's
    // bytes from the first event on (0.1 to 0.3 ms for the largest map):
    // the loader's buffer stays with the loader for the checksum and the
    // next file.
    read = ReadMapFileBody(*this, r);
    DataCursor.position = static_cast<int>(r.pos);
  } else {
    Reset();
  }
  if (!read) {
    CloseDataFile();
    ShowDamagedMapMessage(name);
    return false;
  }
  const bool verified = VerifyDataFile();
  CloseDataFile();
  return verified;
}

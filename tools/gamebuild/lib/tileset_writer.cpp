/*
 * Builds tileset files from JSON at a chosen format level and dumps them through the runtime's own
 * loader. Parsing checks names, counts and ranges against the level first, so the writing step can
 * put out the fields in layout order without checks. The dump works on a temporary copy and swaps
 * the process-wide message and exit handlers during the load, so what the loader reports ends up
 * in the JSON.
 */
#include "tileset_writer.h"

#include <algorithm>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db_writer.h"
#include "gamedata/data_reports.h"
#include "gamedata/tileset.h"

using nlohmann::json;

namespace gamebuild {
namespace {

// Sparse lists may name indices up to here (a list of that size is already
// far beyond any tileset).
constexpr int64_t kMaxSparseIndex = 1 << 20;

// The number of name slots is fixed by the level and not stored in the file: 8 up to level 2, 16
// at level 3, 32 from level 4.
int StoredFileNames(int level) { return level >= 4 ? 32 : level == 3 ? 16 : 8; }

// A list of values, or {"index": value, ...} with every other entry 0; a
// count pads either form with zeros up to it.
std::vector<int32_t> ParseEntries(const json& v, const json& count, int64_t lo, int64_t hi, const std::string& what) {
  std::vector<int32_t> out;
  if (v.is_array()) {
    for (const auto& x : v) out.push_back(static_cast<int32_t>(CheckedInt(x, lo, hi, what)));
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      char* end = nullptr;
      // `end` must reach the end of the key, so "12" is taken and "12a" is refused.
      const long long index = std::strtoll(key.c_str(), &end, 10);
      if (key.empty() || *end != '\0' || index < 0 || index > kMaxSparseIndex)
        throw BuildError(what + ": \"" + key + "\" is not an index from 0 to " + std::to_string(kMaxSparseIndex));
      // Keys may come in any order, as the list only ever grows: {"2": 5, "0": 1} gives 1, 0, 5.
      if (out.size() <= static_cast<size_t>(index)) out.resize(static_cast<size_t>(index) + 1, 0);
      out[static_cast<size_t>(index)] = static_cast<int32_t>(CheckedInt(*it, lo, hi, what + "[" + key + "]"));
    }
  } else if (!v.is_null()) {
    // A missing value is no error and leaves the list empty, so a count alone gives that many
    // zeros.
    throw BuildError(what + ": expected a list or an object of index: value");
  }
  if (!count.is_null()) {
    const size_t n = static_cast<size_t>(CheckedInt(count, 0, kMaxSparseIndex, what + "_count"));
    // A count never cuts entries off: 3 values with a count of 5 gain two zeros, with a count of 2
    // they are refused.
    if (n < out.size()) throw BuildError(what + "_count: smaller than the entries given");
    out.resize(n, 0);
  }
  return out;
}

TileSetDescription ParseTileSet(const json& t, int level) {
  CheckKeys(t, {"name", "files", "tags", "tag_count", "flags", "flag_count", "separator"}, "tileset");
  TileSetDescription spec;
  if (t.contains("name")) spec.name = CheckedText(t["name"], "tileset name");
  if (t.contains("files")) {
    if (!t["files"].is_array()) throw BuildError("tileset files: expected a list of file names");
    for (const auto& f : t["files"]) spec.fileNames.push_back(CheckedText(f, "tileset file name"));
  }
  // Checked here because the writer only walks the slots of the level and would silently drop
  // further names.
  if (spec.fileNames.size() > static_cast<size_t>(StoredFileNames(level)))
    throw BuildError("tileset files: level " + std::to_string(level) + " stores " +
                     std::to_string(StoredFileNames(level)) + " file names");
  spec.tags = ParseEntries(t.value("tags", json()), t.value("tag_count", json()), 0, 255, "tags");
  // Level 1 stores a flag in one byte, later levels in 32 bits, and the accepted range follows
  // that.
  spec.flags = ParseEntries(t.value("flags", json()), t.value("flag_count", json()), level == 1 ? 0 : INT32_MIN,
                            level == 1 ? 255 : INT32_MAX, "flags");
  spec.separator = static_cast<uint8_t>(CheckedInt(t.value("separator", json(0xFF)), 0, 255, "separator"));
  return spec;
}

json TileSetToJson(const Data_TileSet& t) {
  // File names up to the last one given, as a description gives them.
  size_t used = t.fileNames.size();
  while (used > 0 && t.fileNames[used - 1].empty()) --used;
  json files = json::array();
  for (size_t i = 0; i < used; ++i) files.push_back(t.fileNames[i]);
  return {{"name", t.name}, {"files", files}, {"tags", t.tags}, {"flags", t.flags}};
}

}  // namespace

TileSetFileDescription ParseTileSetFile(const json& d) {
  CheckKeys(d, {"path", "format", "level", "version_byte", "closing_byte", "envelope", "tilesets"}, "tileset");
  TileSetFileDescription spec;
  spec.level = static_cast<int>(CheckedInt(d.value("level", json(TILESET_NEWEST_LEVEL)), 1, TILESET_NEWEST_LEVEL, "level"));
  // Follows from the level unless given. A byte of its own changes only this mark; the layout
  // still goes by "level".
  spec.versionByte = static_cast<uint8_t>(CheckedInt(
      d.value("version_byte", json(TILESET_VERSION_LEVEL_1 + spec.level - 1)), 0, 255, "version_byte"));
  spec.closingByte =
      static_cast<uint8_t>(CheckedInt(d.value("closing_byte", json(TILESET_CLOSING_BYTE)), 0, 255, "closing_byte"));
  spec.envelope = ParseEnvelope(d.value("envelope", json()), DataFileKind::TileSet);
  const json tileSets = d.value("tilesets", json::array());
  if (!tileSets.is_array()) throw BuildError("tilesets: expected a list");
  for (const auto& t : tileSets) spec.tileSets.push_back(ParseTileSet(t, spec.level));
  return spec;
}

// The order of the calls is the file layout, and each list is preceded by its count. Expects a
// description within the limits that ParseTileSet enforces.
std::vector<uint8_t> BuildTileSetFile(const TileSetFileDescription& spec) {
  ByteWriter w;
  w.utf8 = spec.envelope.utf8;
  w.U8(spec.versionByte);
  w.I32(static_cast<int64_t>(spec.tileSets.size()));
  for (const TileSetDescription& t : spec.tileSets) {
    w.String(t.name);
    // Slots without a name are written as empty strings, so that the separator comes where the
    // level puts it.
    for (int i = 0; i < StoredFileNames(spec.level); ++i)
      w.String(static_cast<size_t>(i) < t.fileNames.size() ? t.fileNames[static_cast<size_t>(i)] : std::string());
    w.U8(t.separator);
    w.I32(static_cast<int64_t>(t.tags.size()));
    for (int32_t tag : t.tags) w.U8(static_cast<uint8_t>(tag));
    w.I32(static_cast<int64_t>(t.flags.size()));
    for (int32_t flag : t.flags) {
      // Must match the range chosen in ParseTileSet, or the cast would cut the value.
      if (spec.level == 1) w.U8(static_cast<uint8_t>(flag));
      else w.I32(flag);
    }
  }
  w.U8(spec.closingByte);
  // Comes last, as the envelope is put around the finished body, closing byte included.
  return WrapEnvelope(DataFileKind::TileSet, w.bytes, spec.envelope);
}

json DumpTileSetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot be opened");
  const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The reader runs on a copy: a failed checksum moves the file it read aside.
  char pattern[] = "/tmp/vesk_gamebuild_XXXXXX";
  // mkdtemp writes the folder's real name over the X's, which is why the pattern is a writable
  // array and not a pointer to a literal.
  if (!::mkdtemp(pattern)) throw BuildError("no temporary folder for the dump");
  const std::filesystem::path folder = pattern;
  const std::filesystem::path copy = folder / "TileSetData.dat";
  {
    // The inner block closes the stream, so all bytes are in the file before the loader opens it.
    std::ofstream out(copy, std::ios::binary);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  }
  // The reader's message boxes are listed in the dump instead of shown, and a
  // failed checksum does not end the tool; the platform's box and exit are
  // the handlers again afterwards.
  json messages = json::array();
  bool checksumFailed = false;
  // Both handlers refer to local variables, so they have to be taken out again before this
  // function returns.
  SetDataMessageBoxHandler([&messages](const std::string& text, const std::string& caption, int) {
    messages.push_back({{"caption", caption}, {"text", text}});
    return 1;
  });
  SetDataExitHandler([&checksumFailed](int) { checksumFailed = true; });
  Data_TileSetList list;
  const bool ok = LoadTileSetDataFromPath(list, copy.string());
  SetDataMessageBoxHandler(nullptr);
  SetDataExitHandler(nullptr);
  // With an error code the removal does not throw, and a folder left behind does not spoil the
  // dump.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  json tileSets = json::array();
  for (const Data_TileSet& t : list.tileSets) tileSets.push_back(TileSetToJson(t));
  // A failed load still gives a dump, with "loaded" false and the messages that explain it; the
  // level is added only after success.
  json out = {{"format", "tileset"}, {"loaded", ok}};
  if (ok) out["level"] = TileSetFormatLevel;
  if (checksumFailed) out["checksum"] = "bad";
  out["tilesets"] = tileSets;
  out["messages"] = messages;
  return out;
}

}  // namespace gamebuild

/*
 * Builds a game's files on disk from a JSON description, and reads such files back as JSON.
 * BuildGame adds default entries for files the description lacks, then offers each entry to
 * BuildDataFilesEntry and, if that gives nothing, to BuildFile, which picks a writer by the
 * entry's format. Game.dat and raw envelope entries are made as a plain body first; WrapEnvelope
 * then adds the header, the check byte and the scrambling. DumpFile goes the other way, choosing a
 * reader by kind or file name and using loaders that fill global state (GameInfo, DataCursor).
 * Files are written one by one, so a BuildError leaves the earlier ones on disk.
 */
#include "gamebuild.h"
#include "raw_file.h"
#include "save_writer.h"
#include "db_writer.h"
#include "tileset_writer.h"
#include "map_writer.h"  // map files
#include "icon_list_writer.h"  // the icon list
#include "text_writer.h"  // text files
#include "movie_writer.h"
#include "image_writer.h"  // PNG images
#include "sound_writer.h"  // sound files

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "gamedata/basic_data.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/scramble.h"
#include "gamedata/text_codec.h"

using nlohmann::json;

namespace gamebuild {

// Turns a misspelt key into an error instead of a silently ignored setting. Only the names at this
// level are compared, so callers list every key an entry may carry, "path" and "format" included,
// and check values and nested objects where they read them.
void CheckKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& where) {
  if (!object.is_object()) throw BuildError(where + ": expected an object");
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* k : allowed) known = known || it.key() == k;
    if (!known) throw BuildError(where + ": unknown key \"" + it.key() + "\"");
  }
}

namespace {

// ---- little-endian writer -----------------------------------------------------------

struct Writer {
  // Offsets into this vector count from the start of the body, not of the finished file; whoever
  // stores a file offset adds the length of what goes in front.
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  // Takes an int so that signed and unsigned spellings both fit: -1 and 65535 each give FF FF, and
  // 640 (0x0280) gives 80 02.
  void I16(int v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  // The cast keeps the low 32 bits, so -1 becomes FF FF FF FF and higher bits are dropped without
  // an error; ranges have to be checked before the call.
  void I32(int64_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // Overwrites four bytes that are already there and never grows the vector. The caller first
  // reserves the place, for example with I32(0), and remembers its offset.
  void PutI32(size_t at, int64_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
  }
  void PutI16(size_t at, int v) {
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  // int32 length counting the NUL, the bytes, the NUL.
  void String(const std::string& s) {
    // The length is in bytes of the encoded text, not in characters: "ab" is stored as 03 00 00 00
    // 61 62 00, and an empty text as 01 00 00 00 00.
    I32(static_cast<int64_t>(s.size()) + 1);
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  size_t Size() const { return bytes.size(); }
};

// ParseEnvelope compares against the same three spellings, so a dumped form can be used in a
// description; a change here has to be made there too.
const char* FormName(DataFileForm form) {
  switch (form) {
    case DataFileForm::Plain: return "plain";
    case DataFileForm::Scrambled: return "scrambled";
    case DataFileForm::KeyProtected: return "key_protected";
  }
  return "?";
}

// The spelling of each kind is set here alone: ParseKind searches these names, and error texts and
// dumps print them.
const char* KindName(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::GameInfo: return "game_dat";
    case DataFileKind::TileSet: return "tileset";
    case DataFileKind::Database: return "database";
    case DataFileKind::CommonEvent: return "common_event";
    case DataFileKind::Map: return "map";
    case DataFileKind::Save: return "save";
  }
  return "?";
}

// Both bounds are inclusive. Callers narrow the result to a byte, short or int, and this check is
// what keeps that cast from changing a value unnoticed.
int64_t IntIn(const json& v, int64_t lo, int64_t hi, const std::string& what) {
  // Tests the JSON type, not the value: 5.0 is a floating-point number and is refused, as are true
  // and "5".
  if (!v.is_number_integer()) throw BuildError(what + ": expected an integer");
  int64_t x = v.get<int64_t>();
  if (x < lo || x > hi) throw BuildError(what + ": " + std::to_string(x) + " is outside " + std::to_string(lo) +
                                         ".." + std::to_string(hi));
  return x;
}

// Accepts a list of any length, including an empty one; callers that need a fixed number of bytes
// compare the size themselves.
std::vector<uint8_t> ByteList(const json& v, const std::string& what) {
  if (!v.is_array()) throw BuildError(what + ": expected a list of bytes");
  std::vector<uint8_t> out;
  for (const auto& b : v) out.push_back(static_cast<uint8_t>(IntIn(b, 0, 255, what)));
  return out;
}

// Two lowercase digits a byte without separators, so 0xC3 gives "c3". HexBytes reads this form
// back.
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// Code pages of the game's language index, as the editor uses them.
int CodePageOfLanguage(int language) {
  // An index below 1 is raised to 1 first, so 0 and negative values use 932. From 7 on the result
  // is -1, which EncodeText reports as an error once a text is not plain ASCII.
  static const int kCodePages[7] = {932, 932, 949, 950, 936, 1252, 1252};
  if (language < 1) language = 1;
  return language < 7 ? kCodePages[language] : -1;
}

// The loop variable is unsigned because plain char may be signed; bytes from 0x80 up would then be
// negative and pass the test.
bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A description text (UTF-8) as the file stores it.
std::string EncodeText(const std::string& utf8, bool fileIsUtf8, int language, const std::string& what) {
  // ASCII text skips the code page lookup, so a language without a fixed code page still works as
  // long as its texts are ASCII.
  if (fileIsUtf8 || IsAscii(utf8)) return utf8;
  int codePage = CodePageOfLanguage(language);
  if (codePage < 0)
    throw BuildError(what + ": language " + std::to_string(language) +
                     " has no fixed code page; use a UTF-8 file or ASCII text");
  std::string encoded = ConvertUtf8ToCodePage(codePage, utf8);
  // Converting back and comparing finds characters the code page cannot hold: they do not return
  // as they were. Without this the file would quietly store a different text.
  if (ConvertCodePageToUtf8(codePage, encoded) != utf8)
    throw BuildError(what + ": text cannot be written in code page " + std::to_string(codePage));
  return encoded;
}

// Replaces an existing file. A failed open leaves the stream in an error state and makes the write
// do nothing, so the single test at the end covers both cases.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw BuildError(path + ": cannot be written");
}

// Creates each folder that is followed by a slash, outermost first: "out/Data/a.dat" makes "out",
// then "out/Data". The last part is taken as a file name and left alone. Results of mkdir are
// ignored because the folder often exists already; a real failure shows when the file cannot be
// opened.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

}  // namespace

// Spaces are skipped anywhere, even between the two digits of one byte, so "C3 0a" and "C 30a"
// both give C3 0A. An empty text gives no bytes.
std::vector<uint8_t> HexBytes(const std::string& hex, const std::string& what) {
  std::vector<uint8_t> out;
  // The first digit of an unfinished byte, or -1 when the next digit starts a new one. A value
  // left here after the loop means an odd digit count.
  int high = -1;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c == ' ') continue;
    else throw BuildError(what + ": not a hexadecimal digit");
    if (high < 0) high = d;
    else { out.push_back(static_cast<uint8_t>(high * 16 + d)); high = -1; }
  }
  if (high >= 0) throw BuildError(what + ": odd number of hexadecimal digits");
  return out;
}

// ---- envelope ---------------------------------------------------------------------------------

DataFileKind ParseKind(const std::string& name) {
  // The enumerators are listed by hand, so a new kind must be added here as well as in KindName to
  // be found. An empty name matches nothing and throws.
  for (DataFileKind k : {DataFileKind::GameInfo, DataFileKind::TileSet, DataFileKind::Database,
                         DataFileKind::CommonEvent, DataFileKind::Map, DataFileKind::Save})
    if (name == KindName(k)) return k;
  throw BuildError("unknown data file kind \"" + name + "\"");
}

// Starts from the defaults of EnvelopeDescription and overrides only the keys given; a null
// description returns those defaults at once. `kind` matters only at the end, where the chosen
// form is compared with what that kind of file allows.
EnvelopeDescription ParseEnvelope(const json& e, DataFileKind kind) {
  EnvelopeDescription spec;
  if (e.is_null()) return spec;
  CheckKeys(e, {"form", "seeds", "utf8", "protection_lead", "protection_data"}, "envelope");
  if (e.contains("form")) {
    std::string form = e["form"].get<std::string>();
    if (form == "plain") spec.form = DataFileForm::Plain;
    else if (form == "scrambled") spec.form = DataFileForm::Scrambled;
    else if (form == "key_protected") spec.form = DataFileForm::KeyProtected;
    else throw BuildError("envelope.form: \"" + form + "\" is not plain, scrambled or key_protected");
  }
  if (e.contains("seeds")) {
    std::vector<uint8_t> seeds = ByteList(e["seeds"], "envelope.seeds");
    // The copy below reads exactly three entries, so the count has to be settled first; the same
    // goes for the five lead bytes.
    if (seeds.size() != 3) throw BuildError("envelope.seeds: give three seeds");
    for (int i = 0; i < 3; ++i) spec.seeds[i] = seeds[i];
  }
  if (e.contains("utf8")) spec.utf8 = e["utf8"].get<bool>();
  if (e.contains("protection_lead")) {
    std::vector<uint8_t> lead = ByteList(e["protection_lead"], "envelope.protection_lead");
    if (lead.size() != 5) throw BuildError("envelope.protection_lead: give five bytes");
    for (int i = 0; i < 5; ++i) spec.protectionLead[i] = lead[i];
  }
  if (e.contains("protection_data")) spec.protectionData = ByteList(e["protection_data"], "envelope.protection_data");
  // A kind without plain tag bytes has no way to mark a file as plain in its header, so that form
  // is refused here rather than written unrecognisably.
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  if (spec.form == DataFileForm::Plain && layout.plainTagCount == 0)
    throw BuildError(std::string("envelope.form: a ") + KindName(kind) + " file is never plain");
  if (spec.form == DataFileForm::KeyProtected && !layout.keyProtectable)
    throw BuildError(std::string("envelope.form: a ") + KindName(kind) + " file is never key-protected");
  return spec;
}

// `body` is the unscrambled content after the header. The steps depend on their order: header,
// protection block, body, check byte, and scrambling last, because the check byte is a sum over
// the unscrambled bytes.
std::vector<uint8_t> WrapEnvelope(DataFileKind kind, const std::vector<uint8_t>& body, const EnvelopeDescription& spec) {
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  std::vector<uint8_t> file(layout.headerSize, 0);
  // Seeds go in before the tag bytes. Where both use the same position the tag wins, since the
  // form is recognised by it.
  for (int i = 0; i < 3; ++i) file[layout.seedPos[i]] = spec.seeds[i];
  file[layout.utf8Pos] = spec.utf8 ? 'U' : 0;
  if (spec.form == DataFileForm::Plain) {
    for (int i = 0; i < layout.plainTagCount; ++i) file[layout.plainTagPos[i]] = static_cast<uint8_t>(layout.plainTag[i]);
  } else if (spec.form == DataFileForm::KeyProtected) {
    file[1] = 'P';
    file[5] = 'T';
    file[7] = 'K';
  }
  // A reader knows the form only from these header bytes, and freely chosen seeds can happen to
  // complete or spoil another form's marks. Asking the recognising function itself catches that
  // before anything is written.
  if (FormOfDataFileHeader(kind, file.data()) != spec.form)
    throw BuildError("envelope: these seeds make the header read as another form");

  if (spec.form == DataFileForm::KeyProtected) {
    // The block is five lead bytes, an int32 length and the data. It lies after the header, so the
    // sum and the scrambling cover it too, and BuildGameDat counts it in the offsets it stores.
    file.insert(file.end(), spec.protectionLead, spec.protectionLead + 5);
    uint32_t l = static_cast<uint32_t>(spec.protectionData.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(l >> (8 * i)));
    file.insert(file.end(), spec.protectionData.begin(), spec.protectionData.end());
  }
  file.insert(file.end(), body.begin(), body.end());

  // Seeds as the header holds them (a plain tag may sit on a seed byte).
  uint8_t seeds[3];
  for (int i = 0; i < 3; ++i) seeds[i] = file[layout.seedPos[i]];
  const size_t start = static_cast<size_t>(layout.headerSize);
  // With all seeds zero no sum is stored, and DumpFile then reports the checksum as "none". The
  // check byte is in the header, outside the summed range, so writing it does not alter the sum.
  if (layout.checkPos >= 0 && !AllSeedsZero(3, seeds)) file[layout.checkPos] = SumBytes8(file.data(), start, file.size());
  // Scrambling begins after the header, because a reader needs the seeds and the form before it
  // can undo anything.
  if (spec.form != DataFileForm::Plain) ScrambleBytes(file.data(), start, file.size(), 3, seeds);
  return file;
}

// ---- Game.dat ---------------------------------------------------------------------------------

const std::vector<GameDatField>& GameDatFields() {
  using F = GameDatField;
  // Used by both BuildGameDat and DumpFile, so a setting has one name in both directions. The
  // columns are name, kind, index, numeric default and text default; the index counts within its
  // own kind, so byte 0, short 0 and string 0 are three different settings. The highest indexes
  // (34, 21 and 12) match the minimum array sizes of 35, 22 and 13 in BuildGameDat and have to
  // stay below them. String 2 has no entry because it is always written empty.
  static const std::vector<GameDatField> fields = {
      {"chip_size", F::Byte, 0, 32, nullptr},
      {"chara_directions", F::Byte, 1, 8, nullptr},
      {"move_directions", F::Byte, 2, 8, nullptr},
      {"use_midi", F::Byte, 3, 1, nullptr},
      {"frame_rate", F::Byte, 4, 60, nullptr},
      {"shadows", F::Byte, 5, 1, nullptr},
      {"midi_device", F::Byte, 6, 0, nullptr},
      {"chip_patterns", F::Byte, 7, 3, nullptr},
      {"full_tile_steps", F::Byte, 8, 0, nullptr},
      {"two_row_collision", F::Byte, 9, 0, nullptr},
      {"text_spacing_0", F::Byte, 10, 0, nullptr},
      {"text_spacing_1", F::Byte, 11, 6, nullptr},
      {"text_spacing_2", F::Byte, 12, 6, nullptr},
      {"unused_byte_13", F::Byte, 13, 0, nullptr},
      {"font_smoothing", F::Byte, 14, 0, nullptr},
      {"raised_byte_15", F::Byte, 15, 4, nullptr},
      {"raised_byte_16", F::Byte, 16, 4, nullptr},
      {"language", F::Byte, 17, 1, nullptr},
      {"image_smoothing", F::Byte, 18, 0, nullptr},
      {"run_inactive", F::Byte, 19, 1, nullptr},
      {"message_language", F::Byte, 20, 0, nullptr},
      {"custom_screen_size", F::Byte, 21, 0, nullptr},
      {"key_window_size", F::Byte, 22, 1, nullptr},
      {"key_frame_rate", F::Byte, 23, 1, nullptr},
      {"key_title_info", F::Byte, 24, 1, nullptr},
      {"key_full_screen", F::Byte, 25, 1, nullptr},
      {"key_reset", F::Byte, 26, 1, nullptr},
      {"key_screenshot", F::Byte, 27, 1, nullptr},
      {"unused_byte_28", F::Byte, 28, 1, nullptr},
      {"unused_byte_29", F::Byte, 29, 1, nullptr},
      {"unused_byte_30", F::Byte, 30, 1, nullptr},
      {"unused_byte_31", F::Byte, 31, 1, nullptr},
      {"window_scale", F::Byte, 32, 1, nullptr},
      {"loading_fade", F::Byte, 33, 1, nullptr},
      {"cyclic_walk", F::Byte, 34, 0, nullptr},
      {"unused_short_0", F::Short, 0, 0, nullptr},
      {"player_speed_0", F::Short, 1, 1, nullptr},
      {"event_speed_0", F::Short, 2, 1, nullptr},
      {"player_speed_1", F::Short, 3, 2, nullptr},
      {"event_speed_1", F::Short, 4, 2, nullptr},
      {"player_speed_2", F::Short, 5, 4, nullptr},
      {"event_speed_2", F::Short, 6, 4, nullptr},
      {"player_speed_3", F::Short, 7, 8, nullptr},
      {"event_speed_3", F::Short, 8, 8, nullptr},
      {"player_speed_4", F::Short, 9, 16, nullptr},
      {"event_speed_4", F::Short, 10, 16, nullptr},
      {"player_speed_5", F::Short, 11, 32, nullptr},
      {"event_speed_5", F::Short, 12, 32, nullptr},
      {"player_speed_6", F::Short, 13, 64, nullptr},
      {"event_speed_6", F::Short, 14, 64, nullptr},
      {"behaviour_version", F::Short, 15, 10000, nullptr},
      {"screen_width", F::Short, 16, 640, nullptr},
      {"screen_height", F::Short, 17, 480, nullptr},
      {"editor_version", F::Short, 18, 319, nullptr},
      {"gauge_x", F::Short, 19, 0, nullptr},
      {"gauge_y", F::Short, 20, 0, nullptr},
      {"unused_short_21", F::Short, 21, 0, nullptr},
      {"title", F::String, 0, 0, "新規ゲーム名"},
      {"unused_string_1", F::String, 1, 0, ""},
      {"font_1", F::String, 3, 0, ""},
      {"font_2", F::String, 4, 0, ""},
      {"font_3", F::String, 5, 0, ""},
      {"font_4", F::String, 6, 0, ""},
      {"player_graphic", F::String, 7, 0, ""},
      {"title_plus", F::String, 8, 0, ""},
      {"loading_background", F::String, 9, 0, ""},
      {"loading_gauge", F::String, 10, 0, ""},
      {"startup_title_template", F::String, 11, 0, ""},
      {"title_template", F::String, 12, 0, ""},
  };
  return fields;
}

// Writes the body in one pass. Three file offsets are not known when their place comes up, so
// zeros are stored there and patched once the later parts have been laid out.
std::vector<uint8_t> BuildGameDat(const json& d) {
  CheckKeys(d, {"path", "format", "envelope", "settings", "setting_byte_count", "setting16_count", "string_count",
                "scattered_text", "closing_byte"},
            "game_dat");
  const EnvelopeDescription spec = ParseEnvelope(d.value("envelope", json()), DataFileKind::GameInfo);

  // These counts say how many entries are stored, not how many settings may be given; they may be
  // smaller or larger than the table.
  const int byteCount = static_cast<int>(IntIn(d.value("setting_byte_count", json(35)), 0, 100000, "setting_byte_count"));
  const int shortCount = static_cast<int>(IntIn(d.value("setting16_count", json(22)), 0, 100000, "setting16_count"));
  const int stringCount = static_cast<int>(IntIn(d.value("string_count", json(13)), 0, 100000, "string_count"));
  // The arrays are at least as long as the table needs, so defaults and settings can be stored by
  // index whatever the counts are. With setting_byte_count 10, byte 17 (the language) still
  // selects the text encoding, but only bytes 0 to 9 reach the file. Entries beyond the table stay
  // zero or empty.
  std::vector<int> bytes(std::max(byteCount, 35), 0), shorts(std::max(shortCount, 22), 0);
  std::vector<std::string> strings(std::max(stringCount, 13));
  for (const GameDatField& f : GameDatFields()) {
    if (f.kind == GameDatField::Byte) bytes[f.index] = f.defaultValue;
    else if (f.kind == GameDatField::Short) shorts[f.index] = f.defaultValue;
    else strings[f.index] = f.defaultText;
  }
  json settings = d.value("settings", json::object());
  // An explicit null is returned by value() as null, not as the default, so it is turned into an
  // empty object here.
  if (settings.is_null()) settings = json::object();
  if (!settings.is_object()) throw BuildError("settings: expected an object");
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    const GameDatField* field = nullptr;
    for (const GameDatField& f : GameDatFields())
      if (it.key() == f.name) field = &f;
    if (!field) throw BuildError("settings: unknown setting \"" + it.key() + "\"");
    const std::string what = "settings." + it.key();
    // The range joins the signed and unsigned views of a byte: -1 and 255 are both accepted and
    // both stored as FF. Shorts follow the same idea.
    if (field->kind == GameDatField::Byte) bytes[field->index] = static_cast<int>(IntIn(*it, -128, 255, what));
    else if (field->kind == GameDatField::Short) shorts[field->index] = static_cast<int>(IntIn(*it, -32768, 65535, what));
    else if (it->is_string()) strings[field->index] = it->get<std::string>();
    else throw BuildError(what + ": expected a text");
  }
  // Read only after the settings are applied, since it decides how the strings are encoded. The
  // byte counts as signed: 255 becomes -1, which CodePageOfLanguage treats like 1.
  const int language = static_cast<int8_t>(bytes[17]);
  // Without a given text, twelve NUL characters are stored, which still need twelve entries in
  // each table below. An explicit empty text gives empty tables.
  std::string scattered = d.contains("scattered_text") ? d["scattered_text"].get<std::string>() : std::string(12, '\0');
  const int closing = static_cast<int>(IntIn(d.value("closing_byte", json(0xC3)), 0, 255, "closing_byte"));

  // Offsets stored in the body count from the start of the file, while Writer counts from the
  // start of the body. This is the number of bytes WrapEnvelope puts in front, so a change to its
  // header or protection block must be followed here.
  const size_t prefix = LayoutOfDataFile(DataFileKind::GameInfo).headerSize +
                        (spec.form == DataFileForm::KeyProtected ? DATA_FILE_PROTECTION_BLOCK_SIZE + spec.protectionData.size() : 0);
  Writer w;
  w.I32(byteCount);
  for (int i = 0; i < byteCount; ++i) w.U8(static_cast<uint8_t>(bytes[i]));
  w.I32(stringCount);
  for (int i = 0; i < stringCount; ++i)
    w.String(i == 2 ? std::string() : EncodeText(strings[i], spec.utf8, language, "string " + std::to_string(i)));
  // Place of the closing byte's file offset, filled in when the rest of the body is complete.
  const size_t closingAt = w.Size();
  w.I32(0);
  w.I32(static_cast<int64_t>(scattered.size()));
  w.I32(shortCount);
  for (int i = 0; i < shortCount; ++i) w.I16(shorts[i]);
  // Place of two int32 file offsets, one for each of the tables that follow.
  const size_t tablesAt = w.Size();
  w.I32(0);
  w.I32(0);
  const size_t x = scattered.size();
  const size_t tableA = w.Size();
  // Room for two tables of x 16-bit entries, 2 * x bytes each; with the default twelve characters
  // that is 48 bytes.
  w.bytes.resize(w.Size() + 4 * x);
  const size_t chars = w.Size();
  w.bytes.insert(w.bytes.end(), scattered.begin(), scattered.end());
  // The last character is at file offset prefix + chars + x - 1, which must not exceed 0xFFFF
  // because a pair of entries only yields an offset modulo 65536.
  if (prefix + chars + x > 0x10000)
    throw BuildError("scattered_text: the file is too long for its 16-bit character offsets");
  for (size_t j = 0; j < x; ++j) {
    // Any pair of entries whose 16-bit sum is the character's offset will do.
    const int a = static_cast<int>((j * 40503u + 12345u) & 0xFFFF);
    // The subtraction may wrap below zero; the mask keeps the 16 bits that matter. For j = 1, a is
    // 52848; if that character is at file offset 1000, b is 13688, and the sum 66536 is 1000
    // modulo 65536.
    const int b = static_cast<int>((prefix + chars + j - a) & 0xFFFF);
    w.PutI16(tableA + 2 * j, a);
    w.PutI16(tableA + 2 * x + 2 * j, b);
  }
  w.PutI32(tablesAt, static_cast<int64_t>(prefix + tableA));
  w.PutI32(tablesAt + 4, static_cast<int64_t>(prefix + tableA + 2 * x));
  // Has to come before the closing byte is appended: at this moment the body size is exactly the
  // position that byte will get.
  w.PutI32(closingAt, static_cast<int64_t>(prefix + w.Size()));
  w.U8(static_cast<uint8_t>(closing));
  return WrapEnvelope(DataFileKind::GameInfo, w.bytes, spec);
}

// Handles formats that give a single file. The whole entry is passed on, "path" and "format"
// included. Database and common-event entries are dealt with by BuildGame beforehand and have no
// branch here.
std::vector<uint8_t> BuildFile(const json& file) {
  if (!file.is_object() || !file.contains("format")) throw BuildError("file: needs a \"format\"");
  const std::string format = file["format"].get<std::string>();
  if (format == "game_dat") return BuildGameDat(file);
  // -- tileset file (tileset_writer.h) --
  if (format == "tileset") return BuildTileSetFile(ParseTileSetFile(file));
  // -- end tileset file --
  if (format == "map") return BuildMapFile(file);  // map files (map_writer.h)
  if (format == "icon_list") return BuildIconList(file);  // icon list (icon_list_writer.h)
  if (format == "text") return BuildTextFile(file);  // text files (text_writer.h)
  if (format == "image") return BuildImageFile(file);  // PNG images (image_writer.h)
  if (format == "movie") return BuildMovieFile(file);  // movies (movie_writer.h)
  // -- sound files (sound_writer.h) --
  if (format == "wav") return BuildWavFile(file);
  if (format == "ogg_vorbis") return BuildOggVorbisFile(file);
  if (format == "midi") return BuildMidiFile(file);
  // -- end sound files --
  if (format == "save") return BuildSaveFile(file);  // save files (save_writer.h)
  if (format == "envelope") {
    CheckKeys(file, {"path", "format", "kind", "envelope", "body", "body_hex"}, "envelope file");
    const DataFileKind kind = ParseKind(file.value("kind", std::string()));
    std::vector<uint8_t> body;
    if (file.contains("body")) body = ByteList(file["body"], "body");
    // If both keys are present the hexadecimal text replaces the list; with neither, the file has
    // an empty body.
    if (file.contains("body_hex")) body = HexBytes(file["body_hex"].get<std::string>(), "body_hex");
    return WrapEnvelope(kind, body, ParseEnvelope(file.value("envelope", json()), kind));
  }
  throw BuildError("file: unknown format \"" + format + "\"");
}

namespace {

// The default system database with the description's map rows and start
// position: rows of type 0 (file, music, background sound, loop mode,
// panorama, then the music, background sound and panorama file names) and
// row 0 of type 7.
void ApplyMapRows(const json& description, json& systemDatabase) {
  // A reference, so the edits land in the caller's entry. Types are addressed by position, which
  // ties this to the type order in DefaultDataFileEntries.
  json& types = systemDatabase["types"];
  // Given rows replace the default ones as a whole, so an empty list leaves type 0 without rows.
  if (description.contains("map_rows")) {
    const json& rows = description["map_rows"];
    if (!rows.is_array()) throw BuildError("map_rows: expected a list");
    json out = json::array();
    for (const json& row : rows) {
      CheckKeys(row, {"name", "file", "music", "bgs", "loop", "panorama", "music_file", "bgs_file", "panorama_text"},
                "map row");
      // Values are matched to items by position, so the order must stay as it is. A row with only
      // the file "town.mps" gives ["town.mps", -2, -2, 0, -2, "", "", ""].
      out.push_back({{"name", row.value("name", std::string())},
                     {"values", json::array({row.value("file", std::string()), row.value("music", -2),
                                             row.value("bgs", -2), row.value("loop", 0), row.value("panorama", -2),
                                             row.value("music_file", std::string()),
                                             row.value("bgs_file", std::string()),
                                             row.value("panorama_text", std::string())})}});
    }
    types[0]["rows"] = out;
  }
  if (description.contains("start")) {
    const json& start = description["start"];
    CheckKeys(start, {"map", "x", "y"}, "start");
    // Replaces all three values, with 0 for what is left out: {"map": 3, "y": 5} gives [3, 0, 5].
    types[7]["rows"][0]["values"] = json::array({start.value("map", 0), start.value("x", 0), start.value("y", 0)});
  }
}

}  // namespace

void BuildGame(const json& description, const std::string& outDir) {
  CheckKeys(description, {"files", "defaults", "map_rows", "start"}, "description");
  // A copy, because the default entries are appended to it and the description itself is const.
  json files = description.value("files", json::array());
  if (!files.is_array()) throw BuildError("files: expected a list");
  // Unless told otherwise, every file a game needs to start and that the
  // description does not give itself comes from the default game.
  if (description.value("defaults", true)) {
    // Both sides are normalised the same way as the output paths below, so another spelling of one
    // path still counts as given and keeps the default from being added.
    auto given = [&](const std::string& path) {
      const std::string want = NormalizeGamePath(path);
      for (const json& f : files)
        if (NormalizeGamePath(f.value("path", std::string())) == want) return true;
      return false;
    };
    if (!given("Data/BasicData/Game.dat"))
      // No MIDI: the default game plays no music, so it asks for no MIDI player.
      files.push_back(json{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"},
                           {"settings", {{"use_midi", 0}}}});
    for (json entry : DefaultDataFileEntries()) {
      if (given(entry.value("path", std::string()))) continue;
      // "map_rows" and "start" act only on the default system database. If the description has its
      // own entry for this path, or turns defaults off, they have no effect.
      if (entry.value("path", std::string()) == "Data/BasicData/SysDataBase") ApplyMapRows(description, entry);
      files.push_back(entry);
    }
  }
  std::string root = outDir.empty() ? "." : outDir;
  // The slash lets relative paths be appended directly and also makes MakeFolders create the last
  // folder: "out/game/" gives "out", then "out/game".
  if (root.back() != '/') root += '/';
  MakeFolders(root);
  ::mkdir(root.c_str(), 0777);
  // Entries are checked, built and written in list order, so of two entries with the same target
  // the later one remains.
  for (const json& file : files) {
    const std::string path = file.value("path", std::string());
    if (path.empty() || !IsSafeRelativePath(path, true))
      throw BuildError("file: \"" + path + "\" is not a relative path inside the game folder");
    // Databases and common events (db_writer.h); a database entry gives two files.
    auto entries = BuildDataFilesEntry(file);
    // An empty result means the format belongs to BuildFile. This has to be tried first, since
    // BuildFile throws on the formats handled here.
    if (!entries.empty()) {
      for (auto& [relative, data] : entries) {
        std::string target = root + NormalizeGamePath(relative);
        MakeFolders(target);
        WriteFileBytes(target, data);
      }
      continue;
    }
    std::vector<uint8_t> bytes = BuildFile(file);
    std::string target = root + NormalizeGamePath(path);
    MakeFolders(target);
    WriteFileBytes(target, bytes);
  }
}

// ---- dump -------------------------------------------------------------------------------------

namespace {

// Needs the bytes as they are on disk. The header is never scrambled, so form, seeds and the UTF-8
// mark can be read even when the body cannot be opened.
json EnvelopeOf(DataFileKind kind, const std::vector<uint8_t>& raw) {
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  json e;
  if (raw.size() < static_cast<size_t>(layout.headerSize)) {
    e["form"] = "truncated";
    return e;
  }
  e["form"] = FormName(FormOfDataFileHeader(kind, raw.data()));
  // These are the stored bytes: where a plain tag lies on a seed position, the tag is shown and
  // not the seed from the description.
  e["seeds"] = {raw[layout.seedPos[0]], raw[layout.seedPos[1]], raw[layout.seedPos[2]]};
  e["utf8"] = raw[layout.utf8Pos] == 'U';
  return e;
}

}  // namespace

// A given kind decides alone; the file name is consulted only when it is empty. "map" and
// "tileset" go to their own readers, while "game_dat", "database", "common_event" and "save" reach
// the raw envelope dump at the end.
json DumpFile(const std::string& path, const std::string& kindName) {
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // Only this copy is lowercased for comparing names; the file is opened with the path as given.
  // The unsigned cast is needed because tolower is undefined for negative values.
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix.
    return base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // Formats recognised by their file names, or named with --kind.
  if (kindName == "map") return DumpMapFile(path);  // map files have no fixed name (map_writer.h)
  // "common_event_dat" gives the parsed events, while the kind "common_event" gives only the
  // envelope and the body as hex.
  if (kindName == "common_event_dat" || (kindName.empty() && base == "commonevent.dat")) return DumpCommonEventDat(path);
  if (kindName == "common_file" || (kindName.empty() && endsWith(".common"))) return DumpCommonFile(path);
  if (kindName == "icon_list" || (kindName.empty() && base == "encodediconlist.xxxxx")) return DumpIconList(path);
  if (kindName == "text") return DumpTextFile(path);  // text files (text_writer.h)
  // -- tileset file (tileset_writer.h) --
  if (kindName == "tileset" || (kindName.empty() && base == "tilesetdata.dat")) return DumpTileSetFile(path);
  // -- end tileset file --
  // -- sound files (sound_writer.h) --
  if (kindName == "midi" || (kindName.empty() && (endsWith(".mid") || endsWith(".midi")))) return DumpMidiFile(path);
  const bool soundName = endsWith(".wav") || endsWith(".ogg") || endsWith(".opus") || endsWith(".mp3");
  if (kindName == "sound" || (kindName.empty() && soundName)) return DumpSoundFile(path);
  // -- end sound files --
  const bool databaseName = (endsWith("database.dat") || endsWith("database.project"));
  // Either half of the pair may be named: the extension is cut off, so "SysDataBase.dat" and
  // "SysDataBase.project" give the same dump.
  if (kindName == "database_pair" || (kindName.empty() && databaseName)) {
    const size_t dot = path.find_last_of('.');
    return DumpDatabase(dot == std::string::npos ? path : path.substr(0, dot));
  }
  // True only when recognised by name. Passing the kind "game_dat" shows the same file as a raw
  // envelope instead of its settings.
  const bool gameDat = kindName.empty() ? base == "game.dat" : false;
  if (kindName.empty() && !gameDat) throw BuildError(path + ": unknown format (give --kind for a raw envelope)");
  const std::vector<uint8_t> raw = RawFile(path);

  json out;
  if (gameDat) {
    // The loader fills globals, and the fields below are dumped even if loading fails, so what an
    // earlier load left there is cleared first.
    ResetGameInfo();
    const bool ok = LoadGameInfo(path, false);
    out["format"] = "game_dat";
    out["loaded"] = ok;
    out["envelope"] = EnvelopeOf(DataFileKind::GameInfo, raw);
    out["language_index"] = LanguageIndex;
    out["setting_byte_count"] = GameInfo.bytes.size();
    out["setting16_count"] = GameInfo.shorts.size();
    out["string_count"] = GameInfo.strings.size();
    json settings = json::object();
    for (const GameDatField& f : GameDatFields()) {
      if (f.kind == GameDatField::Byte) settings[f.name] = GameInfo.Byte(f.index);
      else if (f.kind == GameDatField::Short) settings[f.name] = GameInfo.Short(f.index);
      else settings[f.name] = GameInfo.String(f.index);
    }
    out["settings"] = settings;
    // Reported apart from the settings because it has no entry in GameDatFields; the key is the
    // one BuildGameDat reads.
    out["scattered_text"] = GameInfo.String(GISTR_Scattered);
    return out;
  }

  const DataFileKind kind = ParseKind(kindName);
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  out["format"] = "envelope";
  out["kind"] = KindName(kind);
  out["envelope"] = EnvelopeOf(kind, raw);
  // Opening fills the global DataCursor, so each way out from here closes it again.
  if (OpenDataFile(kind, path) != DataFileLoad::Ok) {
    out["loaded"] = false;
    CloseDataFile();
    return out;
  }
  out["loaded"] = true;
  // A reference into that global buffer, not a copy; everything read from it has to be finished
  // before CloseDataFile.
  const std::vector<uint8_t>& plain = DataCursor.buffer;
  const size_t at = static_cast<size_t>(DataCursor.position);
  // Runs from where opening left the cursor to the end of the buffer, under the key an "envelope"
  // entry accepts for its body.
  out["body_hex"] = Hex(plain.data() + at, plain.size() - at);
  if (kind == DataFileKind::Save) out["save"] = DumpSaveBody(plain, layout.headerSize);
  // The checksum is judged here without the runtime's damaged-file path,
  // which would move the file aside.
  const uint8_t seeds[3] = {raw[layout.seedPos[0]], raw[layout.seedPos[1]], raw[layout.seedPos[2]]};
  // The same condition under which WrapEnvelope stores no sum. Otherwise the sum is taken over the
  // opened buffer from the end of the header, and the expected byte comes from the file as stored.
  if (layout.checkPos < 0 || AllSeedsZero(3, seeds))
    out["checksum"] = "none";
  else
    out["checksum"] = SumBytes8(plain.data(), layout.headerSize, plain.size()) == raw[layout.checkPos] ? "ok" : "bad";
  CloseDataFile();
  return out;
}

}  // namespace gamebuild

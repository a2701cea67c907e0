#include "save_writer.h"

#include <string>

#include "gamebuild.h"
#include "save_sections.h"
#include "gamedata/data_file.h"
#include "gamedata/scramble.h"

namespace gamebuild {
namespace {

using nlohmann::json;

// The mark before the header item and after the last section.
constexpr int kBodyMark = 25;
constexpr int kCurrentVersion = 140;
// The header's title is int16-counted with its closing NUL.
constexpr size_t kTitleLimit = 32766;


int IntOf(const json& file, const char* key, int def, int lo, int hi) {
  if (!file.contains(key)) return def;
  const json& v = file[key];
  if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
    throw BuildError(std::string("save: ") + key + " must be an integer in " + std::to_string(lo) + ".." +
                     std::to_string(hi));
  return v.get<int>();
}

void PutInt16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The body and how many of its bytes the checksum covers (up to the end mark).
std::vector<uint8_t> Body(const json& file, size_t& checked) {
  if (file.contains("body_hex")) {
    std::vector<uint8_t> raw = HexBytes(file["body_hex"].get<std::string>(), "save.body_hex");
    checked = raw.size();
    return raw;
  }
  std::vector<uint8_t> body;
  body.push_back(static_cast<uint8_t>(IntOf(file, "body_mark", kBodyMark, 0, 255)));
  const std::string title = file.value("title", std::string());
  if (title.size() > kTitleLimit) throw BuildError("save.title: longer than the header can count");
  PutInt16(body, static_cast<int>(title.size() + 1));
  body.insert(body.end(), title.begin(), title.end());
  body.push_back(0);
  PutInt16(body, IntOf(file, "version", kCurrentVersion, -32768, 32767));
  if (file.contains("sections") && file.contains("sections_hex"))
    throw BuildError("save: give sections or sections_hex, not both");
  const std::vector<uint8_t> sections =
      file.contains("sections")
          ? BuildSaveSections(file["sections"], IntOf(file, "version", kCurrentVersion, -32768, 32767))
          : HexBytes(file.value("sections_hex", std::string()), "save.sections_hex");
  body.insert(body.end(), sections.begin(), sections.end());
  body.push_back(static_cast<uint8_t>(IntOf(file, "end_mark", kBodyMark, 0, 255)));
  checked = body.size();
  const std::vector<uint8_t> trailing = HexBytes(file.value("trailing_hex", std::string()), "save.trailing_hex");
  body.insert(body.end(), trailing.begin(), trailing.end());
  return body;
}

std::string ToHex(const std::vector<uint8_t>& b, size_t from, size_t to) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = from; i < to; ++i) out += {kDigits[b[i] >> 4], kDigits[b[i] & 15]};
  return out;
}

int Int16At(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[at] | (p[at + 1] << 8)));
}

}  // namespace

std::vector<uint8_t> BuildSaveFile(const json& file) {
  CheckKeys(file,
            {"path", "format", "envelope", "title", "version", "body_mark", "end_mark", "sections_hex", "sections", "trailing_hex",
             "body_hex", "checksum"},
            "save file");
  const EnvelopeDescription spec = ParseEnvelope(file.value("envelope", json()), DataFileKind::Save);
  const DataFileLayout& layout = LayoutOfDataFile(DataFileKind::Save);
  size_t checked = 0;
  const std::vector<uint8_t> body = Body(file, checked);
  std::vector<uint8_t> image(static_cast<size_t>(layout.headerSize), 0);
  for (int i = 0; i < 3; ++i) image[static_cast<size_t>(layout.seedPos[i])] = spec.seeds[i];
  image[static_cast<size_t>(layout.utf8Pos)] = spec.utf8 ? 'U' : 0;
  image.insert(image.end(), body.begin(), body.end());
  const size_t start = static_cast<size_t>(layout.headerSize);
  // The loader sums the body up to its end mark; bytes after it are not covered.
  if (!AllSeedsZero(3, spec.seeds)) {
    image[static_cast<size_t>(layout.checkPos)] = SumBytes8(image.data(), start, start + checked);
    ScrambleBytes(image.data(), start, image.size(), 3, spec.seeds);
  }
  if (file.contains("checksum"))
    image[static_cast<size_t>(layout.checkPos)] = static_cast<uint8_t>(IntOf(file, "checksum", 0, 0, 255));
  return image;
}

json DumpSaveBody(const std::vector<uint8_t>& plain, int headerSize) {
  json out;
  const size_t start = static_cast<size_t>(headerSize);
  if (plain.size() < start + 1 + 2) {
    out["header_item"] = "missing";
    return out;
  }
  out["body_mark"] = plain[start];
  const int count = Int16At(plain, start + 1);
  const size_t titleAt = start + 3;
  if (count < 1 || titleAt + static_cast<size_t>(count) + 2 > plain.size()) {
    out["header_item"] = "damaged";
    return out;
  }
  out["title"] = std::string(reinterpret_cast<const char*>(plain.data() + titleAt), static_cast<size_t>(count - 1));
  const size_t versionAt = titleAt + static_cast<size_t>(count);
  out["version"] = Int16At(plain, versionAt);
  // The sections run from here to the end mark; where trailing bytes begin
  // only the section readers can tell, so the range ends at the last byte.
  const size_t sectionsAt = versionAt + 2;
  out["sections"] = {{"from", sectionsAt}, {"to", plain.size() - 1}};
  out["last_byte"] = plain.back();
  // Each section in the form "sections" takes, with the end mark and the
  // bytes after it, so that the dump builds back into the same file.
  try {
    size_t end = 0;
    out["contents"] = DumpSaveSections(plain, sectionsAt, out["version"].get<int>(), end);
    if (end >= plain.size()) throw BuildError("save dump: no end mark after the sections");
    out["end_mark"] = plain[end];
    out["trailing_hex"] = ToHex(plain, end + 1, plain.size());
  } catch (const BuildError& e) {
    out["contents_error"] = e.what();
  }
  return out;
}

}  // namespace gamebuild

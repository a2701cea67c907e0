/*
 * Lays a set of files out as one archive image in memory: a fixed-size header, then the file data,
 * then a header block with the name, file and folder tables. The build makes a folder tree,
 * assigns table offsets breadth first, then appends names and data in table order, because later
 * steps use offsets fixed by earlier ones. File data passes through LZ, then Huffman, then a
 * cipher keyed by the archive key text and the file's own path. The command collects a folder,
 * builds the image and only then opens the output, so a failed build leaves an existing file
 * untouched.
 */
#include "archive_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>

#include "archive_encoders.h"
#include "little_endian.h"
#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_format.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_text.h"

namespace {

// Stores the low byte first and never grows the vector, so callers size it beforehand.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void Put64(std::vector<uint8_t>& v, size_t at, uint64_t x) {
  for (int i = 0; i < 8; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Upper case of archive names: a-z only, unit by unit, skipping the second
// byte of double-byte characters.
std::string UpperName(const std::string& bytes, uint32_t codePage) {
  std::string out = bytes;
  // Width of one code unit in bytes. The two wider families each have a form with the low byte
  // last, which `big` marks.
  const int unit = codePage == 1200 || codePage == 1201 ? 2 : codePage == 32766 || codePage == 32767 ? 4 : 1;
  const bool big = codePage == 1201 || codePage == 32767;
  // The bound leaves an incomplete unit at the end of the text as it is.
  for (size_t i = 0; i + unit <= out.size(); i += size_t(unit)) {
    if (unit == 1) {
      const uint8_t b = uint8_t(out[i]);
      bool lead = false;
      // A second byte may fall in the a-z range. In code page 932 the bytes 83 61 62 are one
      // double-byte character and a "b": 61 must stay, while 62 becomes 42.
      if (codePage == 932) lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      else if (codePage == 936 || codePage == 949 || codePage == 950) lead = b >= 0x81 && b <= 0xFE;
      if (lead) {
        ++i;
        continue;
      }
      if (b >= 'a' && b <= 'z') out[i] = char(b - 32);
      continue;
    }
    const size_t low = big ? i + size_t(unit) - 1 : i;
    // Only a unit whose other bytes are zero is a plain letter. With two bytes and the low one
    // first, 61 00 becomes 41 00, but 61 01 is a different character and stays.
    bool otherZero = true;
    for (int k = 0; k < unit; ++k)
      if (i + size_t(k) != low && out[i + size_t(k)] != 0) otherZero = false;
    const uint8_t b = uint8_t(out[low]);
    if (otherZero && b >= 'a' && b <= 'z') out[low] = char(b - 32);
  }
  return out;
}

// One file or folder of the tree. A node owns its children, while `parent` and `file` only point:
// `file` refers into the caller's input list, which must therefore outlive the build. A folder
// that is merely implied by a path has no `file` and zero times.
struct Node {
  std::string name;              // in the archive's code page
  bool isDirectory = false;
  const ArchiveInputFile* file = nullptr;
  uint64_t creationTime = 0, accessTime = 0, writeTime = 0;
  // The sorted map fixes the order of entries within a folder, whatever order the input came in.
  std::map<std::string, std::unique_ptr<Node>> children;   // by UTF-8 name
  Node* parent = nullptr;
  // Byte offsets from the start of the file table and the folder table. The second has a meaning
  // for folders only.
  uint64_t fileEntryOffset = 0;
  uint64_t dirEntryOffset = 0;
};

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and a path of separators alone gives an
// empty list.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace

// An unknown kind is refused before the first assignment, so the options then keep their earlier
// key.
bool SetArchiveKeyKind(ArchiveWriteOptions* options, int kind) {
  const int format = GetArchiveKindKeyFormat(kind);
  if (format < 0) return false;
  options->hasKeyText = true;
  options->keyText = GetArchiveKindKeyText(kind);
  options->keyFormat = uint32_t(format);
  return true;
}

// `*image` is written only after the last check has passed, so it keeps its old content on
// failure.
bool BuildArchiveImage(const std::vector<ArchiveInputFile>& files, const ArchiveWriteOptions& options,
                       std::vector<uint8_t>* image, std::string* error) {
  // The span is stored in a single header byte.
  if (options.huffmanSpanKiB < 0 || options.huffmanSpanKiB > 255) {
    *error = "the Huffman span must be 0 to 255 KiB";
    return false;
  }
  if (!IsArchiveCodePage(options.codePage)) {
    *error = "unsupported code page " + std::to_string(options.codePage);
    return false;
  }
  if (options.keyFormat > 0xFFFF) {
    *error = "the key-format word must fit 16 bits";
    return false;
  }
  const uint32_t cp = options.codePage;

  // The folder tree.
  Node root;
  root.isDirectory = true;
  for (const auto& f : files) {
    std::vector<std::string> parts = SplitPath(f.path);
    // Such a path names the root itself, which already exists.
    if (parts.empty()) continue;
    Node* at = &root;
    for (size_t i = 0; i < parts.size(); ++i) {
      const bool last = i + 1 == parts.size();
      // Indexing inserts an empty slot for a new name, so a null slot means that the node has to
      // be made.
      auto& slot = at->children[parts[i]];
      if (!slot) {
        slot = std::make_unique<Node>();
        if (!ConvertUtf8ToArchiveText(parts[i], cp, &slot->name)) {
          *error = "the name \"" + parts[i] + "\" cannot be written in code page " + std::to_string(cp);
          return false;
        }
        slot->parent = at;
        slot->isDirectory = !last || f.isDirectory;
      }
      if (last) {
        // The same path given twice with the same kind is accepted, and the later entry wins. This
        // also lets an explicit folder entry supply the times of a folder that a file's path
        // created earlier.
        if (slot->isDirectory != f.isDirectory) {
          *error = "\"" + f.path + "\" is both a file and a folder";
          return false;
        }
        slot->file = &f;
        slot->creationTime = f.creationTime;
        slot->accessTime = f.accessTime;
        slot->writeTime = f.writeTime;
      } else if (!slot->isDirectory) {
        *error = "\"" + f.path + "\" lies below a file";
        return false;
      }
      at = slot.get();
    }
  }

  // Name table: the root's empty name first.
  std::vector<uint8_t> names;
  // Appends one name record and returns its offset: unit count, byte sum, upper-case form,
  // original form. A unit is 4 bytes, and the rounding leaves at least one zero byte after each
  // form. "ab.txt" has 6 bytes, so (6 + 4) / 4 = 2 units and 4 + 2 * 8 = 20 bytes in total; an
  // empty name takes 1 unit and 12 bytes.
  auto addName = [&](const std::string& name) -> uint64_t {
    const uint64_t at = names.size();
    const size_t units = (name.size() + 4) / 4;
    const std::string upper = UpperName(name, cp);
    // Sum of the upper-case bytes modulo 65536: "AB" gives 65 + 66 = 131.
    uint16_t parity = 0;
    for (unsigned char c : upper) parity = uint16_t(parity + c);
    names.resize(at + 4 + units * 8, 0);
    Put16(names, at, uint16_t(units));
    Put16(names, at + 2, parity);
    std::memcpy(names.data() + at + 4, upper.data(), upper.size());
    std::memcpy(names.data() + at + 4 + units * 4, name.data(), name.size());
    return at;
  };

  // Directories breadth first; each directory's entries are consecutive.
  std::vector<Node*> dirs{&root};
  std::vector<Node*> entries{&root};   // file table order
  root.fileEntryOffset = 0;
  root.dirEntryOffset = 0;
  std::vector<std::pair<uint64_t, uint64_t>> dirRuns;   // first entry offset, count
  // The loop appends to the list it walks, hence the index and the size read anew on each pass.
  // The node pointers stay valid because the tree owns the nodes on the heap.
  for (size_t d = 0; d < dirs.size(); ++d) {
    Node* dir = dirs[d];
    // The run has to be noted before the children are appended. With a folder "a" and a file "b"
    // in the root, the root is entry 0 and its run starts at entry 1 with a count of 2; the
    // contents of "a" then start at entry 3.
    dirRuns.emplace_back(entries.size() * ARCHIVE_FILE_ENTRY_SIZE, dir->children.size());
    for (auto& [key, child] : dir->children) {
      child->fileEntryOffset = entries.size() * ARCHIVE_FILE_ENTRY_SIZE;
      entries.push_back(child.get());
      if (child->isDirectory) {
        child->dirEntryOffset = dirs.size() * ARCHIVE_DIR_ENTRY_SIZE;
        dirs.push_back(child.get());
      }
    }
  }

  // An empty key text with `hasKeyText` set stays empty; only a cleared flag selects the default
  // text.
  const std::string archiveKeyText =
      options.hasKeyText ? options.keyText.substr(0, ARCHIVE_KEY_TEXT_MAX) : std::string(ARCHIVE_DEFAULT_KEY_TEXT);
  const size_t span = size_t(options.huffmanSpanKiB);

  // File data.
  std::vector<uint8_t> dataArea;
  std::vector<uint8_t> fileTable(entries.size() * ARCHIVE_FILE_ENTRY_SIZE, 0);
  // The root comes first here, which puts its empty name at offset 0 of the name table.
  for (Node* n : entries) {
    const uint64_t at = n->fileEntryOffset;
    Put64(fileTable, at, addName(n->name));
    Put64(fileTable, at + 8, n->isDirectory ? ARCHIVE_ATTR_DIRECTORY : 0x20);
    Put64(fileTable, at + 16, n->creationTime);
    Put64(fileTable, at + 24, n->accessTime);
    Put64(fileTable, at + 32, n->writeTime);
    // A stage that does not run keeps this marker in its size field.
    uint64_t lzSize = ARCHIVE_NO_STAGE, huffmanSize = ARCHIVE_NO_STAGE, size = 0, dataOffset;
    if (n->isDirectory) {
      // For a folder the data offset field holds its place in the folder table instead.
      dataOffset = n->dirEntryOffset;
    } else {
      // `file` is set for this node: a node becomes a file only as the last part of an input path,
      // and that step also assigns the pointer.
      const std::vector<uint8_t>& data = n->file->data;
      size = data.size();
      dataOffset = dataArea.size();
      std::vector<uint8_t> x(data.begin(), data.end());
      // Empty files skip both stages and occupy no bytes. The upper bound keeps to the length
      // limit of the LZ encoder.
      if (size > 0 && options.lz && size < 0xFFFFFFFFull) {
        x = EncodeArchiveLz(data.data(), data.size());
        lzSize = x.size();
      }
      std::vector<uint8_t> stored;
      if (size > 0 && options.huffman) {
        // The span applies to the output of the LZ stage when that ran. Up to twice the span the
        // two ends would meet, so the input is coded whole. With a span of 1, 2048 bytes are coded
        // whole, but of 3000 bytes the first and last 1024 are coded together and the middle 952
        // follow uncoded.
        if (span == ARCHIVE_SPAN_WHOLE || x.size() <= span * 2048) {
          stored = EncodeArchiveHuffman(x.data(), x.size());
          huffmanSize = stored.size();
        } else {
          const size_t half = span * 1024;
          std::vector<uint8_t> ends(x.begin(), x.begin() + ptrdiff_t(half));
          ends.insert(ends.end(), x.end() - ptrdiff_t(half), x.end());
          stored = EncodeArchiveHuffman(ends.data(), ends.size());
          // Taken before the middle part is appended, so the field counts the coded stream alone.
          huffmanSize = stored.size();
          stored.insert(stored.end(), x.begin() + ptrdiff_t(half), x.end() - ptrdiff_t(half));
        }
      } else {
        stored = std::move(x);
      }
      if (!options.noCipher && !stored.empty()) {
        // The file's own key: archive key text, its name, then the enclosing
        // folders from the innermost outwards, the root left out.
        std::string text = archiveKeyText + UpperName(n->name, cp);
        // For "a/b/c.txt" the text is the archive key text followed by "C.TXT", "B" and "A".
        for (Node* p = n->parent; p && p != &root; p = p->parent) text += UpperName(p->name, cp);
        if (text.size() > ARCHIVE_FILE_KEY_TEXT_MAX) text.resize(ARCHIVE_FILE_KEY_TEXT_MAX);
        ArchiveKey key;
        MakeArchiveKey(text.data(), text.size(), &key);
        // The number passed here is the uncompressed size of the file, not the stored length; the
        // header block passes 0.
        XorWithArchiveKey(stored.data(), stored.size(), size, key);
      }
      dataArea.insert(dataArea.end(), stored.begin(), stored.end());
    }
    // Relative to the start of the data area, whose own position is in the header.
    Put64(fileTable, at + 40, dataOffset);
    Put64(fileTable, at + 48, size);
    Put64(fileTable, at + 56, lzSize);
    Put64(fileTable, at + 64, huffmanSize);
  }

  std::vector<uint8_t> dirTable(dirs.size() * ARCHIVE_DIR_ENTRY_SIZE, 0);
  for (size_t d = 0; d < dirs.size(); ++d) {
    const size_t at = d * ARCHIVE_DIR_ENTRY_SIZE;
    Put64(dirTable, at, dirs[d]->fileEntryOffset);
    // The root has no parent pointer to follow, so it gets the marker.
    Put64(dirTable, at + 8, dirs[d] == &root ? ARCHIVE_NO_PARENT : dirs[d]->parent->dirEntryOffset);
    Put64(dirTable, at + 16, dirRuns[d].second);
    Put64(dirTable, at + 24, dirRuns[d].first);
  }

  // Header block: names, files, directories.
  std::vector<uint8_t> block = names;
  // The table offsets count from the start of the uncompressed block, where the names lie at 0.
  const uint64_t fileTableOffset = block.size();
  block.insert(block.end(), fileTable.begin(), fileTable.end());
  const uint64_t dirTableOffset = block.size();
  block.insert(block.end(), dirTable.begin(), dirTable.end());
  if (block.size() > 0xFFFFFFFFull) {
    *error = "the directory is too large";
    return false;
  }
  std::vector<uint8_t> storedBlock;
  // Only `rawHeader` decides how the block is stored. The `lz` and `huffman` options concern file
  // data.
  if (options.rawHeader) {
    storedBlock = block;
  } else {
    std::vector<uint8_t> lz = EncodeArchiveLz(block.data(), block.size());
    storedBlock = EncodeArchiveHuffman(lz.data(), lz.size());
  }
  if (!options.noCipher) {
    ArchiveKey key;
    // The block is keyed with the archive key text alone, without a name or folders.
    MakeArchiveKey(archiveKeyText.data(), archiveKeyText.size(), &key);
    XorWithArchiveKey(storedBlock.data(), storedBlock.size(), 0, key);
  }

  std::vector<uint8_t>& out = *image;
  out.assign(ARCHIVE_HEADER_SIZE, 0);
  Put16(out, 0, ARCHIVE_SIGNATURE);
  Put16(out, 2, ARCHIVE_VERSION);
  // This is the size before compression. The stored block simply runs to the end of the image.
  Put32(out, 4, uint32_t(block.size()));
  Put64(out, 8, ARCHIVE_HEADER_SIZE);
  Put64(out, 16, ARCHIVE_HEADER_SIZE + dataArea.size());
  Put64(out, 24, fileTableOffset);
  Put64(out, 32, dirTableOffset);
  Put32(out, 40, cp);
  // The key-format word fills the upper half: a word of 1 gives 0x00010000 before the flag bits
  // are added.
  uint32_t flags = options.keyFormat << 16;
  if (options.noCipher) flags |= ARCHIVE_FLAG_NO_CIPHER;
  if (options.rawHeader) flags |= ARCHIVE_FLAG_RAW_HEADER;
  Put32(out, 44, flags);
  out[48] = uint8_t(span);
  out.insert(out.end(), dataArea.begin(), dataArea.end());
  out.insert(out.end(), storedBlock.begin(), storedBlock.end());
  return true;
}

namespace {

// Moves the epoch from 1970 back to 1601 and counts in steps of 100 ns: Unix time 0 becomes
// 116444736000000000. Times before 1601 cannot be expressed and give 0.
uint64_t ToFileTime(const struct timespec& t) {
  if (t.tv_sec < -11644473600LL) return 0;
  return uint64_t(t.tv_sec + 11644473600LL) * 10000000ull + uint64_t(t.tv_nsec) / 100;
}

// Walks depth first and appends a folder's record before its contents. On failure the list keeps
// what was gathered so far.
bool Collect(const std::string& root, const std::string& rel, std::vector<ArchiveInputFile>* files,
             std::string* error) {
  const std::string dirPath = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dirPath.c_str());
  if (!d) {
    *error = "cannot read the folder " + dirPath;
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  // The names are read in full and the handle closed before the descent, so deep trees do not pile
  // up open folders.
  closedir(d);
  // The order readdir returns is up to the file system; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    const std::string relPath = rel.empty() ? n : rel + "/" + n;
    const std::string full = root + "/" + relPath;
    struct stat st;
    // stat follows symbolic links, so a link is taken as the file or folder it leads to.
    if (stat(full.c_str(), &st) != 0) {
      *error = "cannot read " + full;
      return false;
    }
    ArchiveInputFile f;
    f.path = relPath;
    // The modification time serves for all three fields, so merely reading a source file does not
    // change the next archive.
    f.creationTime = ToFileTime(st.st_mtim);
    f.accessTime = f.creationTime;
    f.writeTime = f.creationTime;
    if (S_ISDIR(st.st_mode)) {
      f.isDirectory = true;
      files->push_back(std::move(f));
      // Entries that are neither folder nor regular file are left out without an error.
      if (!Collect(root, relPath, files, error)) return false;
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(full, std::ios::binary);
      f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A file that did not open has failbit set without eofbit and is caught here; an empty file
      // passes.
      if (!in.good() && !in.eof()) {
        *error = "cannot read " + full;
        return false;
      }
      files->push_back(std::move(f));
    }
  }
  return true;
}

// The whole text must be a decimal number, so "12k" fails at the "k". A null text, as for an
// option without its value, fails too, and `*out` is then left alone.
bool ParseInt(const char* text, long min, long max, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

void PrintArchiveUsage() {
  std::fprintf(stderr,
               "usage: vesk-gamebuild archive DIR OUT [--key TEXT | --key-kind 10|11|12 | --default-key]\n"
               "       [--no-lz] [--no-huffman] [--span KIB] [--raw-header] [--no-cipher] [--code-page N]\n");
}

}  // namespace

bool CollectArchiveFolder(const std::string& folder, std::vector<ArchiveInputFile>* files, std::string* error) {
  files->clear();
  // Trailing slashes go, but "/" alone survives as the root folder.
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return Collect(root, "", files, error);
}

// Exit codes: 0 for success, 1 for a failed read, build or write, 2 for wrong arguments. Options
// take effect from left to right, so the last key option counts.
int RunArchiveCommand(int argc, char** argv) {
  std::vector<std::string> positional;
  ArchiveWriteOptions options;
  // Kind 10 applies unless a key option replaces it.
  SetArchiveKeyKind(&options, 10);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long v = 0;
    // Takes the following argument and steps past it, even when it begins with a dash.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--key") {
      const char* t = next();
      if (!t) return PrintArchiveUsage(), 2;
      options.hasKeyText = true;
      options.keyText = t;
      // Clears the word that kind 10 or an earlier --key-kind set.
      options.keyFormat = 0;
    } else if (a == "--key-kind") {
      // The range only keeps the number within an int; the kind itself is judged by the second
      // call.
      if (!ParseInt(next(), 0, 99, &v) || !SetArchiveKeyKind(&options, int(v))) {
        std::fprintf(stderr, "vesk-gamebuild archive: --key-kind takes 10, 11 or 12\n");
        return 2;
      }
    } else if (a == "--default-key") {
      options.hasKeyText = false;
      options.keyFormat = 0;
    } else if (a == "--no-lz") {
      options.lz = false;
    } else if (a == "--no-huffman") {
      options.huffman = false;
    } else if (a == "--span") {
      if (!ParseInt(next(), 0, 255, &v)) {
        std::fprintf(stderr, "vesk-gamebuild archive: --span takes 0 to 255\n");
        return 2;
      }
      options.huffmanSpanKiB = int(v);
    } else if (a == "--raw-header") {
      options.rawHeader = true;
    } else if (a == "--no-cipher") {
      options.noCipher = true;
    } else if (a == "--code-page") {
      if (!ParseInt(next(), 0, 65535, &v) || !IsArchiveCodePage(uint32_t(v))) {
        std::fprintf(stderr, "vesk-gamebuild archive: unsupported code page\n");
        return 2;
      }
      options.codePage = uint32_t(v);
    } else if (!a.empty() && a[0] == '-') {
      PrintArchiveUsage();
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    PrintArchiveUsage();
    return 2;
  }
  std::vector<ArchiveInputFile> files;
  std::string error;
  std::vector<uint8_t> image;
  if (!CollectArchiveFolder(positional[0], &files, &error) || !BuildArchiveImage(files, options, &image, &error)) {
    std::fprintf(stderr, "vesk-gamebuild archive: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(positional[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  // Closing flushes the buffer, so a write that fails this late still shows in the stream state
  // tested next.
  out.close();
  if (!out) {
    std::fprintf(stderr, "vesk-gamebuild archive: cannot write %s\n", positional[1].c_str());
    return 1;
  }
  return 0;
}

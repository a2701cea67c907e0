#include "gamedata/archive/archive.h"
#include "gamedata/game_folder_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <unordered_set>

#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_codec.h"
#include "gamedata/archive/archive_text.h"
#include "gamedata/local_time.h"
#include "gamedata/path_separator.h"
#include "platform/utf8.h"
#include "platform/regular_file.h"

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// a + b <= limit, without overflow.
bool FitsWithin(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

bool ReadAt(int fd, uint8_t* out, uint64_t length, uint64_t offset) {
  while (length > 0) {
    size_t chunk = size_t(std::min<uint64_t>(length, 0x40000000));
    ssize_t n = pread(fd, out, chunk, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    length -= uint64_t(n);
  }
  return true;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (IsPathSeparator(c)) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  return parts;
}

std::u32string UpperAscii32(std::u32string s) {
  for (auto& c : s)
    if (c >= U'a' && c <= U'z') c -= 32;
  return s;
}

// '?' is any one character; a run of '*' at the end matches the rest; a run of
// '*' before another character skips up to the first name character equal to
// it, without backtracking.
bool MatchPattern(const std::u32string& pat, const std::u32string& name) {
  size_t i = 0, j = 0;
  while (i < pat.size()) {
    if (pat[i] == U'*') {
      while (i < pat.size() && pat[i] == U'*') ++i;
      if (i == pat.size()) return true;
      while (j < name.size() && name[j] != pat[i]) ++j;
      if (j == name.size()) return false;
      ++i;
      ++j;
    } else if (pat[i] == U'?') {
      if (j == name.size()) return false;
      ++i;
      ++j;
    } else {
      if (j == name.size() || name[j] != pat[i]) return false;
      ++i;
      ++j;
    }
  }
  return j == name.size();
}

void FileTimeToLocal(uint64_t fileTime, int* out) {
  std::fill(out, out + 6, 0);
  if (fileTime == 0) return;
  int64_t seconds = int64_t(fileTime / 10000000ull) - 11644473600ll;
  FillLocalTime(time_t(seconds), out);
}

// A decoder's result (-1 for a damaged stream) against the size an entry
// declares; an entry of 2^64 - 1 bytes must not pass as that -1.
bool DeclaredSizeIs(int64_t decoded, uint64_t declared) { return decoded >= 0 && uint64_t(decoded) == declared; }


}  // namespace

// ---- opening and closing ------------------------------------------------------

Archive::~Archive() { Close(); }

int Archive::Init() {
  Close();
  ResetRecord();
  return 0;
}

int Archive::CloseAndClear() {
  Close();
  ResetRecord();
  return 0;
}

void Archive::ResetRecord() {
  open_ = false;
  header_ = ArchiveHeader();
  codePage_ = 932;
  path_.clear();
  key_ = ArchiveKey();
  keyText_.clear();
  noKey_ = false;
  fd_ = -1;
  image_.clear();
  image_.shrink_to_fit();
  borrowed_ = nullptr;
  keepEnciphered_ = false;
  decipheredInPlace_ = false;
  sourceSize_ = 0;
  block_.clear();
  block_.shrink_to_fit();
  currentDir_ = 0;
  std::lock_guard<std::mutex> lock(findLock_);
  finds_.clear();
}

int Archive::Close() {
  if (decipheredInPlace_ && borrowed_) DecipherImage();   // hand the caller's image back unchanged
  if (fd_ >= 0) ::close(fd_);
  ResetRecord();
  return 0;
}

int Archive::OpenCommon(const char* keyText) {
  keyText_ = keyText ? std::string(keyText) : std::string(ARCHIVE_DEFAULT_KEY_TEXT);
  if (keyText_.size() > ARCHIVE_KEY_TEXT_MAX) keyText_.resize(ARCHIVE_KEY_TEXT_MAX);
  MakeArchiveKey(keyText_.data(), keyText_.size(), &key_);
  return 0;
}

bool Archive::LoadHeader(const uint8_t* b, size_t length) {
  if (length < ARCHIVE_HEADER_SIZE) return false;
  header_.signature = Get16(b);
  header_.version = Get16(b + 2);
  if (header_.signature != ARCHIVE_SIGNATURE || header_.version != ARCHIVE_VERSION) return false;
  header_.headBlockSize = Get32(b + 4);
  header_.dataOffset = Get64(b + 8);
  header_.headBlockOffset = Get64(b + 16);
  header_.fileTableOffset = Get64(b + 24);
  header_.dirTableOffset = Get64(b + 32);
  header_.codePage = Get32(b + 40);
  header_.flags = Get32(b + 44);
  header_.huffmanSpanKiB = b[48];
  std::memcpy(header_.reserved, b + 49, sizeof(header_.reserved));
  codePage_ = IsArchiveCodePage(header_.codePage) ? header_.codePage : 932;
  noKey_ = (header_.flags & ARCHIVE_FLAG_NO_CIPHER) != 0;
  return true;
}

// `raw` holds the bytes from the header block offset: exactly the block when it
// is stored raw, else everything up to the end of the archive.
bool Archive::DecodeHeadBlock(std::vector<uint8_t> raw) {
  if (!noKey_) XorWithArchiveKey(raw.data(), raw.size(), 0, key_);
  if (header_.flags & ARCHIVE_FLAG_RAW_HEADER) {
    block_ = std::move(raw);
  } else {
    // The stages may declare far more than the bytes there hold (up to 4 GiB)
    // and still pass their checks: more than memory allows makes an archive
    // that cannot be read, like a damaged one, not an abort.
    try {
      int64_t huffmanSize = DecodeHuffman(raw.data(), raw.size(), nullptr, 0);
      if (huffmanSize < 0) return false;
      std::vector<uint8_t> lz(static_cast<size_t>(huffmanSize));
      if (DecodeHuffman(raw.data(), raw.size(), lz.data(), lz.size()) != huffmanSize) return false;
      if (DecodeLz(lz.data(), lz.size(), nullptr, 0) != int64_t(header_.headBlockSize)) return false;
      block_.assign(header_.headBlockSize, 0);
      if (DecodeLz(lz.data(), lz.size(), block_.data(), block_.size()) != int64_t(header_.headBlockSize)) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // The root directory must exist; everything else is checked where it is used.
  ArchiveDirEntry root;
  if (!DirEntryAt(0, &root)) return false;
  currentDir_ = 0;
  return true;
}

// Opens a regular file that starts with a valid header: its descriptor and
// size, or -1 with nothing left open.
int Archive::OpenWithHeader(const char* path, uint64_t* fileSize) {
  // A FIFO or device named like an archive must not block the open.
  int fd = OpenGameFolderFile(path, O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  uint8_t head[ARCHIVE_HEADER_SIZE];
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= ARCHIVE_HEADER_SIZE &&
      ReadAt(fd, head, ARCHIVE_HEADER_SIZE, 0) && LoadHeader(head, sizeof(head))) {
    *fileSize = uint64_t(st.st_size);
    return fd;
  }
  ::close(fd);
  return -1;
}

// Where the header block lies in a source of `sourceSize` bytes: exactly the
// block when it is stored raw, else everything from its offset to the end.
bool Archive::HeadBlockExtent(uint64_t sourceSize, uint64_t* at, uint64_t* length) const {
  *at = header_.headBlockOffset;
  *length = 0;
  if (*at > sourceSize) return false;
  if (header_.flags & ARCHIVE_FLAG_RAW_HEADER) {
    *length = header_.headBlockSize;
    return FitsWithin(*at, *length, sourceSize);
  }
  *length = sourceSize - *at;
  return true;
}

// The opening both file forms share: refuses a second open, takes the key and
// opens the file with its header. The descriptor, or -1 with the record left
// as it was (already open, or no path) or reset.
int Archive::OpenSourceFile(const char* path, const char* keyText, uint64_t* fileSize) {
  if (open_ || !path) return -1;
  OpenCommon(keyText);
  const int fd = OpenWithHeader(path, fileSize);
  if (fd < 0) ResetRecord();
  return fd;
}

int Archive::OpenFromFile(const char* path, const char* keyText) {
  uint64_t fileSize = 0;
  const int fd = OpenSourceFile(path, keyText, &fileSize);
  if (fd < 0) return -1;
  uint64_t at, length;
  bool ok = HeadBlockExtent(fileSize, &at, &length);
  if (ok) {
    // A compressed block is read to the end of the file, which may be more
    // than memory allows.
    try {
      std::vector<uint8_t> raw(length);
      ok = ReadAt(fd, raw.data(), length, at) && DecodeHeadBlock(std::move(raw));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  sourceSize_ = fileSize;
  if (!ok) {
    ::close(fd);
    ResetRecord();
    return -1;
  }
  fd_ = fd;
  path_ = path;
  open_ = true;
  return 0;
}

int Archive::OpenIntoMemory(const char* path, const char* keyText, int background) {
  // Background reading is the platform loaders' business; here the read
  // completes before the call returns.
  uint64_t fileSize = 0;
  const int fd = OpenSourceFile(path, keyText, &fileSize);
  if (fd < 0) return -1;
  bool ok = true;
  std::vector<uint8_t> image;
  try {
    image.resize(size_t(fileSize));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  ok = ok && ReadAt(fd, image.data(), image.size(), 0);
  ::close(fd);
  if (!ok) {
    ResetRecord();
    return -1;
  }
  image_ = std::move(image);
  sourceSize_ = image_.size();
  uint64_t at, length;
  try {
    ok = HeadBlockExtent(sourceSize_, &at, &length) && DecodeHeadBlock(std::vector<uint8_t>(image_.begin() + ptrdiff_t(at), image_.begin() + ptrdiff_t(at + length)));
  } catch (const std::bad_alloc&) {
    ok = false;   // the copy of a block that runs to the end of the image
  }
  if (!ok) {
    ResetRecord();
    return -1;
  }
  path_ = path;
  open_ = true;
  if (!noKey_) DecipherImage();   // reads are plain copies from now on
  return 0;
}

int Archive::OpenFromMemory(void* image, size_t size, int copy, int keepEnciphered, const char* keyText,
                            const char* path) {
  if (open_ || !image) return -1;
  OpenCommon(keyText);
  uint8_t* bytes = static_cast<uint8_t*>(image);
  if (!LoadHeader(bytes, size)) {
    ResetRecord();
    return -1;
  }
  if (copy) {
    image_.assign(bytes, bytes + size);
  } else {
    borrowed_ = bytes;
  }
  sourceSize_ = size;
  keepEnciphered_ = keepEnciphered != 0;
  uint64_t at, length;
  const uint8_t* src = SourceImage();
  const bool ok = HeadBlockExtent(sourceSize_, &at, &length) && DecodeHeadBlock(std::vector<uint8_t>(src + at, src + at + length));
  if (!ok) {
    borrowed_ = nullptr;
    ResetRecord();
    return -1;
  }
  path_ = path ? path : "";
  open_ = true;
  if (!noKey_ && !keepEnciphered_) {
    DecipherImage();
    decipheredInPlace_ = borrowed_ != nullptr;
  }
  return 0;
}

const uint8_t* Archive::SourceImage() const {
  if (borrowed_) return borrowed_;
  if (!image_.empty()) return image_.data();
  return nullptr;
}

const uint8_t* Archive::GetImage(size_t* size) const {
  const uint8_t* img = SourceImage();
  if (size) *size = img ? size_t(sourceSize_) : 0;
  return img;
}

// Walks every directory from the root once (a damaged table may link
// directories in a loop) and XORs each file's stored bytes with its own key.
// A damaged table may also list an entry in two directories or give two files
// the same stored bytes, which a valid archive never does: each entry and each
// stored byte is then deciphered once, by the first file that reaches it, so
// the walk stays linear in the archive's size. The walk is the same both ways.
void Archive::DecipherImage() {
  uint8_t* img = borrowed_ ? borrowed_ : (image_.empty() ? nullptr : image_.data());
  if (!img) return;
  std::unordered_set<uint64_t> seen;
  std::unordered_set<uint64_t> seenEntries;
  std::map<uint64_t, uint64_t> deciphered;   // stored ranges, start -> end
  std::vector<uint64_t> pending{0};
  seen.insert(0);
  while (!pending.empty()) {
    uint64_t dirOffset = pending.back();
    pending.pop_back();
    ArchiveDirEntry dir;
    if (!DirEntryAt(dirOffset, &dir)) continue;
    for (uint64_t i = 0; i < dir.entryCount; ++i) {
      ArchiveFileEntry e;
      if (i > (UINT64_MAX - dir.firstFileEntryOffset) / ARCHIVE_FILE_ENTRY_SIZE) break;
      const uint64_t entryOffset = dir.firstFileEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE;
      if (!seenEntries.insert(entryOffset).second) break;   // the rest is another directory's run
      if (!FileEntryAt(entryOffset, &e)) break;
      if (e.attributes & ARCHIVE_ATTR_DIRECTORY) {
        if (seen.insert(e.dataOffset).second) pending.push_back(e.dataOffset);
        continue;
      }
      uint64_t offset, length;
      if (e.size == 0 || !StoredExtent(e, &offset, &length) || length == 0) continue;
      const auto after = deciphered.lower_bound(offset);
      if (after != deciphered.end() && after->first < offset + length) continue;
      if (after != deciphered.begin() && std::prev(after)->second > offset) continue;
      deciphered.emplace(offset, offset + length);
      ArchiveKey key;
      MakeFileKey(e, dirOffset, &key);
      XorWithArchiveKey(img + header_.dataOffset + offset, length, e.size, key);
    }
  }
}

// ---- tables -------------------------------------------------------------------

// The `size` bytes at `offset` in the table at `base` of the header block;
// null when they do not lie wholly inside the block.
const uint8_t* Archive::TableEntry(uint64_t base, uint64_t offset, uint64_t size) const {
  if (base > block_.size() || !FitsWithin(offset, size, block_.size() - base)) return nullptr;
  return block_.data() + base + offset;
}

bool Archive::FileEntryAt(uint64_t offset, ArchiveFileEntry* e) const {
  const uint8_t* p = TableEntry(header_.fileTableOffset, offset, ARCHIVE_FILE_ENTRY_SIZE);
  if (!p) return false;
  e->nameOffset = Get64(p);
  e->attributes = Get64(p + 8);
  e->creationTime = Get64(p + 16);
  e->accessTime = Get64(p + 24);
  e->writeTime = Get64(p + 32);
  e->dataOffset = Get64(p + 40);
  e->size = Get64(p + 48);
  e->lzSize = Get64(p + 56);
  e->huffmanSize = Get64(p + 64);
  return true;
}

bool Archive::DirEntryAt(uint64_t offset, ArchiveDirEntry* d) const {
  const uint8_t* p = TableEntry(header_.dirTableOffset, offset, ARCHIVE_DIR_ENTRY_SIZE);
  if (!p) return false;
  d->fileEntryOffset = Get64(p);
  d->parentDirOffset = Get64(p + 8);
  d->entryCount = Get64(p + 16);
  d->firstFileEntryOffset = Get64(p + 24);
  return true;
}

bool Archive::NameAt(uint64_t offset, NameRef* name) const {
  if (!FitsWithin(offset, 4, block_.size())) return false;
  const uint8_t* p = block_.data() + offset;
  name->units = Get16(p);
  name->parity = Get16(p + 2);
  if (!FitsWithin(offset + 4, uint64_t(name->units) * 8, block_.size())) return false;
  name->upper = p + 4;
  name->stored = p + 4 + size_t(name->units) * 4;
  return true;
}

std::string Archive::UpperNameBytes(const NameRef& name) const {
  size_t length = ArchiveTextLength(name.upper, size_t(name.units) * 4, codePage_);
  return std::string(reinterpret_cast<const char*>(name.upper), length);
}

bool Archive::MakeSearchKey(const std::string& component, SearchKey* key) const {
  std::string text;
  if (!ConvertUtf8ToArchiveText(component, codePage_, &text)) return false;
  UpperCaseArchiveText(&text, codePage_);
  size_t units = (text.size() + 4) / 4;
  if (units > 0xFFFF) return false;
  key->units = uint16_t(units);
  uint16_t parity = 0;
  for (unsigned char c : text) parity = uint16_t(parity + c);
  key->parity = parity;
  text.resize(units * 4, '\0');
  key->bytes = std::move(text);
  return true;
}

bool Archive::FindInDirectory(uint64_t dirOffset, const SearchKey& key, bool directory,
                              ArchiveFileEntry* out) const {
  ArchiveDirEntry dir;
  if (!DirEntryAt(dirOffset, &dir)) return false;
  for (uint64_t i = 0; i < dir.entryCount; ++i) {
    if (i > (UINT64_MAX - dir.firstFileEntryOffset) / ARCHIVE_FILE_ENTRY_SIZE) return false;
    ArchiveFileEntry e;
    if (!FileEntryAt(dir.firstFileEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE, &e)) return false;
    if (((e.attributes & ARCHIVE_ATTR_DIRECTORY) != 0) != directory) continue;
    NameRef name;
    if (!NameAt(e.nameOffset, &name)) continue;
    if (name.units != key.units || name.parity != key.parity) continue;
    if (std::memcmp(name.upper, key.bytes.data(), key.bytes.size()) != 0) continue;
    *out = e;
    return true;
  }
  return false;
}

bool Archive::WalkDirectory(uint64_t start, const std::string& path, uint64_t* result) const {
  if (path == ".") {
    *result = start;
    return true;
  }
  if (path == "\\" || path == "/") {
    *result = 0;
    return true;
  }
  if (path == "..") {
    ArchiveDirEntry d;
    if (!DirEntryAt(start, &d) || d.parentDirOffset == ARCHIVE_NO_PARENT) return false;
    *result = d.parentDirOffset;
    return true;
  }
  std::vector<std::string> parts = SplitComponents(path);
  uint64_t dir = start;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i].empty()) {
      if (last) break;   // a trailing separator (or an empty path)
      dir = 0;           // a leading or doubled separator
      continue;
    }
    SearchKey key;
    ArchiveFileEntry e;
    if (!MakeSearchKey(parts[i], &key) || !FindInDirectory(dir, key, true, &e)) return false;
    dir = e.dataOffset;
    ArchiveDirEntry check;
    if (!DirEntryAt(dir, &check)) return false;
  }
  *result = dir;
  return true;
}

int Archive::ChangeDirectory(const char* path) {
  if (!open_ || !path) return -1;
  uint64_t dir;
  if (!WalkDirectory(currentDir_, path, &dir)) return -1;
  currentDir_ = dir;
  return 0;
}

bool Archive::FindFile(const char* path, ArchiveFileEntry* entry, uint64_t* dirOffset) const {
  if (!open_ || !path) return false;
  std::string p(path);
  size_t cut = p.find_last_of("\\/");
  uint64_t dir = currentDir_;
  std::string name = p;
  if (cut != std::string::npos) {
    std::string folder = p.substr(0, cut + 1);
    name = p.substr(cut + 1);
    if (!WalkDirectory(currentDir_, folder, &dir)) return false;
  }
  if (name.empty()) return false;
  SearchKey key;
  if (!MakeSearchKey(name, &key)) return false;
  ArchiveFileEntry e;
  if (cut != std::string::npos && FindInDirectory(dir, key, true, &e)) return false;   // names a folder
  if (!FindInDirectory(dir, key, false, &e)) return false;
  if (entry) *entry = e;
  if (dirOffset) *dirOffset = dir;
  return true;
}

int Archive::GetFileInfo(const char* path, int64_t* position, int64_t* size) const {
  ArchiveFileEntry e;
  uint64_t offset, length;
  if (!FindFile(path, &e, nullptr) || !StoredExtent(e, &offset, &length)) return -1;
  if (position) *position = int64_t(header_.dataOffset + offset);
  if (size) *size = int64_t(e.size);
  return 0;
}

bool Archive::StoredExtent(const ArchiveFileEntry& e, uint64_t* offset, uint64_t* length) const {
  const bool lz = e.lzSize != ARCHIVE_NO_STAGE;
  const bool huffman = e.huffmanSize != ARCHIVE_NO_STAGE;
  uint64_t stored = 0;
  if (e.size != 0 || lz || huffman) {
    const uint64_t x = lz ? e.lzSize : e.size;
    if (lz && (e.lzSize < ARCHIVE_LZ_HEADER_SIZE || e.lzSize > 0xFFFFFFFFull || e.size > 0xFFFFFFFFull)) return false;
    if (!huffman) {
      stored = x;
    } else {
      const uint64_t span = header_.huffmanSpanKiB;
      if (span == ARCHIVE_SPAN_WHOLE || x <= span * 2048) {
        stored = e.huffmanSize;
      } else {
        if (!FitsWithin(e.huffmanSize, x - span * 2048, UINT64_MAX)) return false;
        stored = e.huffmanSize + (x - span * 2048);
      }
    }
  }
  if (header_.dataOffset > sourceSize_) return false;
  if (!FitsWithin(e.dataOffset, stored, sourceSize_ - header_.dataOffset)) return false;
  *offset = e.dataOffset;
  *length = stored;
  return true;
}

void Archive::MakeFileKey(const ArchiveFileEntry& entry, uint64_t dirOffset, ArchiveKey* key) const {
  std::string text = keyText_;
  NameRef name;
  if (NameAt(entry.nameOffset, &name)) text += UpperNameBytes(name);
  // Enclosing directories from the innermost outwards, the root excluded. The
  // walk is bounded so that a parent loop in a damaged table ends, and ends
  // soon: a valid name adds at least one byte a step, so no valid archive
  // takes more steps than the text may hold.
  uint64_t steps = std::min<uint64_t>(block_.size() / ARCHIVE_DIR_ENTRY_SIZE + 1, ARCHIVE_FILE_KEY_TEXT_MAX);
  ArchiveDirEntry dir;
  uint64_t at = dirOffset;
  while (text.size() < ARCHIVE_FILE_KEY_TEXT_MAX && steps-- > 0 && DirEntryAt(at, &dir) &&
         dir.parentDirOffset != ARCHIVE_NO_PARENT) {
    ArchiveFileEntry own;
    if (FileEntryAt(dir.fileEntryOffset, &own) && NameAt(own.nameOffset, &name)) text += UpperNameBytes(name);
    at = dir.parentDirOffset;
  }
  if (text.size() > ARCHIVE_FILE_KEY_TEXT_MAX) text.resize(ARCHIVE_FILE_KEY_TEXT_MAX);
  MakeArchiveKey(text.data(), text.size(), key);
}

bool Archive::ReadStored(uint64_t offset, uint64_t length, uint8_t* out, const ArchiveKey* key,
                         uint64_t keyPosition) const {
  if (header_.dataOffset > sourceSize_ || !FitsWithin(offset, length, sourceSize_ - header_.dataOffset)) return false;
  const uint64_t at = header_.dataOffset + offset;
  const uint8_t* img = SourceImage();
  bool plainImage = false;
  if (img) {
    std::memcpy(out, img + at, size_t(length));
    plainImage = !keepEnciphered_;
  } else if (fd_ < 0 || !ReadAt(fd_, out, length, at)) {
    return false;
  }
  if (key && !noKey_ && !plainImage) XorWithArchiveKey(out, length, keyPosition, *key);
  return true;
}

// ---- listing ------------------------------------------------------------------

int Archive::FindFirst(const char* pattern, ArchiveFindResult* out) {
  if (!open_ || !pattern || !out) return -1;
  std::string p(pattern);
  size_t cut = p.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  auto state = std::make_unique<FindState>();
  state->dir = currentDir_;
  if (!folder.empty()) {
    if (folder.back() == ':') folder.pop_back();
    if (!folder.empty() && !WalkDirectory(currentDir_, folder, &state->dir)) return -1;
  }
  state->pattern = UpperAscii32(utf8::ToUtf32(name));
  if (!NextMatch(state.get(), out)) return -1;
  std::lock_guard<std::mutex> lock(findLock_);
  for (size_t i = 0; i < finds_.size(); ++i) {
    if (!finds_[i]) {
      finds_[i] = std::move(state);
      return int(i);
    }
  }
  finds_.push_back(std::move(state));
  return int(finds_.size() - 1);
}

int Archive::FindNext(int find, ArchiveFindResult* out) {
  FindState* state = nullptr;
  {
    std::lock_guard<std::mutex> lock(findLock_);
    if (find < 0 || size_t(find) >= finds_.size() || !finds_[size_t(find)]) return -1;
    state = finds_[size_t(find)].get();
  }
  return NextMatch(state, out) ? 0 : -1;
}

int Archive::FindClose(int find) {
  std::lock_guard<std::mutex> lock(findLock_);
  if (find < 0 || size_t(find) >= finds_.size()) return -1;
  finds_[size_t(find)].reset();
  return 0;
}

// Entries in table order, then "." and (below the root) "..".
bool Archive::NextMatch(FindState* s, ArchiveFindResult* out) {
  ArchiveDirEntry dir;
  if (!DirEntryAt(s->dir, &dir)) return false;
  const bool isRoot = dir.parentDirOffset == ARCHIVE_NO_PARENT;
  while (!s->tableDone) {
    const uint64_t i = s->index++;
    if (i >= dir.entryCount || i > (UINT64_MAX - dir.firstFileEntryOffset) / ARCHIVE_FILE_ENTRY_SIZE) {
      s->tableDone = true;
      break;
    }
    ArchiveFileEntry e;
    if (!FileEntryAt(dir.firstFileEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE, &e)) {
      s->tableDone = true;   // the rest of the run lies outside the table too
      break;
    }
    NameRef name;
    if (!NameAt(e.nameOffset, &name)) continue;
    std::string upper8;
    if (!ConvertArchiveTextToUtf8(UpperNameBytes(name), codePage_, &upper8)) continue;
    if (!MatchPattern(s->pattern, utf8::ToUtf32(upper8))) continue;
    std::string stored(reinterpret_cast<const char*>(name.stored),
                       ArchiveTextLength(name.stored, size_t(name.units) * 4, codePage_));
    std::string stored8;
    if (!ConvertArchiveTextToUtf8(stored, codePage_, &stored8)) continue;
    *out = ArchiveFindResult();
    out->name = stored8;
    out->isDirectory = (e.attributes & ARCHIVE_ATTR_DIRECTORY) ? 1 : 0;
    out->size = int64_t(e.size);
    FileTimeToLocal(e.creationTime, out->creationTime);
    FileTimeToLocal(e.writeTime, out->lastWriteTime);
    return true;
  }
  while (s->pseudo < (isRoot ? 1 : 2)) {
    const char* pseudoName = s->pseudo++ == 0 ? "." : "..";
    if (!MatchPattern(s->pattern, utf8::ToUtf32(pseudoName))) continue;
    *out = ArchiveFindResult();
    out->name = pseudoName;
    out->isDirectory = 1;
    return true;
  }
  return false;
}

// ---- file streams -----------------------------------------------------------

int ArchiveFileStream::Init(Archive* archive, const char* path, int background) {
  End();
  if (!archive || !archive->IsOpen()) return -1;
  uint64_t dirOffset;
  if (!archive->FindFile(path, &entry_, &dirOffset)) return -1;
  uint64_t offset, length;
  if (!archive->StoredExtent(entry_, &offset, &length)) return -1;
  noKey_ = archive->NoKey();
  if (!noKey_) archive->MakeFileKey(entry_, dirOffset, &key_);
  const ArchiveKey* key = noKey_ ? nullptr : &key_;
  if (entry_.lzSize != ARCHIVE_NO_STAGE || entry_.huffmanSize != ARCHIVE_NO_STAGE) {
    bool decoded = false;
    try {
      decoded = DecodeWhole(archive, offset, length, key);
    } catch (const std::bad_alloc&) {
    }
    if (!decoded) {
      decoded_ = std::vector<uint8_t>();
      return -1;
    }
    decodedWhole_ = true;
  } else if (length != entry_.size) {
    return -1;
  }
  archive_ = archive;
  storedOffset_ = offset;
  position_ = 0;
  eof_ = false;
  return 0;
}

// Decodes the whole file into decoded_: stored bytes, Huffman stage, its
// output X (the LZ stream, or the file itself without LZ), LZ stage. The
// stored bytes and X are buffers of this decode alone, neither zero-filled;
// the stored bytes go as soon as the Huffman stage has its output, so that
// no more than two of the three forms are held at once. Buffers kept per
// thread between files measured no faster (bench_archive, every file of its
// archive: 183-185 ms with them, 182-186 without, the zlib anchor 180-184
// in the same runs) and held up to 32 MiB a thread.
bool ArchiveFileStream::DecodeWhole(Archive* archive, uint64_t offset, uint64_t length, const ArchiveKey* key) {
  const bool lz = entry_.lzSize != ARCHIVE_NO_STAGE;
  const bool huffman = entry_.huffmanSize != ARCHIVE_NO_STAGE;
  std::unique_ptr<uint8_t[]> storedBytes(new uint8_t[size_t(length)]);
  const uint8_t* stored = storedBytes.get();
  if (!archive->ReadStored(offset, length, storedBytes.get(), key, entry_.size)) return false;
  const uint64_t xLength = lz ? entry_.lzSize : entry_.size;
  const uint8_t* x = stored;
  std::unique_ptr<uint8_t[]> xBytes;
  if (huffman) {
    const uint64_t span = archive->Header().huffmanSpanKiB;
    const bool whole = span == ARCHIVE_SPAN_WHOLE || xLength <= span * 2048;
    const uint64_t coded = whole ? xLength : span * 2048;
    if (entry_.huffmanSize > length) return false;
    if (!DeclaredSizeIs(DecodeHuffman(stored, size_t(entry_.huffmanSize), nullptr, 0), coded)) return false;
    // Without LZ the Huffman output is the file itself.
    uint8_t* target;
    if (lz) {
      xBytes.reset(new uint8_t[size_t(xLength)]);
      target = xBytes.get();
    } else {
      decoded_.resize(size_t(xLength));
      target = decoded_.data();
    }
    if (whole) {
      if (!DeclaredSizeIs(DecodeHuffman(stored, size_t(entry_.huffmanSize), target, size_t(xLength)), coded))
        return false;
    } else {
      // Head and tail are coded together; the middle follows the stream as it is.
      const size_t half = size_t(span * 1024);
      const size_t middle = size_t(xLength) - 2 * half;
      if (half > 0) {
        std::unique_ptr<uint8_t[]> ends(new uint8_t[2 * half]);
        if (!DeclaredSizeIs(DecodeHuffman(stored, size_t(entry_.huffmanSize), ends.get(), 2 * half), coded))
          return false;
        std::memcpy(target, ends.get(), half);
        std::memcpy(target + half + middle, ends.get() + half, half);
      }
      std::memcpy(target + half, stored + entry_.huffmanSize, middle);
    }
    x = target;
    storedBytes.reset();
  }
  if (!lz) return huffman && xLength == entry_.size;
  if (!DeclaredSizeIs(DecodeLz(x, size_t(xLength), nullptr, 0), entry_.size)) return false;
  decoded_.resize(size_t(entry_.size));
  return DeclaredSizeIs(DecodeLz(x, size_t(xLength), decoded_.data(), decoded_.size()), entry_.size);
}

bool ArchiveFileStream::TakeDecoded(std::vector<uint8_t>* out) {
  if (!archive_ || !decodedWhole_ || position_ != 0) return false;
  *out = std::move(decoded_);
  End();
  return true;
}

size_t ArchiveFileStream::Read(void* buffer, size_t bytes) {
  if (!archive_ || eof_) return 0;
  if (position_ >= entry_.size) {
    eof_ = true;
    return 0;
  }
  uint64_t n = std::min<uint64_t>(bytes, entry_.size - position_);
  if (decodedWhole_) {
    std::memcpy(buffer, decoded_.data() + position_, size_t(n));
  } else if (!archive_->ReadStored(storedOffset_ + position_, n, static_cast<uint8_t*>(buffer),
                                   noKey_ ? nullptr : &key_, entry_.size + position_)) {
    return 0;
  }
  position_ += n;
  eof_ = false;
  return size_t(n);
}

int ArchiveFileStream::Seek(int64_t offset, int origin) {
  int64_t base = origin == 1 ? int64_t(position_) : origin == 2 ? int64_t(entry_.size) : 0;
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : int64_t(entry_.size);
  if (target < 0) target = 0;
  if (uint64_t(target) > entry_.size) target = int64_t(entry_.size);
  position_ = uint64_t(target);
  eof_ = false;
  return 0;
}

void ArchiveFileStream::End() {
  archive_ = nullptr;
  entry_ = ArchiveFileEntry();
  decodedWhole_ = false;
  decoded_ = std::vector<uint8_t>();
  storedOffset_ = 0;
  noKey_ = true;
  key_ = ArchiveKey();
  position_ = 0;
  eof_ = false;
}

// Reader of version-8 DX archives: opens an archive from its file or whole in
// memory, decodes its directory, looks paths up, lists folders and delivers
// each file's bytes deciphered and decompressed.
//
// Every offset, size and count taken from the archive is checked before use. A
// damaged header or directory makes the open fail; a damaged file entry or
// stream makes that file read as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gamedata/archive/archive_format.h"

// One entry that a search inside an archive returns.
struct ArchiveFindResult {
  std::string name;               // UTF-8, with its stored letter case
  int isDirectory = 0;
  int64_t size = 0;
  int creationTime[6] = {};       // year, month, day, hour, minute, second (local)
  int lastWriteTime[6] = {};
};

class Archive {
 public:
  Archive() = default;
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Key text none (nullptr) means the default key text. Each returns 0 or -1;
  // a record already in use is refused.
  int OpenFromFile(const char* path, const char* keyText);
  int OpenIntoMemory(const char* path, const char* keyText, int background);
  // An image given by a caller: copied when `copy` is 1, else used in place
  // (and enciphered again on close when it was deciphered in place). With
  // `keepEnciphered` the image stays enciphered and reads decipher each copy.
  int OpenFromMemory(void* image, size_t size, int copy, int keepEnciphered, const char* keyText,
                     const char* path);
  int Close();
  int CloseAndClear();
  int Init();

  bool IsOpen() const { return open_; }
  const ArchiveHeader& Header() const { return header_; }
  uint32_t CodePage() const { return codePage_; }
  const std::string& Path() const { return path_; }

  // Paths are UTF-8; '\' and '/' separate folders; letter case of a-z does not matter.
  int ChangeDirectory(const char* path);
  // The file's entry and the offset of the directory that holds it.
  bool FindFile(const char* path, ArchiveFileEntry* entry, uint64_t* dirOffset) const;
  // Position of the file's stored data in the archive file, and its size; -1 when missing.
  int GetFileInfo(const char* path, int64_t* position, int64_t* size) const;
  // The memory image of an archive held in memory, else nullptr.
  const uint8_t* GetImage(size_t* size) const;

  // Listing: a find handle (0 or more) or -1; FindNext gives 0 or -1 at the end.
  int FindFirst(const char* pattern, ArchiveFindResult* out);
  int FindNext(int find, ArchiveFindResult* out);
  int FindClose(int find);

  // ---- used by ArchiveFileStream ----
  bool NoKey() const { return noKey_; }
  // Where the stored bytes of a file lie, relative to the data area, and how
  // many there are; false when the entry's sizes are inconsistent or reach
  // beyond the archive.
  bool StoredExtent(const ArchiveFileEntry& entry, uint64_t* offset, uint64_t* length) const;
  // The file's own key (archive key text + upper-case names up to the root).
  void MakeFileKey(const ArchiveFileEntry& entry, uint64_t dirOffset, ArchiveKey* key) const;
  // Reads `length` stored bytes at data-area offset `offset` into `out` and
  // deciphers them as stream position `keyPosition` with `key` (none: no cipher).
  bool ReadStored(uint64_t offset, uint64_t length, uint8_t* out, const ArchiveKey* key,
                  uint64_t keyPosition) const;

 private:
  struct NameRef {
    const uint8_t* upper = nullptr;
    const uint8_t* stored = nullptr;
    uint16_t units = 0;
    uint16_t parity = 0;
  };
  struct SearchKey {
    std::string bytes;    // upper case, zero padded to units * 4
    uint16_t units = 0;
    uint16_t parity = 0;
  };
  struct FindState {
    uint64_t dir = 0;
    uint64_t index = 0;       // next table entry
    bool tableDone = false;
    int pseudo = 0;           // pseudo-entries returned so far
    std::u32string pattern;
  };

  int OpenCommon(const char* keyText);
  int OpenWithHeader(const char* path, uint64_t* fileSize);
  int OpenSourceFile(const char* path, const char* keyText, uint64_t* fileSize);
  bool HeadBlockExtent(uint64_t sourceSize, uint64_t* at, uint64_t* length) const;
  const uint8_t* TableEntry(uint64_t base, uint64_t offset, uint64_t size) const;
  bool LoadHeader(const uint8_t* bytes, size_t length);
  bool DecodeHeadBlock(std::vector<uint8_t> raw);
  void DecipherImage();   // applies every file's key to the image (both ways)
  void ResetRecord();

  const uint8_t* SourceImage() const;
  uint64_t SourceSize() const { return sourceSize_; }

  bool FileEntryAt(uint64_t offset, ArchiveFileEntry* entry) const;
  bool DirEntryAt(uint64_t offset, ArchiveDirEntry* entry) const;
  bool NameAt(uint64_t offset, NameRef* name) const;
  bool MakeSearchKey(const std::string& component, SearchKey* key) const;
  // Finds an entry named by `key` among the entries of a directory.
  bool FindInDirectory(uint64_t dir, const SearchKey& key, bool directory, ArchiveFileEntry* entry) const;
  bool WalkDirectory(uint64_t start, const std::string& path, uint64_t* result) const;
  bool FillFindResult(const FindState& state, ArchiveFindResult* out, bool* matched);
  bool NextMatch(FindState* state, ArchiveFindResult* out);
  std::string UpperNameBytes(const NameRef& name) const;

  bool open_ = false;
  ArchiveHeader header_;
  uint32_t codePage_ = 932;
  std::string path_;
  ArchiveKey key_;
  std::string keyText_;
  bool noKey_ = false;

  int fd_ = -1;                       // archive read from its file
  std::vector<uint8_t> image_;        // archive held in memory (read or copied)
  uint8_t* borrowed_ = nullptr;       // caller's image used in place
  bool keepEnciphered_ = false;
  bool decipheredInPlace_ = false;    // the caller's image must be enciphered again
  uint64_t sourceSize_ = 0;

  std::vector<uint8_t> block_;        // decoded header block
  uint64_t currentDir_ = 0;

  std::mutex findLock_;
  std::vector<std::unique_ptr<FindState>> finds_;
};

// One file open inside an archive.
class ArchiveFileStream {
 public:
  ArchiveFileStream() = default;
  ~ArchiveFileStream() { End(); }
  ArchiveFileStream(const ArchiveFileStream&) = delete;
  ArchiveFileStream& operator=(const ArchiveFileStream&) = delete;

  // 0, or -1 when the file is missing or its data is damaged.
  int Init(Archive* archive, const char* path, int background);
  // Bytes read; 0 at the end (and for every read after one that found the end).
  size_t Read(void* buffer, size_t bytes);
  // Origin 1 from the position, 2 from the size, otherwise from 0; clamped.
  int Seek(int64_t offset, int origin);
  int64_t Tell() const { return int64_t(position_); }
  int IsEof() const { return eof_ ? -1 : 0; }
  int IsIdle() const { return 1; }
  void End();
  int64_t Size() const { return int64_t(entry_.size); }
  // A file with a stage is decoded whole when it is opened. While nothing has
  // been read from it yet (the position is 0) its decoded bytes are handed to
  // `out` (what `out` held is let go) and the stream is ended: it reads as
  // empty afterwards. False, with `out` untouched, for a file stored as it is
  // or a stream already read from.
  bool TakeDecoded(std::vector<uint8_t>* out);

 private:
  bool DecodeWhole(Archive* archive, uint64_t offset, uint64_t length, const ArchiveKey* key);

  Archive* archive_ = nullptr;
  ArchiveFileEntry entry_;
  bool decodedWhole_ = false;
  std::vector<uint8_t> decoded_;
  uint64_t storedOffset_ = 0;
  bool noKey_ = true;
  ArchiveKey key_;
  uint64_t position_ = 0;
  bool eof_ = false;
};

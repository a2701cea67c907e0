// A 32-bit float stereo WAV file written as it grows; the sizes in its header
// are filled in when it is finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavFloatWriter {
 public:
  ~WavFloatWriter();
  bool Open(const std::string& path, int rate, int channels, std::string* error);
  // Goes on at the end of a file this writer finished with the same rate and
  // channels (the run before a restart); any other file is started anew.
  bool OpenToAppend(const std::string& path, int rate, int channels, std::string* error);
  void Write(const float* samples, size_t count);
  // False with a message when any write failed.
  bool Finish(std::string* error);
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void HeaderBytes(unsigned char* header44, uint32_t dataBytes) const;
  void WriteHeader(uint32_t dataBytes);
  // The data size of a finished file of this format, or -1.
  int64_t FinishedDataBytes(std::FILE* file) const;
  // Notes the first failed write and the system's reason for it.
  void NoteWriteFailure();
  std::FILE* file_ = nullptr;
  std::string path_;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
  int failure_ = 0;  // errno of the first failed write
};

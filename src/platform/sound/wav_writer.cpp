/*
 * Streams float samples to disk behind a 44-byte WAV header. Open writes that header with a data
 * size of zero, Write adds samples and counts their bytes, and Finish goes back to the start to
 * put in the counted size. OpenToAppend takes up an existing file only if its header and length
 * are what Finish would have left. A failed write is just noted at first; Finish reports it once
 * the file is closed.
 */
#include "platform/sound/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace {
void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
// The RIFF size field leaves out the first 8 of the 44 header bytes, so the other 36 plus the data
// must fit in 32 bits.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36;
}  // namespace

WavFloatWriter::~WavFloatWriter() {
  std::string ignored;
  Finish(&ignored);
}

bool WavFloatWriter::Open(const std::string& path, int rate, int channels, std::string* error) {
  path_ = path;
  rate_ = rate;
  channels_ = channels;
  dataBytes_ = 0;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  WriteHeader(0);
  return true;
}

int64_t WavFloatWriter::FinishedDataBytes(std::FILE* file) const {
  unsigned char found[44];
  if (std::fread(found, 1, sizeof found, file) != sizeof found) return -1;
  // A scratch writer with the same rate and channels builds the header expected for the size
  // found, so one comparison checks every field.
  WavFloatWriter same;
  same.rate_ = rate_;
  same.channels_ = channels_;
  const uint32_t dataBytes = static_cast<uint32_t>(found[40]) | static_cast<uint32_t>(found[41]) << 8 |
                             static_cast<uint32_t>(found[42]) << 16 | static_cast<uint32_t>(found[43]) << 24;
  unsigned char expected[44];
  same.HeaderBytes(expected, dataBytes);
  if (std::memcmp(found, expected, sizeof found) != 0) return -1;
  // A file cut short, or grown since its header was written, fails the length test. The seek also
  // puts the position at the end, where the next Write must go, and C asks for such a call between
  // reading and writing one stream.
  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) != static_cast<long>(44 + int64_t{dataBytes})) return -1;
  return dataBytes;
}

bool WavFloatWriter::OpenToAppend(const std::string& path, int rate, int channels, std::string* error) {
  rate_ = rate;
  channels_ = channels;
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  const int64_t kept = file ? FinishedDataBytes(file) : -1;
  if (kept < 0) {
    if (file) std::fclose(file);
    return Open(path, rate, channels, error);
  }
  path_ = path;
  file_ = file;
  dataBytes_ = static_cast<uint64_t>(kept);
  failed_ = false;
  return true;
}

void WavFloatWriter::HeaderBytes(unsigned char* h, uint32_t dataBytes) const {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 3);  // IEEE float
  Put16(h + 22, static_cast<uint16_t>(channels_));
  Put32(h + 24, static_cast<uint32_t>(rate_));
  // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 4 = 384000, in frames of 8 bytes.
  Put32(h + 28, static_cast<uint32_t>(rate_ * channels_ * 4));
  Put16(h + 32, static_cast<uint16_t>(channels_ * 4));
  Put16(h + 34, 32);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

void WavFloatWriter::WriteHeader(uint32_t dataBytes) {
  unsigned char h[44];
  HeaderBytes(h, dataBytes);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) NoteWriteFailure();
}

void WavFloatWriter::NoteWriteFailure() {
  if (!failed_) failure_ = errno;
  failed_ = true;
}

void WavFloatWriter::Write(const float* samples, size_t count) {
  if (!file_ || count == 0) return;
  if (std::fwrite(samples, sizeof(float), count, file_) != count) NoteWriteFailure();
  dataBytes_ += count * sizeof(float);
}

bool WavFloatWriter::Finish(std::string* error) {
  if (!file_) return true;
  // Past 4 GiB the header keeps the largest size it can say.
  const uint32_t bytes = static_cast<uint32_t>(dataBytes_ < kMaxData ? dataBytes_ : kMaxData);
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) NoteWriteFailure();
  else WriteHeader(bytes);
  if (std::fclose(file_) != 0) NoteWriteFailure();
  file_ = nullptr;
  // A file-size limit (EFBIG) or a full disk is named, so the cause is plain.
  if (failed_ && error) *error = "writing " + path_ + " failed: " + std::strerror(failure_);
  return !failed_;
}

#include "gamedata/map_file_text.h"

#include "gamedata/record_reader.h"

void MapText::Decode() const {
  const size_t n = RecordReader::TextLength(bytes_, length_);
  // As the reader decodes a text it reads straight away.
  const bool decode = how_ && how_->decode && n > 0 && !(how_->asciiKept && RecordReader::IsAsciiText(bytes_, n));
  text_ = decode ? how_->decode(how_->context, bytes_, n) : std::string(bytes_, n);
  bytes_ = nullptr;
}

// Picture name fuzz target: shape and gradient keywords and cut prefixes of
// any bytes. The parsers read only inside the name, and a cut's remaining
// name is the end of the name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "presentation/picture_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const PictureShapeName shape = ParsePictureShapeName(name);
  if (shape.kind < -1 || shape.kind > 5) __builtin_trap();
  if (shape.kind == 3 && !shape.unknownDirection && (shape.parameter < 1 || shape.parameter > 4)) __builtin_trap();
  PictureCutName cut;
  if (ParsePictureCutName(name, &cut) == PictureCutParse::Cut) {
    if (cut.rest.size() >= name.size()) __builtin_trap();
    if (name.compare(name.size() - cut.rest.size(), cut.rest.size(), cut.rest) != 0) __builtin_trap();
  }
  LeadingDecimal(name);
  return 0;
}

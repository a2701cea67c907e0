/*
 * Describes one 440 Hz sine part of the given length, has the builder encode it and writes the
 * bytes under "Data/", which must already exist.
 */
#include "sound/sound_fixture.h"

#include "gamebuild.h"

namespace sound_test {

void BuildTone(const std::string& name, int ms) {
  // The name must be longer than the ending, so a bare ".ogg" is built as WAV.
  const bool ogg = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0;
  const nlohmann::json description = {{"path", "Data/" + name},
                                      {"format", ogg ? "ogg_vorbis" : "wav"},
                                      {"parts", {{{"wave", "sine"}, {"frequency", 440}, {"ms", ms}}}}};
  const std::vector<uint8_t> bytes = gamebuild::BuildFile(description);
  std::ofstream("Data/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sound_test

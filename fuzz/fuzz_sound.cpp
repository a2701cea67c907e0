// Sound decoders and loop-tag readers fuzz target: any bytes make a sound or
// -1, decode to their end, seek back and loop, never crash or hang. The first
// byte chooses the data mode and the loop points.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "platform/sound/loop_area.h"
#include "platform/sound/sound_decoder.h"
#include "sound/ogg_loop_points.h"

namespace {

void DecodeToTheEnd(const std::vector<uint8_t>& image) {
  auto decoder = OpenSoundDecoder(std::make_shared<const std::vector<uint8_t>>(image));
  if (!decoder) return;
  if (decoder->Channels() < 1 || decoder->Channels() > 2 || decoder->Rate() < 1 || decoder->Length() <= 0)
    __builtin_trap();
  LoopArea area;
  ReadLoopAreaComments(decoder->Comments(), decoder->Length(), &area);
  std::vector<float> block(static_cast<size_t>(4096 * decoder->Channels()));
  int64_t total = 0;
  // A stream may say it is longer than it is; its bytes end the reading.
  for (int64_t got; (got = decoder->Read(block.data(), 4096)) > 0 && total < (int64_t{1} << 24);) total += got;
  decoder->Seek(decoder->Length() / 2);
  decoder->Read(block.data(), 4096);
  decoder->Seek(0);
  decoder->Read(block.data(), 4096);
}

void PlayLooped(const uint8_t* data, size_t size, uint8_t choice) {
  SetCreateSoundDataType(choice & 1 ? KIT_SOUND_COMPRESSED : KIT_SOUND_DECODED);
  SetCreateSoundIgnoreLoopArea(choice & 2);
  const int h = CreateSoundFromMemory(data, size);
  if (h <= 0) return;
  const int64_t length = GetSoundLengthSamples(h);
  SetSoundLoopStartSamples(h, (choice >> 2) * length / 64);
  SetSoundLoopEndSamples(h, choice & 0x80 ? length + 5 : length / 2 + 1);
  SetSoundFrequency(h, 8000 + choice * 300);
  StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
  AdvanceVirtualClock(50000);
  PumpKitAudio();
  const int duplicate = DuplicateSound(h);
  StartSoundPlayback(duplicate, KIT_PLAY_ONCE, 1);
  AdvanceVirtualClock(20000);
  DeleteSound(h);
  PumpKitAudio();
  DeleteAllSounds(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    SelectKitBackend(KitBackend::Headless);
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::vector<uint8_t> image(data + 1, data + size);
  FindOggLoopTags(image.data(), image.size());
  DecodeToTheEnd(image);
  PlayLooped(image.data(), image.size(), choice);
  return 0;
}

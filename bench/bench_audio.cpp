// The mixer's cost, each next to an anchor measured in the same run:
//  - 32 voices at the output rate (no resampling), one second of 48 kHz stereo,
//    against a memcpy of the same sample bytes (aim: within 4 times);
//  - 32 voices resampled at ratios 0.9 .. 1.3 (libspeexdsp at quality
//    KIT_RESAMPLER_QUALITY), against one second of real time: the counter
//    core_share is the share of one core it needs (aim: at most 0.10);
//  - a 60 s Ogg Vorbis file decoded through our decoder, against
//    libvorbisfile's own ov_read loop (aim: at least 0.9 times its speed).
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gamebuild.h"
#include "platform/kit_sound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_decoder.h"

namespace {

constexpr int kVoices = 32;
constexpr int64_t kSecond = KIT_MIX_RATE;
constexpr int64_t kBlock = 1024;

std::shared_ptr<const PcmSound> Noise(int rate, int channels, int64_t frames) {
  auto pcm = std::make_shared<PcmSound>();
  pcm->rate = rate;
  pcm->channels = channels;
  pcm->samples.resize(static_cast<size_t>(frames * channels));
  uint32_t x = 1;
  for (float& s : pcm->samples) s = static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / (1 << 24) - 0.5f;
  return pcm;
}

// A mixer with 32 looping voices, the i-th at `rateOf(i)` Hz.
template <class RateOf>
std::unique_ptr<Mixer> MixerWithVoices(RateOf rateOf) {
  auto mixer = std::make_unique<Mixer>();
  auto pcm = Noise(KIT_MIX_RATE, 2, kSecond);
  uint64_t serial = 0;
  for (int i = 0; i < kVoices; ++i) {
    auto* voice = new Voice(pcm, OpenPcmDecoder(pcm));
    MixerCommand c;
    c.voice = voice;
    c.serial = ++serial;
    c.kind = MixerCommand::Add;
    mixer->Send(c);
    c.kind = MixerCommand::Rate;
    c.a = rateOf(i);
    mixer->Send(c);
    c.kind = MixerCommand::Gain;
    c.left = c.right = 0.5f;
    mixer->Send(c);
    c.kind = MixerCommand::Start;
    c.a = 1;
    c.b = 1;
    mixer->Send(c);
  }
  return mixer;
}

void RenderSecond(Mixer& mixer, std::vector<float>& out) {
  for (int64_t at = 0; at < kSecond; at += kBlock) mixer.Render(out.data() + at * 2, kBlock);
}

void BM_MixUnresampled(benchmark::State& state) {
  auto mixer = MixerWithVoices([](int) { return KIT_MIX_RATE; });
  std::vector<float> out(static_cast<size_t>(kSecond * 2 + kBlock * 2));
  for (auto _ : state) {
    RenderSecond(*mixer, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixUnresampled)->Unit(benchmark::kMillisecond);

void BM_AnchorMemcpyOfTheSameSamples(benchmark::State& state) {
  auto pcm = Noise(KIT_MIX_RATE, 2, kSecond);
  std::vector<float> out(pcm->samples.size());
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) std::memcpy(out.data(), pcm->samples.data(), out.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AnchorMemcpyOfTheSameSamples)->Unit(benchmark::kMillisecond);

void BM_MixResampled(benchmark::State& state) {
  auto mixer = MixerWithVoices([](int i) { return static_cast<int>(KIT_MIX_RATE * (0.9 + 0.4 * i / (kVoices - 1))); });
  std::vector<float> out(static_cast<size_t>(kSecond * 2 + kBlock * 2));
  for (auto _ : state) {
    RenderSecond(*mixer, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Seconds of work per second of sound (the anchor: real time).
  state.counters["core_share"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixResampled)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& MinuteOfOgg() {
  static const std::vector<uint8_t> image = gamebuild::BuildFile(
      {{"path", "x"}, {"format", "ogg_vorbis"}, {"channels", 2}, {"rate", 48000},
       {"parts", nlohmann::json::array({{{"wave", "saw"}, {"frequency", 110}, {"frequency_end", 880},
                                         {"samples", 60 * 48000}}})}});
  return image;
}

void BM_OggThroughOurDecoder(benchmark::State& state) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(MinuteOfOgg());
  std::vector<float> block(4096 * 2);
  for (auto _ : state) {
    auto decoder = OpenSoundDecoder(bytes);
    while (decoder->Read(block.data(), 4096) > 0) benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_OggThroughOurDecoder)->Unit(benchmark::kMillisecond);

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};
size_t ReadCb(void* dst, size_t size, size_t n, void* user) {
  auto* r = static_cast<Reader*>(user);
  const size_t take = std::min(n * size, r->bytes->size() - r->pos);
  std::memcpy(dst, r->bytes->data() + r->pos, take);
  r->pos += take;
  return size ? take / size : 0;
}

void BM_AnchorOvReadLoop(benchmark::State& state) {
  const std::vector<uint8_t>& image = MinuteOfOgg();
  std::vector<char> pcm(1 << 16);
  for (auto _ : state) {
    Reader reader{&image};
    OggVorbis_File file;
    ov_open_callbacks(&reader, &file, nullptr, 0, ov_callbacks{ReadCb, nullptr, nullptr, nullptr});
    int section = 0;
    while (ov_read(&file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &section) > 0)
      benchmark::DoNotOptimize(pcm.data());
    ov_clear(&file);
  }
}
BENCHMARK(BM_AnchorOvReadLoop)->Unit(benchmark::kMillisecond);

}  // namespace

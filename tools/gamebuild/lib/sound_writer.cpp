/*
 * Renders JSON sound descriptions into complete files held in memory, and reads finished files
 * back as JSON. WAV and Ogg Vorbis share one path: rate and channel count are read first, the
 * parts become interleaved floats, and these go to libsndfile or to the Vorbis encoder. MIDI is
 * put together byte by byte from events with absolute ticks, which are sorted and turned into
 * delta times once the end of the whole song is known. The dump functions go through the
 * platform's decoder and tempo map instead of the writing code, so they report what the runtime
 * makes of a file.
 */
#include "sound_writer.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gamebuild.h"
#include "platform/regular_file.h"
#include "platform/sound/loop_area.h"
#include "platform/sound/smf_tempo_map.h"
#include "platform/sound/sound_decoder.h"

namespace gamebuild {
namespace {

using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
constexpr int kOggSerial = 0x5645534B;  // fixed, so builds repeat

// Both limits are inclusive, and they apply to a given value, not to `fallback`. The value is held
// in 64 bits until it has been compared, so 4294967296 is refused instead of wrapping to 0.
int IntKey(const json& o, const char* key, int fallback, int lo, int hi, const std::string& where) {
  if (!o.contains(key)) return fallback;
  if (!o[key].is_number_integer()) throw BuildError(where + ": \"" + key + "\" must be an integer");
  const int64_t v = o[key].get<int64_t>();
  if (v < lo || v > hi) throw BuildError(where + ": \"" + key + "\" out of range");
  return static_cast<int>(v);
}

// Takes integers as well as fractions and sets no limits; a caller that needs a range has to check
// it.
double NumKey(const json& o, const char* key, double fallback, const std::string& where) {
  if (!o.contains(key)) return fallback;
  if (!o[key].is_number()) throw BuildError(where + ": \"" + key + "\" must be a number");
  return o[key].get<double>();
}

// One part: a wave from `frequency` to `frequency_end` (a linear sweep) over
// `samples` frames (or `ms`), at `amplitude`.
void AddPart(const json& part, int rate, int channels, uint32_t* noise, std::vector<float>* out) {
  const std::string where = "sound part";
  CheckKeys(part, {"wave", "frequency", "frequency_end", "samples", "ms", "amplitude"}, where);
  const std::string wave = part.value("wave", "sine");
  if (wave != "sine" && wave != "square" && wave != "saw" && wave != "noise" && wave != "silence")
    throw BuildError(where + ": unknown wave \"" + wave + "\"");
  const double f0 = NumKey(part, "frequency", 440, where);
  // Without an end frequency both ends are equal, and the sweep below becomes a steady tone.
  const double f1 = NumKey(part, "frequency_end", f0, where);
  const double amplitude = NumKey(part, "amplitude", 0.5, where);
  // A length in "ms" is cut to whole frames: 5 ms at 44100 Hz is 220.5, so 220. "samples" wins
  // when both are given, and with neither the part is empty.
  int64_t frames = part.contains("ms") ? static_cast<int64_t>(NumKey(part, "ms", 0, where) * rate / 1000) : 0;
  if (part.contains("samples")) frames = IntKey(part, "samples", 0, 0, 1 << 26, where);
  // Matters for "ms", as IntKey has already held "samples" to this range.
  if (frames < 0 || frames > (1 << 26)) throw BuildError(where + ": length out of range");
  // Counted in cycles from 0 up to 1, not in radians. Adding up the steps keeps the wave
  // continuous while the frequency changes; each part starts again at 0.
  double phase = 0;
  for (int64_t i = 0; i < frames; ++i) {
    // The end frequency is approached but not reached: 100 to 200 over 4 frames gives 100, 125,
    // 150, 175.
    const double f = f0 + (f1 - f0) * static_cast<double>(i) / static_cast<double>(std::max<int64_t>(frames, 1));
    double v = 0;
    // "silence" matches no branch and keeps the 0 set above.
    if (wave == "sine") v = std::sin(2 * kPi * phase);
    else if (wave == "square") v = phase < 0.5 ? 1 : -1;
    else if (wave == "saw") v = 2 * phase - 1;
    else if (wave == "noise") {
      *noise = *noise * 1664525u + 1013904223u;
      // The top 24 bits, 0 to 16777215, divided by 8388608 and lowered by 1 give -1 up to just
      // below 1. The low 8 bits are dropped because they repeat soonest in a generator that wraps
      // at a power of two.
      v = static_cast<double>(*noise >> 8) / static_cast<double>(1 << 23) - 1;
    }
    // Moves on after the value is taken, so the first frame is at phase 0. At 12000 Hz and a rate
    // of 48000 the phases are 0, 0.25, 0.5, 0.75, and a square wave gives 1, 1, -1, -1.
    phase += f / rate;
    phase -= std::floor(phase);
    // Each channel gets the same value, side by side, which makes the output interleaved.
    for (int c = 0; c < channels; ++c) out->push_back(static_cast<float>(v * amplitude));
  }
}

struct Format {
  int rate;
  int channels;
};

// The lower limit of 1 channel also keeps the divisions by `channels` in the builders valid.
Format ReadFormat(const json& file) {
  return {IntKey(file, "rate", 48000, 1000, 192000, "sound"), IntKey(file, "channels", 1, 1, 2, "sound")};
}

// libsndfile writing into memory.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  // Shared by reads, writes and seeks, as with an ordinary file; it may lie past the end after a
  // seek.
  sf_count_t pos = 0;
};
sf_count_t MemLength(void* u) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->bytes.size()); }
// A target before the start becomes 0, and one past the end is kept without growing the file.
// libsndfile needs seeking to return to the header once the sizes are known.
sf_count_t MemSeek(sf_count_t offset, int whence, void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : MemLength(u);
  m->pos = std::max<sf_count_t>(0, base + offset);
  return m->pos;
}
// Reads short at the end: with 10 bytes held and the position at 8, a request for 4 returns 2.
sf_count_t MemRead(void* dst, sf_count_t n, void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  const sf_count_t got = std::clamp<sf_count_t>(MemLength(u) - m->pos, 0, n);
  std::memcpy(dst, m->bytes.data() + m->pos, static_cast<size_t>(got));
  m->pos += got;
  return got;
}
// Overwrites in place and grows only by what passes the end: with 100 bytes held, 4 bytes at 40
// leave the size alone, while 4 bytes at 98 make it 102. A gap left by a seek is filled with zeros
// by the resize.
sf_count_t MemWrite(const void* src, sf_count_t n, void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  if (m->pos + n > MemLength(u)) m->bytes.resize(static_cast<size_t>(m->pos + n));
  std::memcpy(m->bytes.data() + m->pos, src, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
sf_count_t MemTell(void* u) { return static_cast<MemoryFile*>(u)->pos; }

// The result is only the sample coding; the caller joins it with the WAV container flag.
int WavCoding(const std::string& name) {
  static const std::map<std::string, int> codings = {
      {"pcm8", SF_FORMAT_PCM_U8},    {"pcm16", SF_FORMAT_PCM_16},       {"pcm24", SF_FORMAT_PCM_24},
      {"pcm32", SF_FORMAT_PCM_32},   {"float32", SF_FORMAT_FLOAT},      {"ulaw", SF_FORMAT_ULAW},
      {"alaw", SF_FORMAT_ALAW},      {"ima_adpcm", SF_FORMAT_IMA_ADPCM}, {"ms_adpcm", SF_FORMAT_MS_ADPCM}};
  auto it = codings.find(name);
  if (it == codings.end()) throw BuildError("wav: unknown coding \"" + name + "\"");
  return it->second;
}

// MIDI's variable-length number: 7 bits a byte, highest group first, the top bit set on each byte
// but the last. 200 is 1 * 128 + 72 and becomes 81 48 in hexadecimal; 0 still takes one byte.
void WriteVarLen(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  // The groups were collected lowest first, so they are written backwards; index 0 is the final
  // byte and carries no continuation bit.
  for (int i = n - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(bytes[i] | (i ? 0x80 : 0)));
}

void Put32Be(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct MidiEvent {
  // Counted from the start of the song; TrackChunk makes the deltas.
  int64_t tick;
  // 0 for tempo and program changes, 1 for note offs, 2 for note ons.
  int order;  // offs before ons at the same tick
  std::vector<uint8_t> bytes;
};

// Writes each event with its distance from the one before: ticks 0, 480, 480 become deltas 0, 480,
// 0. The events are taken by value because they are sorted here.
std::vector<uint8_t> TrackChunk(std::vector<MidiEvent> events, int64_t endTick) {
  // Stable, so events with equal tick and order, such as the notes of a chord, keep the order of
  // the description and the bytes repeat.
  std::stable_sort(events.begin(), events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::vector<uint8_t> body;
  int64_t at = 0;
  for (const MidiEvent& e : events) {
    WriteVarLen(&body, static_cast<uint32_t>(e.tick - at));
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    at = e.tick;
  }
  // Places the end-of-track event at `endTick`, which keeps any silence after the last event.
  WriteVarLen(&body, static_cast<uint32_t>(std::max<int64_t>(endTick - at, 0)));
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
  // The length leaves out the chunk's name and the length itself, so the body has to be finished
  // first.
  Put32Be(&chunk, static_cast<uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

}  // namespace

std::vector<float> SynthesizeSound(const json& file, int rate, int channels) {
  std::vector<float> samples;
  // Seeded once for the whole file: a second noise part continues the sequence instead of
  // repeating the first.
  uint32_t noise = static_cast<uint32_t>(IntKey(file, "seed", 1, 0, INT32_MAX, "sound"));
  if (!file.contains("parts") || !file["parts"].is_array()) throw BuildError("sound: \"parts\" must be a list");
  for (const json& part : file["parts"]) AddPart(part, rate, channels, &noise, &samples);
  return samples;
}

std::vector<uint8_t> BuildWavFile(const json& file) {
  CheckKeys(file, {"path", "format", "rate", "channels", "parts", "seed", "coding"}, "wav");
  const Format f = ReadFormat(file);
  const std::vector<float> samples = SynthesizeSound(file, f.rate, f.channels);
  MemoryFile memory;
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  info.samplerate = f.rate;
  info.channels = f.channels;
  info.format = SF_FORMAT_WAV | WavCoding(file.value("coding", "pcm16"));
  // libsndfile keeps the pointer to `memory` and calls the functions above through it until
  // sf_close.
  SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (!out) throw BuildError(std::string("wav: ") + sf_strerror(nullptr));
  // Values beyond full scale, as an amplitude above 1 gives, are held at the limit; otherwise they
  // could wrap around in the integer codings.
  sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Counts frames, not floats: 4800 stereo floats are 2400 frames.
  sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size() / f.channels));
  // Must come before the bytes are returned, since closing writes out what is pending and
  // completes the header.
  sf_close(out);
  return memory.bytes;
}

std::vector<uint8_t> BuildOggVorbisFile(const json& file) {
  CheckKeys(file, {"path", "format", "rate", "channels", "parts", "seed", "comments", "loop_start", "loop_length",
                   "quality"},
            "ogg_vorbis");
  const Format f = ReadFormat(file);
  const std::vector<float> samples = SynthesizeSound(file, f.rate, f.channels);
  const int64_t frames = static_cast<int64_t>(samples.size()) / f.channels;

  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, f.channels, f.rate, static_cast<float>(NumKey(file, "quality", 0.4, "ogg_vorbis"))) != 0)
    throw BuildError("ogg_vorbis: the encoder refuses this rate or channel count");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  if (file.contains("comments"))
    for (const json& c : file["comments"]) vorbis_comment_add(&vc, c.get<std::string>().c_str());
  // The loop tags are ordinary comments added after the given ones: a "loop_start" of 1000 becomes
  // LOOPSTART=1000.
  if (file.contains("loop_start"))
    vorbis_comment_add(&vc, ("LOOPSTART=" + std::to_string(file["loop_start"].get<int64_t>())).c_str());
  if (file.contains("loop_length"))
    vorbis_comment_add(&vc, ("LOOPLENGTH=" + std::to_string(file["loop_length"].get<int64_t>())).c_str());

  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kOggSerial);
  std::vector<uint8_t> out;
  auto emit = [&](ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  // The three header packets must come first and in this order, because a decoder cannot set
  // itself up without them.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing ends the page even if it is not full, so the audio starts on a fresh page, as Ogg
  // Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) emit(page);

  constexpr int64_t kBlock = 1024;
  for (int64_t at = 0; at <= frames; at += kBlock) {
    const int64_t n = std::min(kBlock, frames - at);
    if (n > 0) {
      // The encoder wants one buffer per channel, so the interleaved samples are pulled apart: the
      // right channel of stereo frame 3 is samples[7].
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < f.channels; ++c) buffer[c][i] = samples[(at + i) * f.channels + c];
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(std::max<int64_t>(n, 0)));
    if (n <= 0) break;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is asked for here, as the packets come out of the bitrate management below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) emit(page);
      }
    }
  }
  // A count of 0 marks the end of the input, after which the encoder gives up the blocks it was
  // still holding.
  vorbis_analysis_wrote(&vd, 0);
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) emit(page);
    }
  }
  while (ogg_stream_flush(&os, &page)) emit(page);
  // The stream parts are released in the reverse direction of their setup; vorbis_info goes last
  // because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// {"division": 480, "tempos": [{"tick", "bpm"}], "tracks": [{"channel",
// "program", "notes": [{"tick", "length", "key", "velocity"}]}], "end_tick"}
std::vector<uint8_t> BuildMidiFile(const json& file) {
  CheckKeys(file, {"path", "format", "division", "tempos", "tracks", "end_tick"}, "midi");
  // The limit keeps the top bit clear, since a set bit would mean SMPTE time instead of ticks per
  // quarter note.
  const int division = IntKey(file, "division", 480, 1, 0x7FFF, "midi");
  // Only a minimum: later notes and tempo changes push it back.
  int64_t endTick = IntKey(file, "end_tick", 0, 0, 1 << 27, "midi");
  std::vector<MidiEvent> tempoTrack;
  if (file.contains("tempos"))
    for (const json& t : file["tempos"]) {
      CheckKeys(t, {"tick", "bpm"}, "midi tempo");
      const double bpm = NumKey(t, "bpm", 120, "midi tempo");
      if (bpm <= 0) throw BuildError("midi tempo: \"bpm\" must be above 0");
      // MIDI stores microseconds per quarter note in 3 bytes: 120 bpm is 500000, written 07 A1 20.
      // The clamp keeps very slow tempos within 24 bits and very fast ones above 0.
      const uint32_t us = static_cast<uint32_t>(std::clamp(60000000.0 / bpm, 1.0, 16777215.0));
      tempoTrack.push_back({IntKey(t, "tick", 0, 0, 1 << 27, "midi tempo"), 0,
                            {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                             static_cast<uint8_t>(us)}});
    }
  std::vector<std::vector<MidiEvent>> tracks;
  if (file.contains("tracks"))
    for (const json& t : file["tracks"]) {
      CheckKeys(t, {"channel", "program", "notes"}, "midi track");
      const uint8_t channel = static_cast<uint8_t>(IntKey(t, "channel", 0, 0, 15, "midi track"));
      std::vector<MidiEvent> events;
      // At tick 0 with order 0, so the program is chosen before the first note sounds.
      events.push_back({0, 0, {static_cast<uint8_t>(0xC0 | channel),
                               static_cast<uint8_t>(IntKey(t, "program", 0, 0, 127, "midi track"))}});
      if (t.contains("notes"))
        for (const json& n : t["notes"]) {
          CheckKeys(n, {"tick", "length", "key", "velocity"}, "midi note");
          const int64_t tick = IntKey(n, "tick", 0, 0, 1 << 27, "midi note");
          // One quarter note by default. At least 1 tick, because an off at the tick of its own on
          // would be sorted before it.
          const int64_t length = IntKey(n, "length", division, 1, 1 << 27, "midi note");
          const uint8_t key = static_cast<uint8_t>(IntKey(n, "key", 60, 0, 127, "midi note"));
          // Starts at 1, since a note on with velocity 0 counts as a note off.
          const uint8_t velocity = static_cast<uint8_t>(IntKey(n, "velocity", 100, 1, 127, "midi note"));
          events.push_back({tick, 2, {static_cast<uint8_t>(0x90 | channel), key, velocity}});
          events.push_back({tick + length, 1, {static_cast<uint8_t>(0x80 | channel), key, 0}});
          endTick = std::max(endTick, tick + length);
        }
      tracks.push_back(std::move(events));
    }
  for (const MidiEvent& e : tempoTrack) endTick = std::max(endTick, e.tick);

  // The header chunk: its name, a length of 6, and format 1, meaning tracks played together.
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  // One more for the tempo track, which is written first even when it holds no tempos.
  const size_t trackCount = tracks.size() + 1;
  out.push_back(static_cast<uint8_t>(trackCount >> 8));
  out.push_back(static_cast<uint8_t>(trackCount));
  out.push_back(static_cast<uint8_t>(division >> 8));
  out.push_back(static_cast<uint8_t>(division));
  const std::vector<uint8_t> first = TrackChunk(tempoTrack, endTick);
  out.insert(out.end(), first.begin(), first.end());
  // Each track gets the same end tick, so a short one does not end before the others.
  for (auto& t : tracks) {
    const std::vector<uint8_t> chunk = TrackChunk(std::move(t), endTick);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

json DumpSoundFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes)) throw BuildError(path + " cannot be read");
  // Held by shared pointer, as the decoder is opened on these bytes and the format is detected
  // from them again below.
  auto image = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(image);
  if (!decoder) throw BuildError(path + " is no sound the runtime decodes");
  // Indexed by the numeric value of the detected format, so the names must stay in the order of
  // that enum.
  static const char* kFormats[] = {"unknown", "ogg_vorbis", "ogg_opus", "mp3", "sndfile"};
  json out;
  out["format"] = kFormats[static_cast<int>(DetectSoundFormat(image->data(), image->size()))];
  out["rate"] = decoder->Rate();
  out["channels"] = decoder->Channels();
  out["length_samples"] = decoder->Length();
  // Whole milliseconds, rounded down: 66150 samples at 44100 Hz are 1500.
  out["length_ms"] = decoder->Length() * 1000 / decoder->Rate();
  out["comments"] = decoder->Comments();
  LoopArea area;
  if (ReadLoopAreaComments(decoder->Comments(), decoder->Length(), &area))
    out["decoder_loop"] = {{"start", area.start}, {"end", area.end}};
  else
    out["decoder_loop"] = nullptr;
  return out;
}

// Reports the tempo map as the runtime's own reader builds it, and fails if that reader refuses
// the file.
json DumpMidiFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes)) throw BuildError(path + " cannot be read");
  SmfTempoMap map;
  if (!map.Read(bytes.data(), bytes.size())) throw BuildError(path + " is no Standard MIDI File the runtime reads");
  json out;
  out["smf_format"] = map.Format();
  out["tracks"] = map.Tracks();
  out["division"] = map.Division();
  out["first_tempo_us"] = map.FirstTempo();
  out["length_ticks"] = map.LengthTicks();
  out["length_ms"] = map.LengthMs();
  return out;
}

}  // namespace gamebuild

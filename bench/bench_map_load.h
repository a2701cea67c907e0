// The large map both load benchmarks read: 256 x 256 tiles and 2,000 events
// of 3 pages of 8 commands, a third of them messages in Japanese; scrambled
// with its texts in the code page, or plain in UTF-8.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/data_file.h"
#include "map_writer.h"

// Reads one file whole and copies its bytes once: the yardstick of a load.
inline void ReadAndCopyFile(const std::filesystem::path& f, std::vector<char>& copy) {
  std::ifstream in(f, std::ios::binary);
  std::vector<char> bytes(std::filesystem::file_size(f));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  copy.resize(bytes.size());
  std::memcpy(copy.data(), bytes.data(), bytes.size());
  benchmark::DoNotOptimize(copy.data());
}

inline gamebuild::MapDescription LargeMap(bool plain) {
  gamebuild::MapDescription spec;
  spec.envelope.form = plain ? DataFileForm::Plain : DataFileForm::Scrambled;
  spec.envelope.utf8 = plain;
  if (!plain) spec.envelope.seeds[0] = 31, spec.envelope.seeds[1] = 41, spec.envelope.seeds[2] = 59;
  spec.name = "大きな町";
  spec.width = spec.height = 256;
  spec.layers.emplace();
  for (int l = 0; l < 3; ++l) {
    auto& layer = (*spec.layers)[l];
    layer.resize(256 * 256);
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = l == 0 ? static_cast<int32_t>(i % 97) : l == 1 ? 100000 : 200000 + static_cast<int32_t>(i % 5);
  }
  for (int e = 0; e < 2000; ++e) {
    gamebuild::MapEventDescription event;
    event.id = e;
    event.name = "村人" + std::to_string(e);
    event.x = e % 256;
    event.y = e / 256;
    event.pages.resize(3);
    for (int p = 0; p < 3; ++p) {
      gamebuild::MapPageDescription& page = event.pages[p];
      page.graphicFile = "CharaChip/歩行" + std::to_string(p) + ".png";
      page.trigger = static_cast<uint8_t>(p);
      page.conditions = {{0x21, 1100000 + p, p}, {0x01, 2000000 + e, 0}};
      page.route.moveType = static_cast<uint8_t>(p);
      page.route.commands.resize(p == 2 ? 4 : 0);
      for (int c = 0; c < 8; ++c) {
        gamebuild::CommandDescription cmd;
        cmd.args = {c % 3 == 0 ? 101 : 121, 2000000 + c, c, 0};
        cmd.indent = static_cast<uint8_t>(c % 2);
        if (c % 3 == 0) cmd.strings = {"こんにちは、" + std::to_string(e) + "番目の村人です。"};
        page.commands.push_back(std::move(cmd));
      }
    }
    spec.events.push_back(std::move(event));
  }
  return spec;
}

// vesk-gamebuild: writes a game folder from a JSON description, or shows what
// the runtime reads from a data file.
//
//   vesk-gamebuild build DESCRIPTION.json OUTPUT_FOLDER
//   vesk-gamebuild dump [--kind KIND] FILE
//   vesk-gamebuild archive DIR OUT [options]
//   vesk-gamebuild keyfile OUT [options]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "archive_writer.h"
#include "gamebuild.h"
#include "keyfile_writer.h"

namespace {

// Hands back 2 so main can return it directly, which keeps a wrong command line distinct from a
// failed build or dump, which exits with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: vesk-gamebuild build DESCRIPTION.json OUTPUT_FOLDER\n"
               "       vesk-gamebuild dump [--kind KIND] FILE\n"
               "       vesk-gamebuild archive DIR OUT [options]   (see ARCHIVES.md)\n"
               "       vesk-gamebuild keyfile OUT [options]       (see ARCHIVES.md)\n"
               "KIND: database_pair, common_event_dat, common_file, text, or an envelope kind:\n"
               "      game_dat, tileset, database, common_event, map, save\n"
               "      (tileset and map are read as the runtime reads them)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // Dropping the program name puts the command word at index 0, so DIR becomes argv[1] for the
  // callee. Both calls sit outside the try, so the handlers below do not cover them.
  if (command == "archive") return RunArchiveCommand(argc - 1, argv + 1);
  if (command == "keyfile") return RunKeyfileCommand(argc - 1, argv + 1);
  try {
    if (command == "build" && argc == 4) {
      std::ifstream in(argv[2]);
      if (!in) {
        std::fprintf(stderr, "vesk-gamebuild: %s cannot be opened\n", argv[2]);
        return 1;
      }
      // Malformed JSON throws here, before BuildGame runs, and ends in the first handler.
      nlohmann::json description = nlohmann::json::parse(in);
      gamebuild::BuildGame(description, argv[3]);
      return 0;
    }
    if (command == "dump") {
      std::string kind;
      int i = 2;
      if (i + 1 < argc && std::string(argv[i]) == "--kind") {
        kind = argv[i + 1];
        i += 2;
      }
      // Exactly one word must remain. For "dump --kind map FILE", argc is 5 and i has moved from 2
      // to 4, so 4 + 1 matches.
      if (i + 1 != argc) return Usage();
      std::cout << gamebuild::DumpFile(argv[i], kind).dump(2) << "\n";
      return 0;
    }
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "vesk-gamebuild: %s\n", e.what());
    return 1;
  } catch (const gamebuild::BuildError& e) {
    std::fprintf(stderr, "vesk-gamebuild: %s\n", e.what());
    return 1;
  }
  // Reached by an unknown command, and by build with a wrong argument count.
  return Usage();
}

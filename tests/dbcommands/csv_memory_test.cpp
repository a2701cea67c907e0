// A CSV import holds one copy of its file: a file of 96 MiB imports with 160
// MiB of address space to spare, through both passes of an import that grows
// the type (the rows counted, then stored).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "db_command_fixture.h"
#include "gamedata/game_files.h"
#include "support/address_space.h"

namespace dbcmd_test {
namespace {

constexpr size_t kCsvMiB = size_t{1} << 20;

// A header, one row to store and filler rows after it up to `size` bytes;
// no byte-order mark, so the import checks the whole text for UTF-8.
void WriteLargeCsv(const std::string& path, size_t size) {
  std::string text = "Count,Label,Slot\r\n41,\"forty-one\",\r\n";
  const std::string filler = "1,\"filler\",\r\n";
  text.reserve(size + filler.size());
  while (text.size() < size) text += filler;
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

class CsvMemory : public DbCommands {
 protected:
  // In the child of a death test: the import with 160 MiB of address space
  // beyond what the process holds; exits with 0 when the row came in.
  void ImportUnderAMemoryLimit() {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse()) + 160 * kCsvMiB;
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    Run(CMD_DATABASE_CSV, {0, 3, 0, IMPORT, 1}, {"large.csv"});
    const bool imported = VariableDatabase.GetRecordCount(0) == 4 && VariableDatabase.GetNumber(0, 3, 0) == 41 &&
                          VariableDatabase.GetString(0, 3, 1) == "forty-one" && LastError().empty();
    _exit(imported ? 0 : 1);
  }
};

TEST_F(CsvMemory, AFileOfNinetySixMiBImportsWithRoomForOneCopy) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  const std::string path = "large.csv";  // the test runs in its game folder
  WriteLargeCsv(path, 96 * kCsvMiB);
  EXPECT_EXIT(ImportUnderAMemoryLimit(), ::testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace dbcmd_test

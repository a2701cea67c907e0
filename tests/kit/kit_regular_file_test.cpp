// The kit reads files it is given by name only when they are regular files:
// a FIFO would block the open until a writer comes (the read runs in the
// test: a regression hangs it) and a device never ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/regular_file.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class KitFiles : public HeadlessKitTest {
 protected:
  void SetUp() override {
    HeadlessKitTest::SetUp();
    SetImageFileReader(nullptr);  // the kit's own reader, as before start-up installs the game's
    fs::copy_file(fs::path(VESK_SOURCE_DIR) / "fuzz/corpus/fuzz_image/tiny.bmp", folder_.path() / "tiny.bmp");
    ASSERT_EQ(::mkfifo((folder_.path() / "fifo.bmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_.path() / "zero.bmp");
    fs::create_directory(folder_.path() / "folder.bmp");
  }
  std::string At(const char* name) const { return (folder_.path() / name).string(); }
  TempFolder folder_;
};

TEST_F(KitFiles, ImagesLoadOnlyFromRegularFiles) {
  const int image = LoadImageFile(At("tiny.bmp").c_str());
  EXPECT_GT(image, 0);
  for (const char* name : {"fifo.bmp", "zero.bmp", "folder.bmp", "missing.bmp"})
    EXPECT_EQ(LoadImageFile(At(name).c_str()), -1) << name;
}

TEST_F(KitFiles, RegularFileReadsStopAtTheLimit) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(ReadRegularFile(At("tiny.bmp"), &bytes));
  const size_t size = static_cast<size_t>(fs::file_size(folder_.path() / "tiny.bmp"));
  EXPECT_EQ(bytes.size(), size);
  EXPECT_EQ(bytes[0], 'B');
  ASSERT_TRUE(ReadRegularFile(At("tiny.bmp"), &bytes, 5));
  EXPECT_EQ(bytes.size(), 5u);
  for (const char* name : {"fifo.bmp", "zero.bmp", "folder.bmp", "missing.bmp"}) {
    bytes = {1};
    EXPECT_FALSE(ReadRegularFile(At(name), &bytes)) << name;
    EXPECT_TRUE(bytes.empty()) << name;
    EXPECT_EQ(OpenRegularFile(At(name).c_str(), O_RDONLY), -1) << name;
  }
  // The descriptor of a regular file blocks as usual.
  const int fd = OpenRegularFile(At("tiny.bmp").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

}  // namespace

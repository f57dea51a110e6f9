/*
 * Tests the C-style file calls (open, read, get and put back a character, seek, tell, close, and
 * reading a whole file at once), which go to the published archive reader when one exists and
 * otherwise to the disk. The parameterised suite runs its disk cases twice, once with a
 * PakInterface alive and once without. SetUp first requires that no reader is published, so a
 * reader left over from another test fails it. The unparameterised tests publish a reader holding
 * an archive written into a temporary folder. That folder is made current so relative names
 * resolve there.
 */
#include "lark/data/PakFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pak_fixture.h"
#include "support/platform/TempDir.h"

namespace {

using testing_support::TempDir;

// Reads through a 5-byte buffer so longer contents take several calls; stops at the first call
// that returns 0.
std::string ReadAll(ArchiveFile* f) {
  std::string out;
  char buffer[5];
  for (size_t n; (n = PakFileRead(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  return out;
}

// The same checks run with the published reader and without one.
class PakFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_EQ(FindPakInterface(), nullptr);
    // When the parameter is true a reader is created and, being the only one, is the published one
    // for the test's length.
    if (GetParam()) reader_ = std::make_unique<PakInterface>();
  }
  std::unique_ptr<PakInterface> reader_;
  TempDir dir_;
};

TEST_P(PakFileTest, ReadsSeeksAndClosesDiskFiles) {
  const std::string path = dir_.write("f.bin", "abcdefgh");
  ArchiveFile* f = PakFileOpen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A file found only on the disk carries no archive entry.
  EXPECT_EQ(f->entry, nullptr);
  EXPECT_EQ(PakFileGetChar(f), 'a');
  // Putting back the byte just read returns the position to 0, so seeking 2 from the current
  // position lands on 2.
  PakFilePutBackChar('a', f);
  EXPECT_EQ(PakFileSeek(f, 2, 1), 0);
  EXPECT_EQ(PakFileTell(f), 2);
  EXPECT_EQ(ReadAll(f), "cdefgh");
  EXPECT_EQ(PakFileSeekCallback(f, (int64_t(1) << 32) + 1, 0), 0);  // the low 32 bits
  EXPECT_EQ(PakFileTell(f), 1);
  // An element larger than what is left reads none, and the bytes are consumed.
  char buffer[8];
  PakFileSeek(f, 5, 0);
  // From position 5 three bytes remain, fewer than one 4-byte element, so the count is 0 and the
  // next character read finds the end.
  EXPECT_EQ(PakFileRead(buffer, 4, 1, f), 0u);
  EXPECT_EQ(PakFileGetChar(f), EOF);
  EXPECT_EQ(PakFileClose(f), 0);

  EXPECT_EQ(PakFileOpen(dir_.file("missing").c_str(), "rb"), nullptr);
  // A null file gives -1.
  EXPECT_EQ(PakFileSeekCallback(nullptr, 0, 0), -1);
}

TEST_P(PakFileTest, BackslashesWorkOnTheDisk) {
  dir_.write("sub/x.txt", "x");
  // The part after the folder uses backslashes; on this disk they must act as separators to reach
  // sub/x.txt.
  const std::string name = dir_.path().string() + "\\sub\\x.txt";
  ArchiveFile* f = PakFileOpen(name.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "x");
  PakFileClose(f);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutReader, PakFileTest, ::testing::Bool());

TEST(PakFile, ThePublishedReaderServesPackedFilesBeforeTheDisk) {
  TempDir dir;
  // The temporary folder is made current so that the relative name data/a.txt could also reach the
  // disk copy holding "disk".
  pak_fixture::ScopedCurrentFolder here(dir.path());
  dir.write("data/a.txt", "disk");
  PakInterface pak;
  ASSERT_TRUE(
      pak.AddArchive(pak_fixture::WriteArchive(dir, "main.pak", {{"data\\a.txt", "packed"}})));
  for (const char* mode : {"r", "rb"}) {
    // Both text and binary modes must take the packed bytes rather than the disk file.
    ArchiveFile* f = PakFileOpen("data/a.txt", mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "packed") << mode;
    EXPECT_EQ(PakFileClose(f), 0);
  }
  ArchiveFile* f = PakFileOpen("data/a.txt", "r");
  char buffer[8];
  // Trace: "packed" has 6 bytes, and from 4 only 2 remain, less than one 3-byte element, so the
  // read counts 0 yet moves to 6. Seeking -2 from the end (origin 2) then lands on 4, the byte
  // 'e'.
  PakFileSeek(f, 4, 0);
  EXPECT_EQ(PakFileRead(buffer, 3, 1, f), 0u);
  EXPECT_EQ(PakFileTell(f), 6);
  EXPECT_EQ(PakFileSeekCallback(f, -2, 2), 0);
  EXPECT_EQ(PakFileGetChar(f), 'e');
  PakFileClose(f);
}

// A whole file at once: from the archive before the disk, an empty one, and none.
TEST(PakFile, ReadAllTakesTheWholeFile) {
  TempDir dir;
  pak_fixture::ScopedCurrentFolder here(dir.path());
  dir.write("data/a.txt", "disk");
  dir.write("data/b.txt", "only on the disk");
  dir.write("data/empty.txt", "");
  PakInterface pak;
  // The packed contents hold a zero byte, so a read that stopped at the first zero would fail the
  // comparison.
  ASSERT_TRUE(pak.AddArchive(
      pak_fixture::WriteArchive(dir, "main.pak", {{"data\\a.txt", std::string("pa\0cked", 7)}})));
  const struct {
    const char* name;
    bool found;
    std::string bytes;
  } cases[] = {
      {"data/a.txt", true, std::string("pa\0cked", 7)},
      {"data/b.txt", true, "only on the disk"},
      {"data/empty.txt", true, ""},
      {"data/missing.txt", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector starts non-empty so the check shows it is replaced rather than appended to; for a
    // missing file it must end empty.
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_EQ(PakFileReadAll(c.name, bytes), c.found);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
  }
}

}  // namespace

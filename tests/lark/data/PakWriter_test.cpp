/*
 * Tests pak::PackFolder by packing temporary folders and reading the results back through
 * PakInterface. Lookups must ignore letter case and accept either slash. Entries keep the files'
 * modification times unless zero times are asked for. An archive written into the folder being
 * packed is not packed into itself. A refused pack leaves any earlier archive as it was and no
 * temporary file behind.
 */
#include "lark/data/PakWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "lark/data/PakInterface.h"
#include "support/platform/PlantedLink.h"
#include "support/platform/TempDir.h"

namespace {

using testing_support::TempDir;

// Sizes the buffer from the entry's recorded length (0 when the handle has no entry), then shrinks
// it to what Read returned, so a short read shows up as a mismatch. A missing entry gives
// "<missing>", which matches no contents written here.
std::string ReadWrittenEntry(PakInterface& pak, const std::string& name) {
  ArchiveFile* f = pak.Open(name, "rb");
  if (!f) return "<missing>";
  std::string s(size_t(f->entry ? f->entry->length : 0), '\0');
  s.resize(pak.Read(s.data(), 1, s.size(), f));
  pak.Close(f);
  return s;
}

TEST(PakWriter, PacksAFolderThatTheReaderReadsBack) {
  TempDir dir;
  // The 300,000 bytes vary from position to position, and the whole string is compared after
  // reading, so the test shows a large entry comes back intact.
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 + i / 7);
  dir.write("data/xml/Properties.xml", "<root/>");
  dir.write("data/images/Big.bin", big);
  dir.write("data/empty", "");
  const std::string archive = dir.file("out/main.pak");
  // PackFolder does not make the archive's folder (the no/such/folder case below fails), so out/
  // is created first.
  std::filesystem::create_directories(dir.path() / "out");

  std::string error;
  // {} gives default options; the error text is printed when packing fails.
  ASSERT_TRUE(pak::PackFolder(dir.file("data"), archive, {}, &error)) << error;

  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(archive));
  // One lookup uses lower case and '/', the other upper case and '\', and both find their entries.
  EXPECT_EQ(ReadWrittenEntry(pak, "xml/properties.xml"), "<root/>");
  EXPECT_EQ(ReadWrittenEntry(pak, "IMAGES\\BIG.BIN"), big);
  // A zero-length file still becomes an entry.
  EXPECT_TRUE(pak.IsPacked("empty"));

  // Stored names keep their letter case and use '\'; times are the files' own.
  PakFindData data;
  ArchiveFind* find = pak.FindFirst("xml/*", &data);
  ASSERT_NE(find, nullptr);
  pak.FindEnd(find);
  ArchiveFile* f = pak.Open("xml/properties.xml", "rb");
  EXPECT_EQ(f->entry->name, "xml\\Properties.xml");
  const auto written = std::filesystem::last_write_time(dir.file("data/xml/Properties.xml"));
  const int64_t unix_seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::file_clock::to_sys(written).time_since_epoch())
                                   .count();
  // Subtracting the constant and dividing by ten million must give the source file's Unix seconds.
  // So the stored time is the file's own last-write time, counted in ten-millionths of a second
  // from a fixed earlier origin, and only whole seconds are compared.
  EXPECT_EQ(int64_t((f->entry->file_time - 116444736000000000ull) / 10000000), unix_seconds);
  pak.Close(f);
}

TEST(PakWriter, ZeroTimesMakeTheSameArchiveEveryTime) {
  TempDir dir;
  dir.write("d/b.txt", "bee");
  dir.write("d/a/c.txt", "sea");
  std::string error;
  // {true} asks for zero times. After b.txt's time is moved five hours back, a second pack must
  // still be byte-identical, so neither the times nor the order of entries may change between
  // runs.
  ASSERT_TRUE(pak::PackFolder(dir.file("d"), dir.file("one.pak"), {true}, &error)) << error;
  std::filesystem::last_write_time(
      dir.file("d/b.txt"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(5));
  ASSERT_TRUE(pak::PackFolder(dir.file("d"), dir.file("two.pak"), {true}, &error)) << error;
  EXPECT_EQ(TempDir::read(dir.file("one.pak")), TempDir::read(dir.file("two.pak")));
}

TEST(PakWriter, AnArchiveInsideThePackedFolderIsLeftOut) {
  TempDir dir;
  dir.write("d/a.txt", "a");
  std::string error;
  for (int round = 0; round < 2; ++round)
    ASSERT_TRUE(pak::PackFolder(dir.file("d"), dir.file("d/main.pak"), {}, &error)) << error;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(dir.file("d/main.pak")));
  PakFindData data;
  ArchiveFind* find = pak.FindFirst("*", &data);
  std::vector<std::string> names;
  do names.push_back(data.file_name);
  while (pak.FindNext(find, &data));
  pak.FindEnd(find);
  // The archive's own name, then its one entry; the disk listing of the current folder would
  // follow, so only the first two are looked at.
  ASSERT_GE(names.size(), 2u);
  // Find reports the names in upper case.
  EXPECT_EQ(names[0], "A.TXT");
  EXPECT_EQ(names[1], "MAIN.PAK");
}

TEST(PakWriter, RefusesBadFoldersAndKeepsTheOldArchive) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
  };
  // The first pair would collide because lookups ignore case. The second name is 200 + 1 + 60 =
  // 261 bytes, over 255.
  const Case cases[] = {
      {"names differing only in case", {"x/A.txt", "x/a.TXT"}},
      {"a name longer than 255 bytes", {std::string(200, 'a') + "/" + std::string(60, 'b')}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // An existing archive with known contents lets each case check that a refusal keeps it as it
    // was and removes archive + ".tmp".
    const std::string archive = dir.write("main.pak", "old archive");
    for (const std::string& f : c.files) dir.write("src/" + f, "x");
    std::string error;
    EXPECT_FALSE(pak::PackFolder(dir.file("src"), archive, {}, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(TempDir::read(archive), "old archive") << c.what;
    EXPECT_FALSE(std::filesystem::exists(archive + ".tmp")) << c.what;
  }
  TempDir dir;
  std::string error;
  // Both a missing source folder and an archive path in a folder that does not exist fail.
  EXPECT_FALSE(pak::PackFolder(dir.file("missing"), dir.file("x.pak"), {}, &error));
  EXPECT_FALSE(pak::PackFolder(dir.path().string(), dir.file("no/such/folder/x.pak"), {}, &error));
}

TEST(PakWriter, ALinkPlantedAtTheTemporaryFileIsNotWrittenThrough) {
  TempDir dir;
  dir.write("d/a.txt", "a");
  const std::string archive = dir.write("main.pak", "old archive");
  // A link is planted at archive + ".tmp", the temporary path the packer uses. Packing must still
  // succeed, left_alone must hold for the archive, and the result must open as an archive.
  testing_support::PlantedLink link(archive + ".tmp");
  std::string error;
  ASSERT_TRUE(pak::PackFolder(dir.file("d"), archive, {}, &error)) << error;
  EXPECT_TRUE(link.left_alone(archive));
  PakInterface pak;
  EXPECT_TRUE(pak.AddArchive(archive));
}

}  // namespace

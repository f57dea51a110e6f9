/*
 * Tests PakInterface, the reader that serves entries from added archives before falling back to
 * the disk. Each archive is written into a temporary folder by pak_fixture and added with
 * AddArchive. An entry is then found under any spelling that normalises to the same key and read
 * through fread-like calls that count whole elements. Entries are listed with FindFirst, FindNext
 * and FindEnd, and probed with Exists, IsPacked and ExistsAnyExtension. A later archive overrides
 * an earlier one, a damaged archive is refused whole, and FindPakInterface returns the first
 * reader created while it lives. Several tests make the temporary folder current so disk fallbacks
 * resolve relative names there.
 */
#include "lark/data/PakInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lark/data/PakFormat.h"
#include "pak_fixture.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

using pak_fixture::ArchiveBytes;
using pak_fixture::WriteArchive;
using testing_support::TempDir;

// Reads the whole file through Read.
std::string PakInterfaceReadAll(PakInterface& pak, ArchiveFile* f) {
  std::string out;
  // A 7-byte buffer makes longer entries take several reads, so the position carried between calls
  // is exercised.
  char buffer[7];
  for (size_t n; (n = pak.Read(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  return out;
}

std::string ReadEntry(PakInterface& pak, const std::string& name) {
  ArchiveFile* f = pak.Open(name, "rb");
  // A marker rather than an empty string, so a missing entry cannot pass for an empty one.
  if (!f) return "<missing>";
  std::string s = PakInterfaceReadAll(pak, f);
  pak.Close(f);
  return s;
}

class PakInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names are stored in mixed case with backslashes; lines.txt holds CR LF pairs and an empty
    // line for the text reads, and ten.bin holds ten digits for position checks.
    archive_ = WriteArchive(dir_, "main.pak",
                            {{"Images\\BG.png", "background"},
                             {"text\\lines.txt", "one\r\ntwo\r\n\r\nthree"},
                             {"ten.bin", "0123456789"}});
    ASSERT_TRUE(pak_.AddArchive(archive_));
  }

  TempDir dir_;
  std::string archive_;
  PakInterface pak_;
};

TEST_F(PakInterfaceTest, FindsAnEntryUnderEverySpellingOfItsName) {
  for (const char* name :
       {"Images/BG.png", "images\\bg.PNG", "IMAGES//BG.PNG", "x/../images/bg.png"}) {
    EXPECT_TRUE(pak_.IsPacked(name)) << name;
    EXPECT_EQ(ReadEntry(pak_, name), "background") << name;
  }
  // Without its extension the name is a different key.
  EXPECT_FALSE(pak_.IsPacked("images/bg"));
}

TEST_F(PakInterfaceTest, TheArchiveReadsItsOwnBytesUnderItsName) {
  // The archive is also an entry of its own, keyed by its file name, as the enumeration of an
  // empty folder further down shows too.
  ArchiveFile* f = pak_.Open("MAIN.PAK", "rb");
  ASSERT_NE(f, nullptr);
  uint32_t magic = 0;
  ASSERT_EQ(pak_.Read(&magic, 4, 1, f), 1u);
  EXPECT_EQ(magic, pak::kMagic);
  pak_.Seek(f, 0, 2);
  // Seeking to the end gives the archive file's full size, so this entry spans the whole archive.
  EXPECT_EQ(pak_.Tell(f), int32_t(TempDir::read(archive_).size()));
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, SeekClampsToTheEntry) {
  struct Case {
    int32_t start;
    int32_t offset;
    int origin;
    int32_t expected;
  };
  // Trace on the 10-byte entry: from 4, -3 relative gives 1, 20 relative would be 24 and clamps to
  // 10, and -1 from the end gives 9. An origin of 7 is none of 0, 1 or 2 and leaves 4, yet Seek
  // still returns 0. AtEnd must hold exactly when the position is 10.
  const Case cases[] = {
      {0, 0, 2, 10},   // end
      {0, 5, 2, 10},   // past the end clamps
      {4, -3, 0, 0},   // before the start clamps
      {4, -3, 1, 1},   // relative
      {4, 20, 1, 10},  // relative past the end
      {4, -1, 2, 9},   // from the end
      {4, 2, 7, 4},    // an unknown origin leaves the position
  };
  ArchiveFile* f = pak_.Open("ten.bin", "rb");
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    pak_.Seek(f, c.start, 0);
    EXPECT_EQ(pak_.Seek(f, c.offset, c.origin), 0);
    EXPECT_EQ(pak_.Tell(f), c.expected) << c.offset << " from " << c.origin;
    EXPECT_EQ(pak_.AtEnd(f), c.expected == 10);
  }
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, ReadCopiesPartialElementsButCountsWholeOnes) {
  struct Case {
    int32_t position;
    size_t size;
    size_t count;
    size_t answer;
    int32_t after;
  };
  // Trace: at 3 with size 4, four bytes are copied and one element counted, ending at 7. At 8 with
  // size 1 and count 5, only 2 bytes remain, giving 2. Size 2 with a count whose product overflows
  // still copies the 10 bytes there and counts 5.
  const Case cases[] = {
      {0, 4, 3, 2, 10},  // 10 bytes copied, two whole elements
      {8, 1, 5, 2, 10},
      {0, 0, 5, 0, 0},  // element size 0 reads nothing
      {3, 4, 1, 1, 7},
      {9, 4, 1, 0, 10},                 // one byte is consumed, no whole element
      {0, 2, SIZE_MAX / 2 + 3, 5, 10},  // size * count overflows
  };
  ArchiveFile* f = pak_.Open("ten.bin", "rb");
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    char buffer[16];
    // Filling with '#' lets the check just past the copied bytes show Read wrote nothing beyond
    // what it consumed.
    std::memset(buffer, '#', sizeof buffer);
    pak_.Seek(f, c.position, 0);
    EXPECT_EQ(pak_.Read(buffer, c.size, c.count, f), c.answer) << c.position << "/" << c.size;
    EXPECT_EQ(pak_.Tell(f), c.after);
    const size_t copied = size_t(c.after - c.position);
    EXPECT_EQ(std::string(buffer, copied),
              std::string("0123456789").substr(size_t(c.position), copied));
    EXPECT_EQ(buffer[copied], '#');
  }
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, CharacterAndLineReadsSkipCarriageReturnsButReadDoesNot) {
  EXPECT_EQ(ReadEntry(pak_, "text/lines.txt"), "one\r\ntwo\r\n\r\nthree");

  // GetChar drops each carriage return, so the CR LF pairs come back as single line feeds and
  // AtEnd then holds.
  ArchiveFile* f = pak_.Open("text/lines.txt", "r");
  std::string chars;
  for (int c; (c = pak_.GetChar(f)) != EOF;) chars += char(c);
  EXPECT_EQ(chars, "one\ntwo\n\nthree");
  EXPECT_TRUE(pak_.AtEnd(f));

  pak_.Seek(f, 0, 0);
  std::vector<std::string> lines;
  char buffer[64];
  while (pak_.GetLine(buffer, sizeof buffer, f)) lines.push_back(buffer);
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "\n", "three"}));
  pak_.Close(f);
}

TEST(PakInterface, GetLineStopsAtTheBufferLength) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"l", "abcdefgh\nij"}})));
  ArchiveFile* f = pak.Open("l", "rb");
  // Trace on "abcdefgh\nij": size 0 returns null and leaves the buffer. Size 1 has room for the
  // terminator only and gives an empty string without consuming anything. Size 5 takes abcd, the
  // next call finishes the line with its line feed, and then comes ij. At the end even a 1-byte
  // buffer returns null.
  char buffer[16] = "untouched";
  EXPECT_EQ(pak.GetLine(buffer, 0, f), nullptr);  // no room for a terminator
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(pak.GetLine(buffer, 1, f), buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(pak.GetLine(buffer, 5, f), buffer);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(pak.GetLine(buffer, 16, f), buffer);
  EXPECT_STREQ(buffer, "efgh\n");
  EXPECT_EQ(pak.GetLine(buffer, 16, f), buffer);
  EXPECT_STREQ(buffer, "ij");
  EXPECT_EQ(pak.GetLine(buffer, 16, f), nullptr);
  EXPECT_EQ(pak.GetLine(buffer, 1, f), nullptr);
  pak.Close(f);
}

TEST(PakInterface, PutBackStepsBackOneByteButNotBeforeTheStart) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"x", "ab"}})));
  ArchiveFile* f = pak.Open("x", "rb");
  // At position 0, PutBackChar still returns the character but the position stays 0.
  EXPECT_EQ(pak.PutBackChar('z', f), 'z');
  EXPECT_EQ(pak.Tell(f), 0);
  EXPECT_EQ(pak.GetChar(f), 'a');
  EXPECT_EQ(pak.GetChar(f), 'b');
  // Putting back steps the position back one byte; the entry's byte is read again, not the 'z'
  // passed in.
  pak.PutBackChar('z', f);  // the byte that was there is read again
  EXPECT_EQ(pak.GetChar(f), 'b');
  EXPECT_EQ(pak.GetChar(f), EOF);
  pak.Close(f);
}

// Wide characters are two little-endian bytes whether the file is packed or on the disk.
TEST(PakInterface, WideCharactersAreLittleEndianPairsInTheArchiveAndOnDisk) {
  TempDir dir;
  const std::string bytes("A\0\r\0\x3A\x04\xFF", 7);  // 'A', CR (skipped), U+043A, a lone byte
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"w", bytes}})));
  // The same bytes are read once from the archive and once from a disk file written with them,
  // whose path write returns.
  for (const std::string& name : {std::string("w"), dir.write("disk_w", bytes)}) {
    ArchiveFile* f = pak.Open(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(pak.GetWideChar(f), 0x41u) << name;
    EXPECT_EQ(pak.GetWideChar(f), 0x43Au) << name;
    EXPECT_EQ(pak.GetWideChar(f), 0xFFFFu) << name;
    pak.Close(f);
  }
}

TEST(PakInterface, TheLastArchiveAddedWinsAndOpenFilesKeepTheirEntry) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(
      pak.AddArchive(WriteArchive(dir, "first.pak", {{"a.txt", "first"}, {"b.txt", "only"}})));
  // Opened before the second archive is added; it must keep reading the first archive's bytes.
  ArchiveFile* early = pak.Open("a.txt", "rb");
  // A.TXT normalises to the same key as a.txt, so the second archive replaces that entry, while
  // b.txt, absent from it, is still served by the first.
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "second.pak", {{"A.TXT", "second"}})));
  EXPECT_EQ(ReadEntry(pak, "a.txt"), "second");
  EXPECT_EQ(ReadEntry(pak, "b.txt"), "only");
  EXPECT_EQ(PakInterfaceReadAll(pak, early), "first");
  pak.Close(early);
}

TEST(PakInterface, WriteModesAndUnpackedNamesGoToTheDisk) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"f.txt", "packed"}})));
  // The temporary folder is made current, so the write below creates f.txt beside the archive.
  pak_fixture::ScopedCurrentFolder here(dir.path());

  // A write mode never looks at the archive: it creates the disk file.
  ArchiveFile* w = pak.Open("f.txt", "wb");
  ASSERT_NE(w, nullptr);
  // A disk file exposes its C stream in the file member.
  std::fputs("on disk", w->file);
  EXPECT_EQ(pak.Close(w), 0);
  EXPECT_EQ(TempDir::read(dir.file("f.txt")), "on disk");

  // Read modes, in any case, prefer the archive.
  for (const char* mode : {"r", "rb", "rt", "R", "rB", "RT"}) {
    ArchiveFile* f = pak.Open("f.txt", mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_NE(f->entry, nullptr) << mode;
    pak.Close(f);
  }
  EXPECT_EQ(ReadEntry(pak, "f.txt"), "packed");

  // A name only on the disk opens the disk file, through either separator.
  dir.write("sub/d.txt", "disk only");
  EXPECT_EQ(ReadEntry(pak, "sub\\d.txt"), "disk only");
  // The absolute path of a disk-only file opens it as well.
  EXPECT_EQ(ReadEntry(pak, dir.file("sub/d.txt")), "disk only");
  EXPECT_EQ(pak.Open("missing.txt", "rb"), nullptr);
}

TEST(PakInterface, ExistsLooksInTheArchiveThenOnDisk) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"Images\\BG.png", "x"}})));
  dir.write("folder/file.txt", "y");
  EXPECT_TRUE(pak.Exists("images/bg.png"));
  EXPECT_TRUE(pak.Exists(dir.file("folder/file.txt")));
  EXPECT_TRUE(pak.Exists(dir.file("folder")));  // folders count
  EXPECT_FALSE(pak.Exists(dir.file("nothing")));
  // A disk file is never reported as packed, even though Exists finds it.
  EXPECT_FALSE(pak.IsPacked(dir.file("folder/file.txt")));
}

TEST(PakInterface, ExistsAnyExtensionComparesTheStem) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(
      WriteArchive(dir, "a.pak", {{"images\\bg.png", "x"}, {"sounds.v2\\click", "y"}})));
  struct Case {
    const char* name;
    bool expected;
  };
  // Only the final extension is ignored, and the dot in the folder sounds.v2 is not taken for one.
  // A different stem such as b or bg2, or a different folder such as sounds, does not match.
  const Case cases[] = {
      {"images/bg.jpg", true},   {"Images\\BG", true},        {"images/bg.png", true},
      {"images/b.png", false},   {"images/bg2.png", false},   {"sounds.v2/click.ogg", true},
      {"sounds.v2/click", true}, {"sounds/click.ogg", false}, {"zzz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pak.ExistsAnyExtension(c.name), c.expected) << c.name;
}

// Collects every name an enumeration reports, folders marked with a trailing '/'.
std::vector<std::string> Enumerate(PakInterface& pak, const std::string& pattern) {
  std::vector<std::string> names;
  PakFindData data;
  ArchiveFind* find = pak.FindFirst(pattern, &data);
  if (!find) return names;
  // Stops after 100 names, so an enumeration that never ends fails the comparison instead of
  // hanging; FindEnd must then succeed.
  do {
    names.push_back(data.file_name + ((data.attributes & kFileAttributeDirectory) ? "/" : ""));
  } while (names.size() < 100 && pak.FindNext(find, &data));
  EXPECT_TRUE(pak.FindEnd(find));
  return names;
}

TEST(PakInterface, EnumerationListsFilesAndEachSubFolderOnce) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak",
                                          {{"IMAGES\\A.PNG", "1"},
                                           {"IMAGES\\SUB\\B.PNG", "22"},
                                           {"IMAGES\\SUB\\C.PNG", "333"},
                                           {"IMAGES\\BG.PNG", "4444"},
                                           {"IMAGESX.PNG", "5"}})));
  // Files directly in IMAGES are listed, the folder SUB once though two files lie in it, and
  // IMAGESX.PNG, outside the folder, not at all.
  EXPECT_EQ(Enumerate(pak, "images/*"), (std::vector<std::string>{"A.PNG", "BG.PNG", "SUB/"}));
  // B*.PNG keeps BG.PNG and leaves out A.PNG and the folder SUB.
  EXPECT_EQ(Enumerate(pak, "IMAGES\\B*.PNG"), (std::vector<std::string>{"BG.PNG"}));
  // *.* matches names without a dot too, so SUB is still listed.
  EXPECT_EQ(Enumerate(pak, "images\\*.*"), (std::vector<std::string>{"A.PNG", "BG.PNG", "SUB/"}));
  EXPECT_EQ(Enumerate(pak, "images\\sub\\*.png"), (std::vector<std::string>{"B.PNG", "C.PNG"}));
  // '\' sorts after the letters, so IMAGESX.PNG comes before the folder IMAGES.
  EXPECT_EQ(Enumerate(pak, "IMAGES*"), (std::vector<std::string>{"IMAGESX.PNG", "IMAGES/"}));
  EXPECT_TRUE(Enumerate(pak, "images\\a.png").empty());  // no '*': the archive matches nothing

  PakFindData data;
  // c* matches only C.PNG, so FindNext finds nothing more; a packed file reports its size in
  // size_low and no attributes.
  ArchiveFind* find = pak.FindFirst("images\\sub\\c*", &data);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(data.file_name, "C.PNG");
  EXPECT_EQ(data.size_low, 3u);
  EXPECT_EQ(data.attributes, 0u);
  EXPECT_FALSE(pak.FindNext(find, &data));
  pak.FindEnd(find);
}

TEST(PakInterface, EnumerationPassesAnEntryWithAnEmptyName) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"", "x"}, {"b", "y"}})));
  std::filesystem::create_directory(dir.path() / "empty");
  // The current folder is empty, so every name listed comes from the archive: the empty-named
  // entry first, then the archive under its own name, then B.
  pak_fixture::ScopedCurrentFolder here(dir.path() / "empty");
  EXPECT_EQ(Enumerate(pak, "*"), (std::vector<std::string>{"", "A.PAK", "B"}));
}

TEST(PakInterface, EnumerationReportsTheDiskAfterTheArchive) {
  TempDir dir;
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(WriteArchive(dir, "a.pak", {{"DATA\\P.XML", "1"}})));
  dir.write("data/d.xml", "disk");
  dir.write("data/inner/x", "");
  pak_fixture::ScopedCurrentFolder here(dir.path());
  // Archive names come first in their stored upper case, then the disk's in their own case, with
  // the disk folder inner marked as a folder.
  EXPECT_EQ(Enumerate(pak, "data/*"), (std::vector<std::string>{"P.XML", "d.xml", "inner/"}));
  EXPECT_EQ(Enumerate(pak, "data\\*.xml"), (std::vector<std::string>{"P.XML", "d.xml"}));
  // Without '*' the archive contributes nothing, but the disk still finds the file.
  EXPECT_EQ(Enumerate(pak, "data/d.xml"), (std::vector<std::string>{"d.xml"}));
  PakFindData data;
  // A pattern that matches nothing in either place, and a folder that does not exist, both give
  // null.
  EXPECT_EQ(pak.FindFirst("data/*.none", &data), nullptr);
  EXPECT_EQ(pak.FindFirst("nofolder/*", &data), nullptr);
}

TEST(PakInterface, RefusesDamagedArchivesAndLeavesReadsToTheDisk) {
  testing_support::LogCapture log;
  TempDir dir;
  pak_fixture::ScopedCurrentFolder here(dir.path());
  dir.write("a.txt", "from disk");
  // past_end loses its last byte, leaving the 7 data bytes one short. negative is a hand-built
  // directory whose only record has the length FFFFFFFF, that is -1. bad_magic flips one bit of
  // the first byte, and the empty string has no header at all.
  std::string past_end = ArchiveBytes({{"a.txt", "packed!"}});
  past_end.pop_back();
  const std::string negative = pak_fixture::Scrambled(std::string("\xC0\x4A\xC0\xBA\0\0\0\0\0\x05"
                                                                  "a.txt\xFF\xFF\xFF\xFF",
                                                                  19) +
                                                      std::string(8, '\0') + "\x80");
  std::string bad_magic = ArchiveBytes({{"a.txt", "packed!"}});
  bad_magic[0] ^= 1;
  for (const std::string& bytes : {past_end, negative, bad_magic, std::string()}) {
    // A fresh reader each round, so nothing from an earlier refusal can linger.
    PakInterface pak;
    EXPECT_FALSE(pak.AddArchive(dir.write("bad.pak", bytes)));
    EXPECT_FALSE(pak.IsPacked("a.txt"));
    EXPECT_FALSE(pak.IsPacked("bad.pak"));  // nothing is left behind
    // With the archive refused, the name falls through to the disk file in the current folder.
    EXPECT_EQ(ReadEntry(pak, "a.txt"), "from disk");
  }
  PakInterface pak;
  // A missing archive file is refused as well.
  EXPECT_FALSE(pak.AddArchive(dir.file("missing.pak")));

  // The refusal names the archive and the reason in the log.
  EXPECT_NE(log.text().find("[PakInterface] error: archive '" + dir.file("bad.pak") +
                            "' refused: the data of entry 'a.txt' runs past the end"),
            std::string::npos);
}

TEST(PakInterface, TheFirstReaderIsPublishedUntilItIsDestroyed) {
  ASSERT_EQ(FindPakInterface(), nullptr);
  {
    // The first reader alive is the published one; a second made while it lives does not take its
    // place, and destroying the second leaves the first published.
    PakInterface first;
    EXPECT_EQ(FindPakInterface(), &first);
    {
      PakInterface second;
      EXPECT_EQ(FindPakInterface(), &first);
    }
    EXPECT_EQ(FindPakInterface(), &first);
  }
  // Once the first reader is gone nothing is published.
  EXPECT_EQ(FindPakInterface(), nullptr);
}

}  // namespace

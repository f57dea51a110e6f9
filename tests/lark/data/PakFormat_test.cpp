/*
 * Tests the archive format helpers on their own. NormalizeName and KeyOfStoredName turn file names
 * into upper-case table keys, and NormalizeName also joins separators into backslashes. Scramble
 * XORs bytes and is applied twice to get them back. ParseDirectory reads the records at the head
 * of an archive. Well-formed archives come from pak_fixture's writer. Damaged ones are built here
 * from hand-made records and scrambled by the fixture before parsing. NormalizeName's second
 * argument is the current folder, and the tests pass an empty one where absolute names play no
 * part.
 */
#include "lark/data/PakFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak_fixture.h"

namespace {

// One name and the key NormalizeName is expected to produce for it.
struct NameCase {
  const char* name;
  const char* key;
};

TEST(PakFormat, NormalizesNamesIntoTableKeys) {
  // Runs of separators of either kind collapse into one backslash. Trace for a/b/../../c: the
  // first .. removes b and the second removes a, leaving C.
  const NameCase cases[] = {
      // Letter case and either separator find the same entry.
      {"Images/BG.png", "IMAGES\\BG.PNG"},
      {"images\\bg.PNG", "IMAGES\\BG.PNG"},
      {"IMAGES//BG.PNG", "IMAGES\\BG.PNG"},
      {"images\\/\\bg.png", "IMAGES\\BG.PNG"},
      // ".." folds into the folder before it.
      {"data\\..\\xml\\a.xml", "XML\\A.XML"},
      {"a/b/../c", "A\\C"},
      {"a/b/../../c", "C"},
      {"a/b/..", "A"},
      // A ".." with nothing to remove stays.
      {"..\\x", "..\\X"},
      {"../../x", "..\\..\\X"},
      {"a/../../x", "..\\X"},
      // Only a whole ".." component climbs; a single dot stays.
      {"a\\..b\\c", "A\\..B\\C"},
      {"a\\.\\b", "A\\.\\B"},
      // Only ASCII letters change case.
      {"m\xc3\xa4p.txt", "M\xc3\xa4P.TXT"},
      {"", ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(pak::NormalizeName(c.name, ""), c.key) << c.name;
}

// Keys follow the C locale: only the 26 ASCII letters change, every other byte stays.
TEST(PakFormat, OnlyAsciiLettersChangeCaseInEveryByte) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name;
  std::string key;
  // Bytes 1 to 255 except the two separators, which NormalizeName would rewrite, go into one name
  // of 253 bytes, so each byte's case rule is checked at once.
  for (int b = 1; b < 256; ++b) {
    if (b == '/' || b == '\\') continue;
    const size_t letter = lower.find(char(b));
    name += char(b);
    key += letter == std::string::npos ? char(b) : upper[letter];
  }
  EXPECT_EQ(pak::NormalizeName(name, ""), key);
  // KeyOfStoredName, used on names as an archive stores them, must give the same key for the same
  // bytes.
  EXPECT_EQ(pak::KeyOfStoredName(name), key);
  EXPECT_EQ(pak::KeyOfStoredName("a\\b/c"), "A\\B/C");  // separators are kept as stored
}

TEST(PakFormat, AbsoluteNamesUnderTheCurrentFolderBecomeRelative) {
  // With current folder /home/u/game, a name that starts with it and a separator loses that
  // prefix. /home/u/gamex shares the letters but not the separator, and /home/U differs in case,
  // so both stay absolute with a leading backslash. The folder alone is not shortened either.
  const NameCase cases[] = {
      {"/home/u/game/Images/a.png", "IMAGES\\A.PNG"},
      {"/home/u/game//Images/a.png", "IMAGES\\A.PNG"},
      // Another folder, or the same letters in another case, is a different folder here.
      {"/home/u/gamex/a.png", "\\HOME\\U\\GAMEX\\A.PNG"},
      {"/home/U/game/a.png", "\\HOME\\U\\GAME\\A.PNG"},
      {"/home/u/game", "\\HOME\\U\\GAME"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(pak::NormalizeName(c.name, "/home/u/game"), c.key) << c.name;
  // A trailing separator on the current folder, and the root folder itself, are also stripped as
  // prefixes.
  EXPECT_EQ(pak::NormalizeName("/home/u/game/a", "/home/u/game/"), "A");
  EXPECT_EQ(pak::NormalizeName("/data/a", "/"), "DATA\\A");
}

TEST(PakFormat, ScrambleIsItsOwnInverseForEveryLength) {
  // The values i*7+3 differ for every position here, so a byte out of place would show.
  std::vector<uint8_t> plain(100);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + 3);
  // The empty buffer and lengths on both sides of 32 are checked: each must come out as every byte
  // XORed with kScramble and return to the plain bytes when scrambled again.
  for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(100)}) {
    std::vector<uint8_t> buffer(plain.begin(), plain.begin() + long(n));
    pak::Scramble(buffer.data(), buffer.data(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(buffer[i], plain[i] ^ pak::kScramble) << n << " " << i;
    pak::Scramble(buffer.data(), buffer.data(), n);
    EXPECT_EQ(buffer, std::vector<uint8_t>(plain.begin(), plain.begin() + long(n)));
  }
}

std::vector<uint8_t> PakFormatBytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(PakFormat, ParsesTheDirectoryItEncodes) {
  // Trace: the three contents take 5 + 2 + 0 = 7 bytes at the end of the file, so data starts 7
  // bytes before the end. Each offset adds the lengths before it: a.txt at the start, Sub\B.bin at
  // start + 5, and empty at start + 7, the file's end. The fixed file time must come back from the
  // first record.
  const std::vector<uint8_t> file = PakFormatBytes(pak_fixture::ArchiveBytes(
      {{"a.txt", "hello"}, {"Sub\\B.bin", "xy"}, {"empty", ""}}, 0x0123456789ABCDEFull));
  std::vector<pak::DirectoryEntry> entries;
  std::string error;
  ASSERT_TRUE(pak::ParseDirectory(file.data(), file.size(), &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  const uint64_t data_start = file.size() - 7;
  EXPECT_EQ(entries[0].record.name, "a.txt");
  EXPECT_EQ(entries[0].record.length, 5);
  EXPECT_EQ(entries[0].record.file_time, 0x0123456789ABCDEFull);
  EXPECT_EQ(entries[0].offset, data_start);
  EXPECT_EQ(entries[1].record.name, "Sub\\B.bin");
  EXPECT_EQ(entries[1].offset, data_start + 5);
  EXPECT_EQ(entries[2].offset, data_start + 7);
}

TEST(PakFormat, ADirectoryWithoutEndFlagHasItsDataAtTheEndOfTheFile) {
  std::vector<uint8_t> file = PakFormatBytes(pak_fixture::ArchiveBytes({{"a", ""}, {"b", ""}}));
  // Without the end flag the records reach the last byte, so the data area begins at the file's
  // end, where both zero-length entries are placed.
  file.pop_back();  // the end flag
  std::vector<pak::DirectoryEntry> entries;
  std::string error;
  ASSERT_TRUE(pak::ParseDirectory(file.data(), file.size(), &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].offset, file.size());
}

// A record's bytes, descrambled, for building damaged directories by hand.
std::string Record(const std::string& name, int32_t length) {
  // The layout is a flags byte of 0, a one-byte name length, the name, a 32-bit length with the
  // low byte first, and eight zero bytes in the file time's place.
  std::string r;
  r += '\0';
  // The name length is a single byte, so names longer than 255 bytes cannot be built here.
  r += char(name.size());
  r += name;
  for (int i = 0; i < 4; ++i) r += char(uint32_t(length) >> (8 * i));
  r += std::string(8, '\0');
  return r;
}

// The eight header bytes before scrambling; the cases below change the first byte for a bad magic
// and the fifth for a bad version.
const std::string kHeader("\xC0\x4A\xC0\xBA\0\0\0\0", 8);

TEST(PakFormat, RefusesDamagedDirectories) {
  struct Case {
    const char* what;
    std::string plain;  // descrambled file
  };
  // One record of length 3, the end flag, and exactly three data bytes; the last check shows it
  // parses behind a valid header.
  const std::string good = Record("a", 3) + "\x80" + "abc";
  // Lengths are checked against the bytes present: length 4 finds 3 bytes, two records of 2 want 4
  // where 3 exist, and INT32_MAX must be refused like any other length past the end. The cut cases
  // stop inside the name, the length field or the time.
  const Case cases[] = {
      {"empty file", ""},
      {"short header", kHeader.substr(0, 6)},
      {"bad magic", std::string("\xC1\x4A\xC0\xBA\0\0\0\0", 8) + good},
      {"bad version", std::string("\xC0\x4A\xC0\xBA\1\0\0\0", 8) + good},
      {"negative length", kHeader + Record("a", -1) + "\x80"},
      {"data past the end", kHeader + Record("a", 4) + "\x80" + "abc"},
      {"second entry past the end", kHeader + Record("a", 2) + Record("b", 2) + "\x80" + "abc"},
      {"huge length", kHeader + Record("a", INT32_MAX) + "\x80" + "abc"},
      {"name cut", kHeader + Record("abcdef", 0).substr(0, 5)},
      {"length cut", kHeader + Record("a", 0).substr(0, 5)},
      {"time cut", kHeader + Record("a", 0).substr(0, 10)},
      {"flags only", kHeader + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = PakFormatBytes(pak_fixture::Scrambled(c.plain));
    std::vector<pak::DirectoryEntry> entries;
    std::string error;
    EXPECT_FALSE(pak::ParseDirectory(file.data(), file.size(), &entries, &error)) << c.what;
    // Every refusal must give a reason and leave the output empty, so no partly parsed entries
    // reach a caller.
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
  }
  // The good directory behind a valid header parses, so the refusals above come from the damage
  // alone.
  const std::vector<uint8_t> file = PakFormatBytes(pak_fixture::Scrambled(kHeader + good));
  std::vector<pak::DirectoryEntry> entries;
  std::string error;
  EXPECT_TRUE(pak::ParseDirectory(file.data(), file.size(), &entries, &error)) << error;
}

}  // namespace

// vorna::io::FileBuf and BasicFileBuf: states, putting back, positions, buffers.
#include "vorna/FileBuf.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <ostream>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

namespace om = vorna::open_mode;
using testing_support::TempDir;
using traits = std::char_traits<char>;

// Drains the buffer through istreambuf_iterator, which stops at the first eof, so a refused or
// unopened buffer yields an empty string.
std::string read_all(std::streambuf& b) {
  return std::string(std::istreambuf_iterator<char>(&b), std::istreambuf_iterator<char>());
}

TEST(FileBuf, MissingFileGivesNullAWarningAndAnIdleBuffer) {
  testing_support::LogCapture log;
  TempDir dir;
  vorna::io::FileBuf buf;
  // A failed open answers nullptr instead of the buffer, and a failure to open for reading is
  // logged as a warning.
  EXPECT_EQ(buf.open(dir.file("missing.dat").c_str(), om::in | om::binary), nullptr);
  EXPECT_FALSE(buf.is_open());
  EXPECT_NE(log.text().find("[vorna.io] warning: '"), std::string::npos);
  EXPECT_EQ(buf.sgetc(), traits::eof());
  // -1 from in_avail means no characters will come at all, not merely that none are buffered yet.
  EXPECT_EQ(buf.in_avail(), -1);
  ASSERT_NE(buf.error_info(), nullptr);
  EXPECT_EQ(vorna::format_error(*buf.error_info()), "No such file or directory");
  EXPECT_STREQ(buf.name(), "");
}

TEST(FileBuf, WritesAndReadsBackLargerThanItsBuffer) {
  TempDir dir;
  const std::string path = dir.file("big.bin");
  std::string data;
  // 20000 bytes of a..z repeated, more than one buffer's worth, so both writing and reading must
  // flush or refill several times.
  for (int i = 0; i < 20000; ++i) data += char('a' + i % 26);
  {
    vorna::io::FileBuf out;
    ASSERT_NE(out.open(path.c_str(), om::out | om::trunc | om::binary), nullptr);
    std::ostream s(&out);
    s.write(data.data(), std::streamsize(data.size()));
    EXPECT_EQ(s.tellp(), std::streampos(20000));
  }  // the destructor writes out and closes
  vorna::io::FileBuf in;
  ASSERT_NE(in.open(path.c_str(), om::in | om::binary), nullptr);
  EXPECT_EQ(in.in_avail() > 0, true);
  EXPECT_EQ(read_all(in), data);
}

TEST(FileBuf, TextModeReadsTranslatedText) {
  TempDir dir;
  vorna::io::FileBuf in;
  // CRLF pairs become LF and the Ctrl-Z byte ends the text, so the trailing " junk" is never read.
  ASSERT_NE(in.open(dir.write("t.ini", "[!]\r\n+*\r\n\x1a junk").c_str(), om::in), nullptr);
  EXPECT_EQ(read_all(in), "[!]\n+*\n");
}

TEST(FileBuf, NoBufferingStillKeepsCrLfTogether) {
  TempDir dir;
  vorna::io::FileBuf in;
  // With no buffer each read is tiny, yet a CR must still be held until the next byte shows
  // whether it pairs with an LF.
  in.pubsetbuf(nullptr, 0);
  ASSERT_NE(in.open(dir.write("t", "a\r\nb\r\n").c_str(), om::in), nullptr);
  EXPECT_EQ(read_all(in), "a\nb\n");
}

TEST(FileBuf, EightPutBacksFitAtTheStartOfTheGetAreaTheNinthFails) {
  TempDir dir;
  vorna::io::FileBuf in;
  ASSERT_NE(in.open(dir.write("p", "xyz").c_str(), om::in | om::binary), nullptr);
  // sgetc fills the get area without moving past 'x', so there is no earlier character to back
  // over.
  ASSERT_EQ(in.sgetc(), 'x');  // the get area starts here
  for (char c = '1'; c <= '8'; ++c) EXPECT_EQ(in.sputbackc(c), c);
  // Put-back space holds eight characters; a ninth has nowhere to go and gives eof.
  EXPECT_EQ(in.sputbackc('9'), traits::eof());
  // in_avail counts only the eight put-back characters, which are now being read from; "xyz" waits
  // in the saved area.
  EXPECT_EQ(in.in_avail(), 8);
  EXPECT_EQ(read_all(in), "87654321xyz") << "put-back characters first, then the saved area";
}

TEST(FileBuf, PutBackInsideTheGetAreaStoresADifferentCharacter) {
  TempDir dir;
  vorna::io::FileBuf in;
  ASSERT_NE(in.open(dir.write("p", "abc").c_str(), om::in | om::binary), nullptr);
  EXPECT_EQ(in.sbumpc(), 'a');
  EXPECT_EQ(in.sbumpc(), 'b');
  // sungetc steps back over 'b', so the next put-back lands on 'a'.
  EXPECT_EQ(in.sungetc(), 'b');
  // 'Q' differs from the 'a' already there and is stored over it rather than refused.
  EXPECT_EQ(in.sputbackc('Q'), 'Q');
  EXPECT_EQ(read_all(in), "Qbc");
}

TEST(FileBuf, PositionsInBinaryMode) {
  TempDir dir;
  vorna::io::FileBuf in;
  ASSERT_NE(in.open(dir.write("p", "0123456789").c_str(), om::in | om::binary), nullptr);
  std::istream s(&in);
  EXPECT_EQ(s.get(), '0');
  // The file was read ahead in one fill, so the position comes from the read pointer, not from the
  // file.
  EXPECT_EQ(s.tellg(), std::streampos(1)) << "the file is ahead; the read position counts";
  // From 1, four on gives 5, still within the loaded bytes.
  s.seekg(4, std::ios::cur);  // inside the get area
  EXPECT_EQ(s.get(), '5');
  // 10 - 2 = 8.
  s.seekg(-2, std::ios::end);
  EXPECT_EQ(s.get(), '8');
  s.seekg(std::streampos(3));
  EXPECT_EQ(s.get(), '3');
  // A negative target fails, which sets failbit on the stream.
  s.seekg(-1, std::ios::beg);
  EXPECT_TRUE(s.fail());
}

TEST(FileBuf, TextModeAllowsOnlyZeroOffsetsAndCountsUnreadCrLf) {
  TempDir dir;
  vorna::io::FileBuf in;
  ASSERT_NE(in.open(dir.write("p", "a\r\nb\r\nc").c_str(), om::in), nullptr);
  EXPECT_EQ(in.sbumpc(), 'a');
  // Unread "\nb\nc" stands for "\r\nb\r\nc" (6 file bytes) of the 7; the position is 1.
  EXPECT_EQ(in.pubseekoff(0, std::ios::cur), std::streampos(1));
  // In text mode any nonzero offset is refused with -1.
  EXPECT_EQ(in.pubseekoff(1, std::ios::cur), std::streampos(-1));
  // The end and the beginning are plain file offsets: 7 bytes and 0.
  EXPECT_EQ(in.pubseekoff(0, std::ios::end), std::streampos(7));
  EXPECT_EQ(in.pubseekoff(0, std::ios::beg), std::streampos(0));
  // Seeking to 0 dropped the get area, so the whole text is read again.
  EXPECT_EQ(read_all(in), "a\nb\nc");
}

TEST(FileBuf, ReadingAndWritingNeedASeekBetween) {
  TempDir dir;
  vorna::io::FileBuf buf;
  ASSERT_NE(buf.open(dir.write("rw", "abcd").c_str(), om::in | om::out | om::binary), nullptr);
  EXPECT_EQ(buf.sbumpc(), 'a');
  // A buffer that is reading refuses sputc until a seek changes direction.
  EXPECT_EQ(buf.sputc('X'), traits::eof()) << "still reading";
  // An offset of 0 from cur only reports the position; it does not leave reading.
  buf.pubseekoff(0, std::ios::cur);  // reports only; still reading
  EXPECT_EQ(buf.pubseekpos(1), std::streampos(1));
  // After the seek, 'X' goes to position 1, over 'b'.
  EXPECT_EQ(buf.sputc('X'), 'X');
  EXPECT_EQ(buf.sgetc(), traits::eof()) << "now writing";
  // Seeking again writes out the 'X' and lets reading start.
  EXPECT_EQ(buf.pubseekpos(0), std::streampos(0));
  EXPECT_EQ(read_all(buf), "aXcd");
}

TEST(FileBuf, ReadOnlyFileRefusesWritesAndWriteOnlyRefusesReads) {
  TempDir dir;
  vorna::io::FileBuf in, out;
  ASSERT_NE(in.open(dir.write("r", "r").c_str(), om::in), nullptr);
  // Opened only for in, the buffer refuses to put.
  EXPECT_EQ(in.sputc('x'), traits::eof());
  ASSERT_NE(out.open(dir.file("w").c_str(), om::out), nullptr);
  EXPECT_EQ(out.sgetc(), traits::eof());
  EXPECT_EQ(out.sputc('w'), 'w');
  EXPECT_EQ(out.close(), &out);
  // close wrote out the buffered 'w' before closing.
  EXPECT_EQ(TempDir::read(dir.file("w")), "w");
  EXPECT_EQ(out.close(), nullptr) << "closing a closed buffer fails";
}

TEST(FileBuf, HandedInBufferAndAttachedFile) {
  TempDir dir;
  vorna::File file;
  ASSERT_TRUE(file.open(dir.write("b", "hello").c_str(), om::in | om::binary));
  vorna::io::BasicFileBuf buf;
  char storage[2];
  // A two-byte buffer handed in before attach forces "hello" through several refills.
  buf.pubsetbuf(storage, 2);
  // attach takes an already open File; the name given here is what name() then reports.
  buf.attach(&file, "users.id");
  EXPECT_STREQ(buf.name(), "users.id");
  EXPECT_TRUE(buf.is_open());
  EXPECT_EQ(read_all(buf), "hello");
  EXPECT_EQ(buf.close(), &buf);
  EXPECT_FALSE(file.is_open()) << "close closes the attached file";
}

}  // namespace

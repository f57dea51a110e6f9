// vorna::File: open modes, text-mode reading, seeking, writing and the free helpers.
#include "vorna/File.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform/HeldFile.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

namespace om = vorna::open_mode;
using testing_support::TempDir;

// One row of the open-mode table: whether the file exists first, whether open succeeds, and what
// the file holds once closed.
struct ModeCase {
  const char* label;
  int mode;
  bool exists_before;
  bool opens;
  const char* content_after;  // null: no file afterwards
};

// Makes gtest print a row by its label instead of its raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

class FileOpenMode : public testing::TestWithParam<ModeCase> {};

TEST_P(FileOpenMode, FollowsTheModeTable) {
  const ModeCase& c = GetParam();
  TempDir dir;
  const std::string path = c.exists_before ? dir.write("f.txt", "old") : dir.file("f.txt");
  vorna::File f;
  EXPECT_EQ(f.open(path.c_str(), c.mode), c.opens);
  // A failed open leaves mode() at 0; a successful one keeps exactly the flags asked for.
  EXPECT_EQ(f.mode(), c.opens ? c.mode : 0);
  f.close();
  if (c.content_after)
    EXPECT_EQ(TempDir::read(path), c.content_after);
  else
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Unlike fopen's "w", out alone keeps the old content and only trunc empties it. app needs out,
// and in with trunc or a zero mode is refused without touching the file.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOpenMode,
    testing::Values(ModeCase{"in_existing", om::in, true, true, "old"},
                    ModeCase{"in_missing", om::in, false, false, nullptr},
                    ModeCase{"in_binary_ate", om::in | om::binary | om::ate, true, true, "old"},
                    ModeCase{"out_keeps", om::out, true, true, "old"},
                    ModeCase{"out_creates", om::out, false, true, ""},
                    ModeCase{"out_app", om::out | om::app, true, true, "old"},
                    ModeCase{"in_out_keeps", om::in | om::out, true, true, "old"},
                    ModeCase{"in_out_creates", om::in | om::out, false, true, ""},
                    ModeCase{"out_trunc_empties", om::out | om::trunc, true, true, ""},
                    ModeCase{"in_out_trunc_empties", om::in | om::out | om::trunc, true, true, ""},
                    ModeCase{"in_trunc_refused", om::in | om::trunc, true, false, "old"},
                    ModeCase{"app_alone_refused", om::app, false, false, nullptr},
                    ModeCase{"zero_refused", 0, true, false, "old"}),
    [](const testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.label); });

TEST(File, InOutTruncKeepsTheFileIdentity) {
  TempDir dir;
  const std::string path = dir.write("f", "12345");
  // Counted before the link is made, so the check below proves the link still shares the file
  // afterwards.
  const auto before = std::filesystem::hard_link_count(path);
  std::filesystem::create_hard_link(path, dir.file("link"));
  vorna::File f;
  // in|out|trunc must empty the existing file in place; a newly created file would leave the link
  // holding "12345".
  ASSERT_TRUE(f.open(path.c_str(), om::in | om::out | om::trunc));
  EXPECT_EQ(f.write("ab", 2), 2);
  f.close();
  EXPECT_EQ(TempDir::read(dir.file("link")), "ab") << "the same file was emptied and written";
  EXPECT_EQ(std::filesystem::hard_link_count(path), before + 1);
}

TEST(File, OpenFailuresAreLoggedAsWarningForReadingElseAsError) {
  testing_support::LogCapture log;
  TempDir dir;
  vorna::File f;
  const std::string missing = dir.file("none/x.dat");
  EXPECT_FALSE(f.open(missing.c_str(), om::in));
  // error_info keeps the errno of the failed open.
  EXPECT_EQ(f.error_info()->code, ENOENT);
  EXPECT_FALSE(f.open(missing.c_str(), om::out));
  const std::string ok = dir.write("y.dat", "");
  ASSERT_TRUE(f.open(ok.c_str(), om::in));
  // A second open on an open File fails without writing to the log, as the expected text below
  // shows.
  EXPECT_FALSE(f.open(ok.c_str(), om::in)) << "already open";
  // Failures to open for reading are warnings and failures to open for writing are errors, and a
  // success logs its own line.
  EXPECT_EQ(log.text(), "[vorna.io] warning: '" + missing +
                            "' open failed: No such file or directory\n" + "[vorna.io] error: '" +
                            missing + "' open failed: No such file or directory\n" +
                            "[vorna.io] '" + ok + "' file opened.\n");
}

TEST(File, AWriterHeldByAnotherProcessDoesNotOpen) {
  TempDir dir;
  const std::string path = dir.write("save.game", "v1");
  testing_support::HeldByOtherProcess other(path);
  ASSERT_TRUE(other.held());
  vorna::File writer, reader;
  // The refusal comes before any truncation, so the held file keeps "v1".
  EXPECT_FALSE(writer.open(path.c_str(), om::out | om::trunc));
  EXPECT_EQ(TempDir::read(path), "v1") << "nothing was emptied";
  EXPECT_TRUE(reader.open(path.c_str(), om::in)) << "reading is shared";
}

struct TextCase {
  const char* label;
  std::string bytes;
  int chunk;         // bytes asked for per read
  std::string text;  // everything read in text mode
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class FileTextMode : public testing::TestWithParam<TextCase> {};

TEST_P(FileTextMode, TranslatesLineEndsAndStopsAtCtrlZ) {
  const TextCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.write("t.txt", c.bytes);
  vorna::File f;
  ASSERT_TRUE(f.open(path.c_str(), om::in));
  std::string got;
  char buf[64];
  // Reads until read returns 0 or less, appending each chunk's translated bytes.
  for (int n; (n = f.read(buf, c.chunk)) > 0;) got.append(buf, size_t(n));
  EXPECT_EQ(got, c.text);
  EXPECT_EQ(f.read(buf, c.chunk), 0) << "every later read stops at the same place";

  vorna::File binary;
  ASSERT_TRUE(binary.open(path.c_str(), om::in | om::binary));
  std::string raw;
  for (int n; (n = binary.read(buf, c.chunk)) > 0;) raw.append(buf, size_t(n));
  EXPECT_EQ(raw, c.bytes) << "binary mode gives every byte";
}

// Only a CR right before an LF is dropped: a lone CR stays, and in "\r\r\n" the first CR survives.
// Ctrl-Z ends the text even when chunk boundaries split the CRLF before it.
INSTANTIATE_TEST_SUITE_P(
    Table, FileTextMode,
    testing::Values(TextCase{"crlf_split_across_chunks", "A\r\nB\r\n", 5, "A\nB\n"},
                    TextCase{"lone_cr_stays", "A\rB\r", 64, "A\rB\r"},
                    TextCase{"cr_cr_lf", "\r\r\n", 64, "\r\n"},
                    TextCase{"ctrl_z_ends_the_text",
                             "AB\x1a"
                             "CD",
                             64, "AB"},
                    TextCase{"ctrl_z_after_crlf", "A\r\n\x1a\r\n", 2, "A\n"},
                    TextCase{"one_byte_reads_keep_crlf", "A\r\nB", 1, "A\nB"},
                    TextCase{"empty", "", 8, ""}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.label); });

TEST(File, ChunkEndingInCrLooksAheadOneByte) {
  TempDir dir;
  // Six bytes, so a five-byte read ends on the CR of the second pair.
  const std::string path = dir.write("t", std::string("A\r\nB\r") + "\n");
  vorna::File f;
  ASSERT_TRUE(f.open(path.c_str(), om::in));
  char buf[8];
  // "A\r\nB\r" gives "A\nB", and the trailing CR is held back because only the next byte can say
  // whether it ends a line.
  ASSERT_EQ(f.read(buf, 5), 3);
  EXPECT_EQ(std::string(buf, 3), "A\nB");
  // The look-ahead found an LF, so the held CR and that LF come out as a single '\n'.
  ASSERT_EQ(f.read(buf, 5), 1);
  EXPECT_EQ(buf[0], '\n');
}

TEST(File, TextLengthCountsEachLfAsCrLf) {
  TempDir dir;
  // The empty file only gives the two Files their modes; text_length measures the bytes passed to
  // it.
  const std::string path = dir.write("t", "");
  const char bytes[] = "a\nb";
  vorna::File text, binary;
  ASSERT_TRUE(text.open(path.c_str(), om::in));
  ASSERT_TRUE(binary.open(path.c_str(), om::in | om::binary));
  // In text mode each LF counts two bytes, as a CRLF on disk would: 2 + 2 = 4.
  EXPECT_EQ(text.text_length(bytes, bytes + 3), 4);
  EXPECT_EQ(binary.text_length(bytes, bytes + 3), 3);
}

TEST(File, SeekLimits) {
  TempDir dir;
  vorna::File f;
  ASSERT_TRUE(f.open(dir.write("five", "12345").c_str(), om::in | om::binary));
  // Origins 0, 1 and 2 act as begin, current and end, and 3 is refused. Rows run in order, so each
  // current-origin row starts where the row before left the position.
  struct Case {
    int offset, origin, result;
  } cases[] = {{-1, 0, -1}, {0, 0, 0}, {7, 0, 7},  {-10, 2, -1}, {-2, 2, 3},
               {-5, 2, 0},  {1, 2, 6}, {-1, 1, 5}, {-9, 1, -1},  {0, 3, -1}};
  // For example {1, 2, 6} lands one past the end at 6, then {-1, 1, 5} steps back to 5. A target
  // below 0 gives -1.
  for (const Case& c : cases) {
    EXPECT_EQ(f.seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
  }
  // Seeking past the end to 7 or 6 did not grow the file.
  EXPECT_EQ(f.size(), 5);
}

TEST(File, AppendWritesAtTheEndAndWritingNeverTranslates) {
  TempDir dir;
  const std::string path = dir.write("a.log", "x\n");
  vorna::File f;
  ASSERT_TRUE(f.open(path.c_str(), om::out | om::app));
  // In append mode the reported position moves, but the write below still lands at the end.
  EXPECT_EQ(f.seek(0, 0), 0);
  // "y\n" is written as it is: no CR is added before the LF even though the file is in text mode.
  EXPECT_EQ(f.write("y\n", 2), 2);
  EXPECT_TRUE(f.flush());
  EXPECT_TRUE(f.close());
  // Closing twice fails the second time, and flush on a closed File fails too.
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(f.flush());
  EXPECT_EQ(TempDir::read(path), "x\ny\n");

  vorna::File ate;
  ASSERT_TRUE(ate.open(path.c_str(), om::in | om::out | om::ate));
  // ate opens with the position at the end: 4 bytes.
  EXPECT_EQ(ate.seek(0, 1), 4);
}

TEST(File, AttachedHandleIsNotClosed) {
  TempDir dir;
  const std::string path = dir.write("h", "abc");
  platform::FileHandle h = platform::open_file(path, platform::kAccessRead, platform::Sharing::all,
                                               platform::Creation::open_existing);
  {
    vorna::File f;
    // An invalid handle is refused outright.
    EXPECT_FALSE(f.attach(platform::kInvalidFile, om::in));
    ASSERT_TRUE(f.attach(h, om::in | om::binary));
    EXPECT_FALSE(f.attach(h, om::in)) << "already open";
    char buf[4];
    // Only 3 bytes exist, so a 4-byte read returns 3.
    EXPECT_EQ(f.read(buf, 4), 3);
  }
  // The File ended with its scope, yet the handle still seeks, so attach did not take ownership;
  // the test closes it itself.
  EXPECT_EQ(platform::seek_file(h, 0, platform::SeekOrigin::begin), 0) << "still open";
  platform::close_file(h);
}

TEST(File, FreeHelpers) {
  TempDir dir;
  const std::string from = dir.write("a.txt", "A");
  const std::string to = dir.file("deep/er/b.txt");
  // deep/er does not exist yet; move_file makes it.
  EXPECT_TRUE(vorna::move_file(from.c_str(), to.c_str())) << "creates the target's folders";
  EXPECT_EQ(TempDir::read(to), "A");
  const std::string other = dir.write("c.txt", "C");
  EXPECT_FALSE(vorna::move_file(other.c_str(), to.c_str())) << "never replaces";
  EXPECT_TRUE(vorna::file_exists(to.c_str()));
  // file_exists answers true for a folder as well as for a file.
  EXPECT_TRUE(vorna::file_exists(dir.file("deep").c_str())) << "a folder counts";
  EXPECT_TRUE(vorna::delete_file(to.c_str()));
  EXPECT_FALSE(vorna::file_exists(to.c_str()));
  // Deleting a missing file fails.
  EXPECT_FALSE(vorna::delete_file(to.c_str()));
}

}  // namespace

// Binary object input streams over files that may lie in the packed archive.
#include "vorna/xml/PakIFStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "lark/data/PakInterface.h"
#include "lark/data/pak_fixture.h"
#include "support/platform/TempDir.h"
#include "vorna/Ptr.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace {

using stream_test::Bytes;
using stream_test::failure_of;
using stream_test::Leaf;
using StreamNode = stream_test::Node;
using testing_support::TempDir;
using vorna::Ptr;
using vorna::io::Failure;
using vorna::io::IFStream;
using vorna::io::IStream;
using vorna::io::OFStream;
using vorna::io::Stream;
using vorna::tindra::PakIFStream;
using vorna::tindra::PakIFStreamBuf;

// Used as the third argument of OFStream when TreeBytes writes, and as the exception set when the
// tests read, so a read that fails under it throws Failure instead of only setting state bits.
constexpr int kMask = Stream::kSavedDataMask;
const char kSave[] = "data/save.dat";

// A fresh current folder with the file on the disk and/or in a published archive (as
// "data\save.dat" when the name is kSave).
struct Scene {
  // Checks that no reader is published, so a reader left by an earlier case cannot answer for this
  // one. Without publish it returns before any archive exists, leaving only the disk file. A
  // published archive always holds data\other.dat, a header then the int 99, so it exists even
  // when the saved file is absent; the close-and-open test reads it.
  explicit Scene(std::optional<std::string> disk = std::nullopt,
                 std::optional<std::string> packed = std::nullopt, bool publish = true) {
    EXPECT_EQ(FindPakInterface(), nullptr);
    if (disk) dir.write(kSave, *disk);
    if (!publish) return;
    pak_fixture::Files files{{"data\\other.dat", Bytes().header().i32(99).str()}};
    if (packed) files.push_back({"data\\save.dat", *packed});
    reader = std::make_unique<PakInterface>();
    EXPECT_TRUE(reader->AddArchive(pak_fixture::WriteArchive(dir, "main.pak", files)));
  }
  // Declaration order matters: dir exists before here moves into it, and reader, declared last, is
  // destroyed first, before the folder is restored and the directory removed.
  TempDir dir;
  pak_fixture::ScopedCurrentFolder here{dir.path()};
  std::unique_ptr<PakInterface> reader;
};

// A saved file: a tree whose nodes share one leaf, then an int and a text.
std::string TreeBytes(int value) {
  // One leaf referenced by both root and child, so the file records a single object reached twice;
  // ExpectTree checks that it comes back as one object.
  Ptr<Leaf> shared(new Leaf(value, "shared"));
  Ptr<StreamNode> child(new StreamNode), root(new StreamNode);
  child->name = "child";
  child->leaf = shared;
  root->value = value;
  root->children = {child};
  root->leaf = shared;
  root->tags = {{"kind", 7}};
  TempDir dir;
  const std::string path = dir.file("tree.dat");
  {
    OFStream out(path.c_str(), 18, kMask);
    out << root << value * 10 << std::string("end");
  }
  // The inner scope has already destroyed out, so the whole stream is in the file when it is read
  // back; the returned bytes can then be put on the disk or in an archive.
  return TempDir::read(path);
}

// Reads what TreeBytes wrote; the stream reaches its end cleanly.
void ExpectTree(IStream& in, int value) {
  Ptr<StreamNode> root;
  int number = 0;
  std::string text;
  in >> root >> number >> text;
  ASSERT_NE(root.get(), nullptr);
  EXPECT_EQ(root->value, value);
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->children[0]->name, "child");
  EXPECT_EQ(root->children[0]->leaf.get(), root->leaf.get()) << "the shared leaf is one object";
  EXPECT_EQ(root->leaf->value, value);
  EXPECT_EQ(root->tags.at("kind"), 7);
  EXPECT_EQ(number, value * 10);
  EXPECT_EQ(text, "end");
  // State 0 with nothing remaining shows the three reads consumed the file exactly, with no bytes
  // left over.
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.remaining(), 0);
}

TEST(PakIFStream, ReadsWhatAFileStreamWroteFromTheDiskOrTheArchive) {
  const std::string disk = TreeBytes(1), packed = TreeBytes(2);
  struct Case {
    const char* what;
    std::optional<std::string> disk, packed;
    bool publish;
    int expected;
  } cases[] = {
      {"disk, no reader", disk, std::nullopt, false, 1},
      {"disk, the archive lacks it", disk, std::nullopt, true, 1},
      {"archive only", std::nullopt, packed, true, 2},
      {"both: the archive wins", disk, packed, true, 2},
  };
  // The last case puts different trees on the disk and in the archive; reading 2 shows the archive
  // entry is taken over the disk file of the same name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene(c.disk, c.packed, c.publish);
    PakIFStream in(kSave);
    ASSERT_TRUE(in.is_open());
    in.set_exceptions(kMask);
    // The same header length and flags for every case show that a stream read from the archive
    // sees the bytes exactly as a disk stream does.
    EXPECT_EQ(in.header_length(), 21);
    EXPECT_EQ(in.flags(), Stream::sized);
    ExpectTree(in, c.expected);
    int more = 0;
    // The tree, the int and the text use up the file, so one more int is a read past the end,
    // which throws under kMask.
    EXPECT_THROW(in >> more, Failure);
  }
}

// What a stream shows of a file: header, positions, seeks and reads, up to a read past the end.
std::string Trace(IStream& in) {
  // Every answer a stream gives goes into one string, so a single comparison checks two streams
  // against each other. It reads everything, re-reads the second byte, reads up to three bytes
  // from the start, then asks for one byte more than the file holds to record the failing state
  // and final position.
  std::string t =
      "header " + std::to_string(in.header_length()) + " flags " + std::to_string(in.flags());
  const long long start = in.tell();
  const long long size = in.remaining();
  t += " at " + std::to_string(start) + " left " + std::to_string(size);
  std::string all(size_t(size), '\0');
  const bool all_read = in.read_raw(all.data(), int(size));
  t += " all " + std::to_string(all_read) + ":" + all;
  // With fewer than two bytes there is no second byte to seek to, so this step is skipped.
  if (size > 1) {
    t += " seek " + std::to_string(in.seek(start + 1));
    char c = 0;
    const bool one_read = in.read_raw(&c, 1);
    t += " one " + std::to_string(one_read) + ":" + std::string(1, c);
    t += " at " + std::to_string(in.tell());
  }
  char some[3] = {};
  t += " back " + std::to_string(in.seek(start));
  const int got = in.read_some(some, 3);
  t += " some " + std::to_string(got) + ":" + std::string(some, size_t(got));
  t += " at " + std::to_string(in.tell()) + " state " + std::to_string(in.state());
  in.seek(start);
  std::string past(size_t(size + 1), '\0');
  const bool past_read = in.read_raw(past.data(), int(size + 1));
  t += " past " + std::to_string(past_read);
  t += " state " + std::to_string(in.state()) + " at " + std::to_string(in.tell());
  return t;
}

// Each byte string is traced through a plain IFStream first as the reference; PakIFStream must
// then give the same trace with no reader, with the file on disk beside a reader, and with the
// file only in the archive. The cases include a legacy stream without a header, a header cut short
// and an empty file.
TEST(PakIFStream, HeaderSeeksAndReadsMatchTheFileStream) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"current stream", Bytes().header(2).i32(7).text("abc").str()},
      {"without body lengths", Bytes().header(0).i32(7).str()},
      {"legacy stream", Bytes().i32(77).i32(5).str()},
      {"legacy stream shorter than an int", "\x01\x02"},
      {"header text cut short", "vorna::io"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    {
      Scene scene(c.bytes, std::nullopt, false);
      IFStream file(kSave, 1, 0);
      expected = Trace(file);
      PakIFStream without_reader(kSave);
      EXPECT_EQ(Trace(without_reader), expected) << "disk, no reader";
    }
    {
      Scene scene(c.bytes);
      PakIFStream disk(kSave);
      EXPECT_EQ(Trace(disk), expected) << "disk through the reader";
    }
    {
      Scene scene(std::nullopt, c.bytes);
      PakIFStream packed(kSave);
      EXPECT_EQ(Trace(packed), expected) << "archive";
    }
  }
}

// Opening a missing file sets no state bits; the first read answers false, leaves v at 5 and sets
// eof and fail. Closing a stream that never opened must also be harmless.
TEST(PakIFStream, AMissingFileIsNotOpenAndReadsNothing) {
  for (const bool publish : {false, true}) {
    SCOPED_TRACE(publish ? "with a reader" : "without a reader");
    Scene scene(std::nullopt, std::nullopt, publish);
    PakIFStream in(kSave);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(in.state(), 0) << "a missing file shows only through is_open";
    int v = 5;
    EXPECT_FALSE(in.read_int(v));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);

    PakIFStream guarded(kSave);
    guarded.set_exceptions(kMask);
    EXPECT_THROW(guarded >> v, Failure);
    guarded.close();
  }
}

// The cuts fall at the very start, inside the header, exactly after the 21 header bytes, inside
// the body and one byte before the end; each must throw a Failure whose message names the file.
// The lambda lets ASSERT_TRUE leave only the lambda, and an empty message means nothing was
// thrown.
TEST(PakIFStream, ATruncatedArchiveEntryFailsUnderTheSavedDataMask) {
  const std::string whole = TreeBytes(3);
  for (const size_t cut : {size_t(0), size_t(3), size_t(10), size_t(21), size_t(30),
                           whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Scene scene(std::nullopt, whole.substr(0, cut));
    const std::string message = failure_of([] {
      PakIFStream in(kSave);
      ASSERT_TRUE(in.is_open());
      in.set_exceptions(kMask);
      Ptr<StreamNode> root;
      int number = 0;
      std::string text;
      in >> root >> number >> text;
    });
    EXPECT_NE(message, "") << "no failure raised";
    EXPECT_NE(message.find(kSave), std::string::npos) << "the failure names the file: " << message;
  }
}

// After two closes a read finds nothing; open on another file starts with clean state, and
// reopening kSave reads the tree from its start.
TEST(PakIFStream, CloseIsHarmlessTwiceAndOpenStartsAgain) {
  Scene scene(std::nullopt, TreeBytes(4));
  PakIFStream in(kSave);
  ASSERT_TRUE(in.is_open());
  in.close();
  in.close();
  EXPECT_FALSE(in.is_open());
  int v = 0;
  EXPECT_FALSE(in.read_int(v)) << "a closed stream finds no data";

  in.open("data/other.dat");
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(in.state(), 0) << "open starts a clean stream";
  EXPECT_TRUE(in.read_int(v));
  EXPECT_EQ(v, 99);
  in.open(kSave);
  in.set_exceptions(kMask);
  ExpectTree(in, 4);
}

// The same six bytes are opened through the archive by name and from the disk by full path; both
// buffers must act alike. Reading 4 then asking for 8 gives 2 bytes, "ef". Seeking 2 before the
// end gives 4, then 1 back gives 3. The refused seek leaves the position at 1, so the next byte
// read is 'b'. With no get area, sgetc answers EOF and every read goes to the file. After close,
// reads give 0 and seeks -1.
TEST(PakIFStreamBuf, BlocksAndSeeksGoStraightToTheFile) {
  const auto at = [](std::streampos p) { return std::streamoff(p); };
  Scene scene("abcdef", "abcdef");
  PakIFStreamBuf packed, disk;
  ASSERT_TRUE(packed.open(kSave));
  ASSERT_TRUE(disk.open(scene.dir.file(kSave).c_str()));
  for (PakIFStreamBuf* buf : {&packed, &disk}) {
    SCOPED_TRACE(buf == &packed ? "archive" : "disk");
    char out[8] = {};
    EXPECT_EQ(buf->sgetn(out, 4), 4);
    EXPECT_EQ(buf->sgetn(out, 8), 2) << "a block cut short answers what it consumed";
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(at(buf->pubseekoff(-2, std::ios_base::end)), 4);
    EXPECT_EQ(at(buf->pubseekoff(-1, std::ios_base::cur)), 3);
    EXPECT_EQ(at(buf->pubseekpos(1)), 1);
    EXPECT_EQ(at(buf->pubseekoff(int64_t(1) << 32, std::ios_base::beg)), -1)
        << "an offset beyond 32 bits is refused, not cut";
    EXPECT_EQ(buf->sgetc(), EOF) << "no get area of its own";
    EXPECT_EQ(buf->sputc('x'), EOF);
    EXPECT_EQ(buf->sgetn(out, 1), 1);
    EXPECT_EQ(out[0], 'b');
    buf->close();
    buf->close();
    EXPECT_EQ(buf->sgetn(out, 1), 0);
    EXPECT_EQ(at(buf->pubseekpos(0)), -1);
  }
}

}  // namespace

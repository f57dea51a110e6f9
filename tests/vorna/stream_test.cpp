// Binary object streams: header, plain values, state and failures, object records and the
// factory registries.
#include "vorna/stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "stream_bytes.h"
#include "stream_classes.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/Allocator.h"
#include "vorna/File.h"
#include "vorna/Registry1.h"
#include "vorna/Registry2.h"
#include "vorna/stream_operators.h"

namespace {

using stream_test::Bytes;
using stream_test::failure_of;
using stream_test::Leaf;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::io::Failure;
using vorna::io::IFStream;
using vorna::io::IStream;
using vorna::io::OFStream;
using vorna::io::OStream;
using vorna::io::Stream;

// Under this mask the tests get failures as raised Failure exceptions.
constexpr int kMask = Stream::kSavedDataMask;
// This matches Leaf::kTypeName and is the factory name that Leaf records carry.
const std::string kLeaf = "class stream_test::Leaf";

// The body of a Leaf: its int and its text.
Bytes leaf_body(int value, const std::string& label = "") { return Bytes().i32(value).text(label); }

// ---------------------------------------------------------------------------------------------
// Header

TEST(StreamHeader, AnEmptyFileIsTheTwentyOneByteHeader) {
  TempDir dir;
  const std::string path = dir.file("empty.dat");
  {
    OFStream out(path.c_str(), 18, kMask);
    // The header length is 21: the 17-byte text "vorna::io::Stream" and a 4-byte flags word.
    EXPECT_EQ(out.header_length(), 21);
    out.close();
    EXPECT_EQ(out.state(), 0);
  }
  // A stream with nothing written is the header with flags 2.
  EXPECT_EQ(TempDir::read(path), Bytes().header(2).str());
  EXPECT_EQ(TempDir::read(path), stream_test::read_golden("empty.bin"));

  IFStream in(path.c_str(), 1, kMask);
  EXPECT_EQ(in.header_length(), 21);
  // The flags read back as Stream::sized, and a current stream uses Registry2.
  EXPECT_EQ(in.flags(), Stream::sized);
  EXPECT_NE(dynamic_cast<vorna::io::Registry2*>(&in.registry()), nullptr);
}

TEST(StreamHeader, HeaderFlagsAndLegacyDetection) {
  struct Case {
    const char* what;
    std::string bytes;
    bool legacy;
    int flags;
    int first_int;  // the first value read after the header, when one is there
  } cases[] = {
      {"current", Bytes().header(2).i32(77).str(), false, 2, 77},
      {"reserved bit dropped", Bytes().header(3).i32(77).str(), false, 2, 77},
      {"no lengths", Bytes().header(0).i32(77).str(), false, 0, 77},
      {"other first bytes", Bytes().i32(77).i32(5).str(), true, 0, 77},
      {"text differs after 4 bytes", Bytes().raw("vornX::io::Stream").i32(2).str(), true, 0,
       int(0x6E726F76)},
      {"short text", Bytes().raw("vorna::io").str(), true, 0, int(0x6E726F76)},
  };
  // When the text matches, flags keep only their known bit, so 3 reads as 2. When the leading
  // bytes differ or the text is short, the stream is legacy: header length 0, flags 0, Registry1,
  // and it goes back to its start. The first int read is then the stream's first four bytes in
  // little-endian order.
  for (const Case& c : cases) {
    MemoryIn m(c.bytes);
    m.stream.read_header();
    EXPECT_EQ(m.stream.header_length(), c.legacy ? 0 : 21) << c.what;
    EXPECT_EQ(m.stream.flags(), c.flags) << c.what;
    EXPECT_EQ(dynamic_cast<vorna::io::Registry1*>(&m.stream.registry()) != nullptr, c.legacy)
        << c.what;
    int v = 0;
    EXPECT_TRUE(m.stream.read_int(v)) << c.what;
    EXPECT_EQ(v, c.first_int) << c.what;
  }
}

TEST(StreamHeader, EmptyFileIsLegacyAndItsFirstReadFails) {
  TempDir dir;
  const std::string path = dir.write("empty", "");
  // An empty file opens without error under mask 0 and is taken as legacy.
  IFStream in(path.c_str(), 1, 0);
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.header_length(), 0);
  int v = 5;
  EXPECT_FALSE(in.read_int(v));
  EXPECT_EQ(v, 5) << "a failed read leaves the target alone";
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
}

TEST(StreamHeader, FourHeaderBytesAloneFailTheThirteenByteRead) {
  TempDir dir;
  const std::string path = dir.write("four", "vorn");
  // The four bytes match the start of the text, so the remaining 13 header bytes are read next.
  // That read fails, and the message names the file path.
  EXPECT_EQ(failure_of([&] { IFStream in(path.c_str(), 1, kMask); }), "i/o error ('" + path + "')");

  IFStream quiet(path.c_str(), 1, 0);
  // Without the mask the short file is read as legacy instead of failing.
  EXPECT_EQ(quiet.state(), 0) << "without the mask the file is read as a legacy stream";
  EXPECT_EQ(quiet.header_length(), 0);
}

// A buffer that answers no positions: a legacy stream cannot go back to its start.
class ForwardOnlyBuf : public std::stringbuf {
 public:
  explicit ForwardOnlyBuf(const std::string& s) : std::stringbuf(s, std::ios::in) {}

 protected:
  // Returning -1 is how a stream buffer reports that a position cannot be reached, so both seek
  // functions always fail here.
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return pos_type(off_type(-1));
  }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

TEST(StreamHeader, LegacyStreamThatCannotSeekBackFails) {
  // The two ints do not start the header text. Going back to the start is refused, so the legacy
  // open fails.
  ForwardOnlyBuf buffer(Bytes().i32(1).i32(2).str());
  IStream in(&buffer);
  in.set_exceptions(kMask);
  const std::string message = failure_of([&] { in.read_header(); });
  EXPECT_EQ(message.rfind("Failed to open legacy stream. ('", 0), 0u) << message;
}

// ---------------------------------------------------------------------------------------------
// Plain values, state and failures

TEST(StreamValues, PlainValuesAreTheirLittleEndianBytes) {
  MemoryOut out;
  out.stream << 1 << -2 << 3u << 1.5f << true << false << std::string("ab") << std::string()
             << vorna::math::Point2<int>(7, -8);
  // Values are written in little-endian order. 1.5f is the word 0x3FC00000, each bool is one byte,
  // an empty string is a lone count 0, and Point2 is its two ints.
  const std::string expected = Bytes()
                                   .i32(1)
                                   .i32(-2)
                                   .i32(3)
                                   .i32(0x3FC00000)
                                   .u8(1)
                                   .u8(0)
                                   .text("ab")
                                   .i32(0)
                                   .i32(7)
                                   .i32(-8)
                                   .str();
  EXPECT_EQ(out.bytes(), expected);

  MemoryIn in(expected, kMask);
  int a = 0, b = 0;
  unsigned c = 0;
  float d = 0;
  bool e = false, f = true;
  // h starts as "x", so reading an empty string is shown to clear it.
  std::string g, h = "x";
  vorna::math::Point2<int> p;
  in.stream >> a >> b >> c >> d >> e >> f >> g >> h >> p;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 3u);
  EXPECT_EQ(d, 1.5f);
  EXPECT_TRUE(e);
  EXPECT_FALSE(f);
  EXPECT_EQ(g, "ab");
  EXPECT_EQ(h, "");
  EXPECT_EQ(p, vorna::math::Point2<int>(7, -8));
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(StreamValues, StringCountsMinusOneAndZeroReadEmpty) {
  // Counts -1 and 0 both read as empty and take no bytes after the count, so c gets "ok".
  MemoryIn in(Bytes().i32(-1).i32(0).i32(2).raw("ok").str());
  std::string a = "keep", b = "keep", c;
  in.stream >> a >> b >> c;
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "");
  EXPECT_EQ(c, "ok") << "-1 consumes no bytes after it";
}

TEST(StreamValues, AnyNonZeroByteReadsAsTrue) {
  // The byte 2 is not 0 or 1, yet it reads as true.
  MemoryIn in(Bytes().u8(2).u8(0).str());
  bool a = false, b = true;
  in.stream >> a >> b;
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
}

TEST(StreamState, SkippedStillReadsWhileEofRefusesAndFails) {
  MemoryIn in(Bytes().i32(1).i32(2).str());
  // skipped does not stop reads, and a successful read leaves the state as it was.
  in.stream.add_state(Stream::skipped);
  int v = 0;
  EXPECT_TRUE(in.stream.read_int(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(in.stream.state(), Stream::skipped);

  // eof stops the next read, which adds fail and leaves v unchanged.
  in.stream.add_state(Stream::eof);
  EXPECT_TRUE(in.stream.ok()) << "eof alone is not a failure";
  EXPECT_FALSE(in.stream.read_int(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(in.stream.state(), Stream::skipped | Stream::eof | Stream::fail);
}

TEST(StreamState, ReadSomeFailsOnlyWhenNothingCame) {
  char bytes[8];
  MemoryIn some(Bytes().i32(1).str(), kMask);
  // Only 4 of the 8 bytes come, so read_some returns 4 and sets only eof. The mask does not raise
  // for that.
  EXPECT_EQ(some.stream.read_some(bytes, 8), 4);
  EXPECT_EQ(some.stream.state(), Stream::eof) << "a partial read does not raise under the mask";

  MemoryIn none("", kMask);
  // With no bytes at all, read_some fails and the mask raises.
  EXPECT_EQ(failure_of([&] { none.stream.read_some(bytes, 8); }).find("i/o error"), 0u);
}

TEST(StreamState, AStreamWithoutBufferIsBad) {
  // A stream with no buffer is bad from construction. Reads add fail, and tell and seek return -1.
  IStream in(nullptr);
  EXPECT_EQ(in.state(), Stream::bad);
  int v = 0;
  EXPECT_FALSE(in.read_int(v));
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
  EXPECT_EQ(in.tell(), -1);
  EXPECT_EQ(in.seek(0), -1);
}

TEST(StreamFailure, MessagesNameTheStreamOnlyWhenItHasAName) {
  TempDir dir;
  // The header is followed by one byte, so the four-byte int read falls short.
  const std::string path = dir.write("short.dat", Bytes().header().u8(1).str());
  IFStream file(path.c_str(), 1, kMask);
  int v = 0;
  EXPECT_EQ(failure_of([&] { file.read_int(v); }), "i/o error ('" + path + "')")
      << "a file stream names its file, as the archive stream does";

  const std::string missing = dir.file("missing.dat");
  // A missing file fails with the system error text followed by the path.
  EXPECT_EQ(failure_of([&] { IFStream in(missing.c_str(), 1, kMask); }),
            "No such file or directory ('" + missing + "')");

  MemoryIn memory("", kMask);
  const std::string message = failure_of([&] { memory.stream.read_int(v); });
  // The memory buffer has no name, so the message names it by its type, which starts with "std::".
  EXPECT_EQ(message.rfind("i/o error ('std::", 0), 0u)
      << "a buffer without a name is named by its type: " << message;
}

TEST(StreamFailure, EveryRaiseIsReportedOnTheExceptionChannel) {
  LogCapture log;
  MemoryIn in("", kMask);
  int v = 0;
  EXPECT_THROW(in.stream.read_int(v), Failure);
  const std::string text = log.text();
  // Each raise is also logged on the exception channel with the Failure class and the raising
  // function.
  EXPECT_NE(text.find("[exception] error: vorna::io::Failure"), std::string::npos) << text;
  EXPECT_NE(text.find("vorna::io::Stream::throw_failure_"), std::string::npos) << text;
}

TEST(StreamFailure, SettingAMaskThatMeetsTheStateRaisesAtOnce) {
  MemoryIn in("");
  int v = 0;
  // The read on empty data without a mask leaves eof and fail set.
  in.stream.read_int(v);
  // The new mask includes eof, which is already set, so set_exceptions raises at once.
  EXPECT_THROW(in.stream.set_exceptions(Stream::eof), Failure);
}

// A stream buffer whose reads throw.
class ThrowingBuf : public std::streambuf {
 protected:
  // Every attempt to fill the buffer throws instead of returning data.
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(StreamFailure, AnExceptionFromTheBufferLeavesBadAndFail) {
  ThrowingBuf buffer;
  IStream in(&buffer);
  int v = 0;
  // The buffer's own exception reaches the caller and is not turned into a Failure. The stream
  // records bad and fail.
  EXPECT_THROW(in.read_int(v), std::runtime_error);
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
}

TEST(StreamFiles, WriteThenReadAFileAndReopen) {
  TempDir dir;
  const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
  {
    OFStream out(a.c_str(), 18, kMask);
    out << 41 << std::string("first");
    // Opening b.dat closes a.dat first. The later read of a.dat depends on its bytes having
    // reached the file.
    out.open(b.c_str(), 18, kMask);
    out << 42;
  }
  IFStream in(a.c_str(), 1, kMask);
  int v = 0;
  std::string s;
  in >> v >> s;
  EXPECT_EQ(v, 41);
  EXPECT_EQ(s, "first");
  // Reading past the end of a.dat raises under the mask.
  EXPECT_THROW(in >> v, Failure);
  in.open(b.c_str(), 1, kMask);
  EXPECT_EQ(in.state(), 0) << "open starts a clean stream";
  in >> v;
  EXPECT_EQ(v, 42);
}

// Limits the size of files this process writes, so writes beyond it fail with EFBIG.
class FileSizeLimit {
 public:
  // The old limit and SIGXFSZ handler are saved. The signal is ignored so that a write past the
  // limit fails with EFBIG instead of ending the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The destructor puts back the saved limit and handler, so later tests write without the limit.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(StreamFiles, ABufferedWriteThatNeverReachesTheFileFailsTheClose) {
  TempDir dir;
  const std::string path = dir.file("full.dat");
  OFStream out(path.c_str(), 18, kMask);
  ASSERT_TRUE(out.is_open());
  // The 100 bytes and their count stay in the stream's buffer. They only reach the file at close,
  // which happens under the 50-byte limit.
  out << std::string(100, 'x');
  {
    FileSizeLimit limit(50);
    EXPECT_THROW(out.close(), Failure) << "the bytes stayed in the buffer until the close";
  }
  // The failed close leaves bad and fail set, and the file is closed anyway.
  EXPECT_EQ(out.state() & (Stream::bad | Stream::fail), Stream::bad | Stream::fail);
  EXPECT_FALSE(out.is_open());
}
// ---------------------------------------------------------------------------------------------
// Counts from damaged data

TEST(StreamCounts, CountsBeyondTheDataFailInsteadOfAllocating) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"string count beyond the data", Bytes().i32(0x7FFFFFF0).raw("abc").str()},
      {"negative string count", Bytes().i32(-7).str()},
      {"vector count beyond the data", Bytes().i32(1 << 30).i32(1).str()},
      {"negative vector count", Bytes().i32(-5).str()},
      {"count after -2 beyond the data", Bytes().i32(-2).i32(1 << 28).str()},
      {"map count beyond the data", Bytes().i32(1 << 29).str()},
      {"vector of ints needs 4 bytes each", Bytes().i32(3).i32(1).i32(2).raw("xyz").str()},
  };
  // Each case is given to a string, a vector of ints and a string-keyed map reader. A count larger
  // than the bytes left must end in a Failure, never in an allocation error or any other
  // exception.
  for (const Case& c : cases) {
    MemoryIn string_in(c.bytes, kMask);
    MemoryIn vector_in(c.bytes, kMask);
    MemoryIn map_in(c.bytes, kMask);
    std::string s;
    std::vector<int> v;
    std::map<std::string, int> m;
    // Each case is damaged for at least the reader named in it; none of them may throw
    // anything but a Failure.
    auto read_all = [&] {
      try {
        string_in.stream >> s;
      } catch (const Failure&) {
      }
      try {
        vector_in.stream >> v;
      } catch (const Failure&) {
      }
      try {
        map_in.stream >> m;
      } catch (const Failure&) {
      }
    };
    EXPECT_NO_THROW(read_all()) << c.what;
  }

  MemoryIn huge(Bytes().i32(0x7FFFFFF0).raw("abc").str(), kMask);
  std::string s;
  // 0x7FFFFFF0 appears in the message as 2147483632, and only 3 bytes follow it.
  EXPECT_EQ(failure_of([&] { huge.stream >> s; }).rfind("Invalid count (2147483632).", 0), 0u);

  MemoryIn negative(Bytes().i32(-5).str(), kMask);
  std::vector<int> v;
  EXPECT_EQ(failure_of([&] { negative.stream >> v; }).rfind("Invalid count (-5).", 0), 0u);

  // Three ints need 12 bytes, but only 11 follow the count (4 + 4 + 3).
  MemoryIn short_ints(Bytes().i32(3).i32(1).i32(2).raw("xyz").str(), kMask);
  EXPECT_EQ(failure_of([&] { short_ints.stream >> v; }).rfind("Invalid count (3).", 0), 0u)
      << "three ints need 12 bytes, 11 remain";
}

TEST(StreamCounts, WithoutAKnownEndAHugeStringFailsAtTheEndOfTheData) {
  // This buffer cannot report how much data is left, so the count is not checked first. The read
  // stops at the end of the data, leaves s empty and sets eof and fail.
  ForwardOnlyBuf buffer(Bytes().i32(0x7FFFFFF0).raw("abc").str());
  IStream in(&buffer);
  std::string s = "x";
  in >> s;
  EXPECT_EQ(s, "");
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
}

// ---------------------------------------------------------------------------------------------
// Object records

TEST(ObjectRecords, ASharedObjectIsOneFullRecordThenATwelveByteReference) {
  Leaf leaf(7, "seven");
  MemoryOut out;
  out.stream.write_object(&leaf, kLeaf.c_str());
  // The second write of the same object is only its 12-byte head with key 2.
  out.stream.write_object(&leaf, kLeaf.c_str());
  const Bytes body = leaf_body(7, "seven");
  const std::string expected =
      Bytes().head(2).new_factory(kLeaf).i32(int64_t(body.size())).append(body).head(2).str();
  EXPECT_EQ(out.bytes(), expected);

  MemoryIn in(expected, kMask);
  vorna::io::Object* first = in.stream.read_object();
  vorna::io::Object* second = in.stream.read_object();
  ASSERT_NE(first, nullptr);
  // Both reads return the same object. The test owns it and deletes it once.
  EXPECT_EQ(first, second);
  EXPECT_EQ(dynamic_cast<Leaf*>(first)->label, "seven");
  delete first;
}

TEST(ObjectRecords, FactoriesGetIdsInOrderOfFirstUse) {
  Leaf a(1), b(2);
  MemoryOut out;
  out.stream.write_object(&a, kLeaf.c_str());
  out.stream.write_object(&b, kLeaf.c_str());
  out.stream.write_object(nullptr, kLeaf.c_str());
  // The true argument writes a unshared record of a, which uses key 1. Before it come b under key
  // 3 with Leaf's factory id 1 and a null head 0.
  out.stream.write_object(&a, kLeaf.c_str(), true);
  const Bytes body_a = leaf_body(1), body_b = leaf_body(2);
  const std::string expected = Bytes()
                                   .head(2)
                                   .new_factory(kLeaf)
                                   .i32(8)
                                   .append(body_a)
                                   .head(3)
                                   .i32(1)
                                   .i32(8)
                                   .append(body_b)
                                   .head(0)
                                   .head(1)
                                   .i32(1)
                                   .i32(8)
                                   .append(body_a)
                                   .str();
  EXPECT_EQ(out.bytes(), expected);

  MemoryIn in(expected, kMask);
  std::vector<std::unique_ptr<vorna::io::Object>> read;
  for (int i = 0; i < 4; ++i) read.emplace_back(in.stream.read_object());
  EXPECT_EQ(dynamic_cast<Leaf*>(read[1].get())->value, 2);
  EXPECT_EQ(read[2], nullptr);
  ASSERT_NE(read[3], nullptr);
  // Key 1 is never entered, so the unshared record of a makes a new object rather than returning
  // read[0].
  EXPECT_NE(read[3], read[0]) << "key 1 is never entered: each unshared record is new";
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(ObjectRecords, OlderRecordHeadsAreAccepted) {
  const Bytes body = leaf_body(9);
  struct Case {
    const char* what;
    Bytes head;
  } cases[] = {
      {"no marker: the first word is the key", Bytes().i32(5)},
      {"marker 0xFFFFFF00 without reserved word", Bytes().i32(0xFFFFFF00u).i32(5)},
      {"marker 0xFFFFFF02 without reserved word", Bytes().i32(0xFFFFFF02u).i32(5)},
  };
  // Older heads carry no reserved word. Without a marker, the first word is itself the key.
  // Repeating the same head refers back to the object under key 5.
  for (const Case& c : cases) {
    Bytes bytes = c.head;
    bytes.new_factory(kLeaf).i32(int64_t(body.size())).append(body).append(c.head);
    MemoryIn in(bytes.str(), kMask);
    std::unique_ptr<vorna::io::Object> first(in.stream.read_object());
    vorna::io::Object* again = in.stream.read_object();
    ASSERT_NE(first, nullptr) << c.what;
    EXPECT_EQ(dynamic_cast<Leaf*>(first.get())->value, 9) << c.what;
    EXPECT_EQ(again, first.get()) << c.what << ": key 5 refers back";
  }
  // A lone 0 is a four-byte null record, so the 42 after it is read as the next int.
  MemoryIn null_key(Bytes().i32(0).i32(42).str(), kMask);
  EXPECT_EQ(null_key.stream.read_object(), nullptr);
  int next = 0;
  null_key.stream >> next;
  EXPECT_EQ(next, 42) << "a lone 0 is a null record of four bytes";
}

TEST(ObjectRecords, ACallerFactoryMakesTheObjectWhateverTheStoredName) {
  const Bytes body = leaf_body(3);
  const std::string bytes =
      Bytes().head(2).new_factory("class gone::Old").i32(8).append(body).str();
  MemoryIn in(bytes, kMask);
  // The factory passed by the caller makes a Leaf even though the stored name is "class
  // gone::Old".
  std::unique_ptr<vorna::io::Object> object(in.stream.read_object(&stream_test::leaf_factory));
  ASSERT_NE(dynamic_cast<Leaf*>(object.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Leaf*>(object.get())->value, 3);
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(ObjectRecords, BodyLengthMismatchesFailTheStream) {
  struct Case {
    int stored_length;
    const char* logged;
  } cases[] = {{10, "loaded less than must"}, {6, "loaded more than must"}};
  // The Leaf body is 8 bytes, so a stored length of 10 claims two bytes too many and 6 claims two
  // too few.
  for (const Case& c : cases) {
    LogCapture log;
    Bytes bytes = Bytes().head(2).new_factory(kLeaf).i32(c.stored_length).append(leaf_body(4));
    // The padding keeps bytes after the body, so a stored length of 10 does not run out of data.
    bytes.raw("pad");
    MemoryIn in(bytes.str());
    std::unique_ptr<vorna::io::Object> object(in.stream.read_object());
    // Without the mask the object is returned, the stream is left bad and fail, and the log names
    // the class and which way the length was off.
    EXPECT_NE(object, nullptr) << "without the mask the object is still handed over";
    EXPECT_EQ(in.stream.state(), Stream::bad | Stream::fail);
    EXPECT_NE(log.text().find(std::string("Object: ") + kLeaf + " - " + c.logged),
              std::string::npos)
        << log.text();

    MemoryIn raising(bytes.str(), kMask);
    EXPECT_THROW(raising.stream.read_object(), Failure) << c.logged;
  }
}

TEST(ObjectRecords, UnknownClassIsSkippedByItsLength) {
  LogCapture log;
  const std::string bytes = Bytes()
                                .head(2)
                                .new_factory("class stream_test::Gone")
                                .i32(5)
                                .raw("12345")
                                .head(2)
                                .i32(77)
                                .str();
  MemoryIn in(bytes);
  // The unknown class is skipped by its length of 5, which sets skipped and logs two warnings.
  EXPECT_EQ(in.stream.read_object(), nullptr);
  EXPECT_EQ(in.stream.state(), Stream::skipped);
  // A later head with the skipped key reads as null, and the 77 after it is read normally.
  EXPECT_EQ(in.stream.read_object(), nullptr) << "the skipped key reads as null";
  int after = 0;
  in.stream >> after;
  EXPECT_EQ(after, 77);
  const std::string text = log.text();
  EXPECT_NE(text.find("[vorna.io] warning: `class stream_test::Gone' factory not found."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[vorna.io] warning: Object skipped."), std::string::npos) << text;

  MemoryIn raising(bytes, kMask);
  // Under the mask the same skip raises a Failure whose message starts with "i/o error".
  EXPECT_EQ(failure_of([&] { raising.stream.read_object(); }).rfind("i/o error", 0), 0u);
}

TEST(ObjectRecords, LegacyStreamsUseTheOlderFactoryFormAndNoLengths) {
  Leaf a(1), b(2);
  std::stringbuf buffer(std::ios::out);
  OStream out(&buffer);
  vorna::io::Registry1 legacy;
  // Registry1 with flags 0 writes a new factory as its bare text and writes no body lengths. The
  // second record refers to the known factory as 0 and then id 1.
  out.set_registry(&legacy);
  out.set_flags(0);
  out.write_object(&a, kLeaf.c_str());
  out.write_object(&b, kLeaf.c_str());
  const std::string expected = Bytes()
                                   .head(2)
                                   .text(kLeaf)
                                   .append(leaf_body(1))
                                   .head(3)
                                   .i32(0)
                                   .i32(1)
                                   .append(leaf_body(2))
                                   .str();
  EXPECT_EQ(buffer.str(), expected);
  EXPECT_EQ(expected, stream_test::read_golden("legacy.bin"));

  MemoryIn in(expected, kMask);
  // These bytes have no header, so read_header takes them as legacy and reads them with Registry1.
  in.stream.read_header();
  std::unique_ptr<vorna::io::Object> first(in.stream.read_object());
  std::unique_ptr<vorna::io::Object> second(in.stream.read_object());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dynamic_cast<Leaf*>(second.get())->value, 2);

  // Legacy records have no body length, so an unknown class cannot be skipped.
  const std::string unknown = Bytes().head(2).text("class stream_test::Gone").i32(1).str();
  MemoryIn skip(unknown, kMask);
  skip.stream.read_header();
  const std::string message = failure_of([&] { skip.stream.read_object(); });
  EXPECT_EQ(message.rfind("Failed to skip object.", 0), 0u) << message;
}

TEST(ObjectRecords, DamagedFactoryReferencesFailWithTheirTexts) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {Bytes().head(2).i32(0).i32(4097).str(), "Invalid factory name length (4097)."},
      {Bytes().head(2).i32(0).i32(0).str(), "Invalid factory name length (0)."},
      {Bytes().head(2).i32(0).i32(-3).str(), "Invalid factory name length (-3)."},
      {Bytes().head(2).i32(1).str(),
       "Invalid factory id (1) while loading object. There are 0 factories loaded at this "
       "time."},
      {Bytes().head(2).i32(-4).str(),
       "Invalid factory id (-4) while loading object. There are 0 factories loaded at this "
       "time."},
      {Bytes().head(2).i32(0).i32(30).raw("short").str(), "i/o error"},
      {Bytes().head(2).new_factory("class stream_test::Gone").i32(-1).str(),
       "Data length is not available for skipping."},
      {Bytes().head(2).new_factory("class stream_test::Gone").i32(1000).raw("x").str(),
       "Invalid count (1000)."},
  };
  // In each case the factory reference is damaged: a name length of 4097, 0 or less; a factory id
  // that no loaded factory has; a name cut short; or an unknown class whose length is -1 or larger
  // than the data.
  for (const Case& c : cases) {
    MemoryIn in(c.bytes, kMask);
    // Deleting the result frees the object in case the read succeeds.
    const std::string message = failure_of([&] { delete in.stream.read_object(); });
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST(ObjectRecords, SharedRawBlocksAreWrittenOnceAndReadIntoAllocatorMemory) {
  const char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  MemoryOut out;
  out.stream.write_shared(block, 6, "char[6]");
  out.stream.write_shared(block, 6, "char[6]");
  // A raw block is written once in full and then as its head, and a null pointer writes head 0.
  out.stream.write_shared(nullptr, 6, "char[6]");
  const std::string expected =
      Bytes().head(2).new_factory("char[6]").i32(6).raw("abcdef").head(2).head(0).str();
  EXPECT_EQ(out.bytes(), expected);

  MemoryIn in(expected, kMask);
  void* first = in.stream.read_shared();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(first), 6), "abcdef");
  EXPECT_EQ(in.stream.read_shared(), first);
  EXPECT_EQ(in.stream.read_shared(), nullptr);
  EXPECT_EQ(in.stream.state(), 0);
  // The memory read_shared returns comes from Allocator and is freed through it.
  vorna::Allocator::free(first);
}

TEST(ObjectRecords, SkippingARecordHeadEntersNothing) {
  const std::string bytes =
      Bytes().head(2).new_factory(kLeaf).i32(8).append(leaf_body(3)).head(0).i32(99).str();
  vorna::io::Registry2 registry;
  MemoryIn in(bytes, kMask);
  in.stream.set_registry(&registry);
  // skip_object_header reads the head and the factory reference and stops before the body length.
  EXPECT_TRUE(registry.skip_object_header(in.stream));
  int length = 0;
  in.stream >> length;
  EXPECT_EQ(length, 8) << "the head and the factory reference are read, the body is not";
  // Seeking past the body brings the stream to the null head, for which the skip returns false.
  in.stream.seek(in.stream.tell() + length);
  EXPECT_FALSE(registry.skip_object_header(in.stream)) << "a null record";
  int next = 0;
  in.stream >> next;
  EXPECT_EQ(next, 99);

  MemoryIn again(bytes, kMask);
  again.stream.set_registry(&registry);
  std::unique_ptr<vorna::io::Object> object(again.stream.read_object());
  // The skip did not enter key 2 in the registry, so a fresh stream using that registry still
  // reads the object.
  EXPECT_NE(object, nullptr) << "key 2 was not entered by the skip";
  EXPECT_EQ(dynamic_cast<Leaf*>(object.get())->value, 3);
}

TEST(ObjectRecords, AnEmptyClassNameIsRefused) {
  Leaf leaf;
  MemoryOut out;
  // An empty class name is refused with vorna::Exception under the current registry and with a
  // Failure under Registry1.
  EXPECT_THROW(out.stream.write_object(&leaf, ""), vorna::Exception);

  std::stringbuf buffer(std::ios::out);
  OStream legacy(&buffer);
  vorna::io::Registry1 registry;
  legacy.set_registry(&registry);
  EXPECT_THROW(legacy.write_object(&leaf, ""), Failure);
}

// A stored class whose body reads a count of ints, to nest and to break bodies on purpose.
struct Deep : vorna::io::Object {
  static constexpr const char kTypeName[] = "class stream_test::Deep";
  // The body is only the child pointer, so each level's record sits inside the body of the one
  // above it.
  void save(OStream& out) const override { out << child; }
  void load(IStream& in) override { in >> child; }
  vorna::Ptr<Deep> child;
};
vorna::Factory<Deep> deep_factory;

TEST(ObjectRecords, NestingBeyondTheLimitFailsInsteadOfExhaustingTheStack) {
  // chain writes a line of depth objects, each the child of the one before.
  auto chain = [](int depth) {
    vorna::Ptr<Deep> root(new Deep);
    Deep* at = root.get();
    for (int i = 1; i < depth; ++i) {
      at->child.reset(new Deep);
      at = at->child.get();
    }
    MemoryOut out;
    out.stream << root;
    return out.bytes();
  };
  {
    // Exactly kMaxDepth levels read back.
    MemoryIn in(chain(IStream::kMaxDepth), kMask);
    vorna::Ptr<Deep> root;
    in.stream >> root;
    EXPECT_NE(root.get(), nullptr);
  }
  MemoryIn in(chain(IStream::kMaxDepth + 1), kMask);
  vorna::Ptr<Deep> root;
  const std::string message = failure_of([&] { in.stream >> root; });
  EXPECT_EQ(message.rfind("Objects nested too deeply.", 0), 0u) << message;
  // One level more fails with a Failure instead of recursing further, and root stays null.
  EXPECT_EQ(root.get(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Body lengths written back

// An object whose body is large enough to leave the stream's own holding while it is open.
struct Blob : vorna::io::Object {
  static constexpr const char kTypeName[] = "class stream_test::Blob";
  void save(OStream& out) const override { out << text << inner; }
  void load(IStream& in) override { in >> text >> inner; }
  std::string text;
  vorna::Ptr<Leaf> inner;
};
vorna::Factory<Blob> blob_factory;

TEST(BodyLengths, LongBodiesAreWrittenBackThroughTheBuffer) {
  vorna::Ptr<Blob> blob(new Blob);
  // The 200 KiB text makes the body too large for the stream to hold in full before it reaches the
  // file.
  blob->text.assign(200 * 1024, 'q');
  blob->inner.reset(new Leaf(5, "inner"));
  TempDir dir;
  const std::string path = dir.file("blob.dat");
  {
    OFStream out(path.c_str(), 18, kMask);
    out << blob << 1234;
  }
  const std::string bytes = TempDir::read(path);
  // Header, head, factory reference, then the body length.
  const size_t length_at = 21 + 12 + 4 + 4 + std::string(Blob::kTypeName).size();
  int32_t stored = 0;
  std::memcpy(&stored, bytes.data() + length_at, 4);
  // The text, then the inner pointer: a Leaf record (head 12, factory 31, length 4, body 13)
  // and its count block (head 12, factory 12, count 4, bytes 4).
  EXPECT_EQ(size_t(stored), 4 + blob->text.size() + 60 + 32);

  IFStream in(path.c_str(), 1, kMask);
  vorna::Ptr<Blob> back;
  int tail = 0;
  in >> back >> tail;
  ASSERT_NE(back.get(), nullptr);
  EXPECT_EQ(back->text.size(), blob->text.size());
  EXPECT_EQ(back->inner->label, "inner");
  // The int written after the blob reads back, so the body length written back matches the bytes
  // that follow it.
  EXPECT_EQ(tail, 1234);
}

// A buffer that tells its position but refuses to move it.
class NoSeekBackBuf : public std::stringbuf {
 public:
  NoSeekBackBuf() : std::stringbuf(std::ios::out) {}

 protected:
  // Only seekpos is refused, so the stream can still tell its position but cannot move back to it.
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

TEST(BodyLengths, ALengthThatCannotBeWrittenBackMarksTheStreamSkipped) {
  Blob blob;
  blob.text.assign(100 * 1024, 'q');
  NoSeekBackBuf buffer;
  OStream out(&buffer);
  out.write_object(&blob, Blob::kTypeName);
  EXPECT_EQ(out.state(), Stream::skipped);
  int32_t stored = 0;
  // With no header, the length follows head 12, factory id and name count 8, and the name.
  std::memcpy(&stored, buffer.str().data() + 12 + 8 + std::string(Blob::kTypeName).size(), 4);
  EXPECT_EQ(stored, -1) << "the placeholder stays";

  NoSeekBackBuf small_buffer;
  OStream small(&small_buffer);
  Leaf leaf(1);
  small.write_object(&leaf, kLeaf.c_str());
  // The Leaf's short body is finished before anything reaches the buffer, so no move back is
  // needed and the state stays clean.
  EXPECT_EQ(small.state(), 0) << "a short body is completed before it reaches the buffer";
}

}  // namespace

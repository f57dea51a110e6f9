// The HTTP transfer against a scripted peer on the loopback interface: response framings and
// their failures, connection failures, abort, URL splitting and demo record and replay.
#include "lark/HTTPTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "lark/HTTPResponseDecoder.h"
#include "platform/Clock.h"
#include "platform/Threads.h"
#include "support/platform/LoopbackServer.h"

namespace Lark {
namespace {

using testing_support::LoopbackServer;
using testing_support::ScriptedAnswer;

const std::string kRequest = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/x"; }

// Waits for the worker, at most about 10 s (a hang fails the test instead of stalling it).
void WaitBounded(HTTPTransfer& transfer) {
  for (int i = 0; i < 500 && transfer.IsBusy(); ++i) platform::sleep_ms(20);
  ASSERT_FALSE(transfer.IsBusy());
}

TEST(HTTPTransfer, ResponsesAreDecodedByTheirFraming) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool close_after;
    int result;
    std::string content;
  };
  const std::string big(HTTPTransfer::kMaxResponseBytes + 1, 'z');
  std::string endlessHeaders;
  while (endlessHeaders.size() <= HTTPResponseDecoder::kMaxHeaderBytes)
    endlessHeaders += "X-Filler: " + std::string(100, 'f') + "\r\n";
  const Case cases[] = {
      {"length, held open", {ok + "Content-Length: 5\r\n\r\nhello"}, false, 0, "hello"},
      {"length in pieces", {ok + "Content-Le", "ngth: 5\r\n\r\nhe", "llo"}, false, 0, "hello"},
      {"chunked 4, 3, 0",
       {ok + "Transfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n"},
       false,
       0,
       "abcdefg"},
      {"chunked across pieces",
       {ok + "Transfer-Encoding: chunked\r\n\r\n4\r", "\nab", "cd\r", "\n3\r\nefg\r\n0\r\n\r\n"},
       false,
       0,
       "abcdefg"},
      {"chunk extension",
       {ok + "Transfer-Encoding: chunked\r\n\r\n4;name=value\r\nabcd\r\n0\r\n\r\n"},
       false,
       0,
       "abcd"},
      {"gzip means chunks",
       {ok + "Transfer-Encoding: gzip\r\n\r\n2\r\nab\r\n0\r\n\r\n"},
       false,
       0,
       "ab"},
      {"identity is plain",
       {ok + "Transfer-Encoding: identity\r\n\r\n2\r\nab"},
       true,
       0,
       "2\r\nab"},
      {"lower-case headers",
       {ok + "transfer-encoding: chunked\r\ncontent-length: 99\r\n\r\n1\r\nq\r\n0\r\n\r\n"},
       false,
       0,
       "q"},
      {"until close", {ok + "Server: t\r\n\r\nall of ", "it"}, true, 0, "all of it"},
      {"404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"}, false, 3, ""},
      {"500", {"HTTP/1.0 500 Oops\r\n\r\n"}, false, 4, ""},
      {"status line alone", {"HTTP/1.1"}, true, 4, ""},
      {"not HTTP", {"hello there\r\n\r\n"}, true, 4, ""},
      {"closed before the length", {ok + "Content-Length: 10\r\n\r\nshort"}, true, 10, "short"},
      {"no last chunk", {ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"}, true, 10, "ab"},
      {"bad chunk size", {ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"}, true, 10, ""},
      {"closed in the headers", {ok + "Content-Length: 3\r\n"}, true, 10, ""},
      {"bad length", {ok + "Content-Length: -3\r\n\r\nabc"}, true, 10, ""},
      {"two lengths", {ok + "Content-Length: 5\r\nContent-Length: 3\r\n\r\nhello"}, false, 10, ""},
      {"one length twice",
       {ok + "Content-Length: 5\r\ncontent-length: 5\r\n\r\nhello"},
       false,
       0,
       "hello"},
      {"length over the cap", {ok + "Content-Length: 2000000\r\n\r\n"}, false, 11, ""},
      {"header lines for ever", {ok + endlessHeaders}, false, 11, ""},
      {"a header line for ever",
       {ok + "X-Filler: " + std::string(HTTPResponseDecoder::kMaxHeaderBytes, 'f')},
       false,
       11,
       ""},
      {"body over the cap", {ok + "\r\n", big}, true, 11, ""},
  };
  LoopbackServer server;
  ASSERT_NE(server.port(), 0);
  HTTPTransfer transfer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve(ScriptedAnswer{c.pieces, c.close_after});
    transfer.Start(Url(server.port()), kRequest);
    WaitBounded(transfer);
    EXPECT_EQ(transfer.GetResult(), c.result);
    if (c.result == 0 || c.result == 10) {
      EXPECT_EQ(transfer.GetContent(), c.content);
    }
  }
  // The request went out unchanged, each time.
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  EXPECT_EQ(requests.front(), kRequest);
}

TEST(HTTPTransfer, ConnectionFailuresHaveTheirCodes) {
  HTTPTransfer transfer;
  transfer.Start(Url(testing_support::refused_port()), kRequest);
  WaitBounded(transfer);
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kConnectFailed);
  transfer.Start("http://no-such-host.invalid/x", kRequest);
  WaitBounded(transfer);
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResolveFailed);
  transfer.Start("ftp://127.0.0.1/x", kRequest);
  WaitBounded(transfer);
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kConnectFailed);
}

TEST(HTTPTransfer, AnAbortEndsAWaitingTransferPromptly) {
  LoopbackServer server;
  server.serve(ScriptedAnswer{{}, false});  // reads the request, never answers
  HTTPTransfer transfer;
  transfer.Start(Url(server.port()), kRequest);
  for (int i = 0; i < 500 && server.requests().empty(); ++i) platform::sleep_ms(10);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kInProgress);
  EXPECT_EQ(transfer.GetContent(), "");  // nothing is read while in progress
  const auto start = std::chrono::steady_clock::now();
  transfer.Abort();
  transfer.WaitDone();
  // The worker looks at the flag at least every 100 ms; the bound leaves room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kAborted);
  // Reset waits for nothing more and goes back to idle with a new id.
  const int id = transfer.GetTransferId();
  transfer.Reset();
  EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
  EXPECT_NE(transfer.GetTransferId(), id);
}

// The limit is on progress, not on the whole transfer: the peer's pieces come as the clock
// moves, and a transfer ends with result 12 only after 30 s in which less than 1 KiB moved.
// The peer holds the connection open after its last piece.
TEST(HTTPTransfer, APeerThatMakesNoProgressTimesOut) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const uint64_t stallMs = HTTPTransfer::kStallMs;
  struct Piece {
    uint64_t afterMs;  // the clock moves this far before the piece is sent
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    int result;
    std::string content;
  };
  // A byte a second for a minute: each one is news, the whole is not progress.
  std::vector<Piece> drip;
  for (char c : ok + "X-Drip: " + std::string(60 - ok.size() - 8, 'd')) drip.push_back({1000, {c}});
  const std::string slice(2000, 's');
  const Case cases[] = {
      {"silent after the request", {{stallMs, ""}}, 12, ""},
      {"a byte a second", drip, 12, ""},
      {"answers just inside the limit",
       {{stallMs - 1, ok + "Content-Length: 2\r\n\r\nok"}},
       0,
       "ok"},
      {"stalls in the body", {{0, ok + "Content-Length: 9\r\n\r\nsome"}, {stallMs, ""}}, 12, ""},
      {"slow but steady",
       {{20000, ok + "Content-Length: 6000\r\n\r\n" + slice}, {20000, slice}, {20000, slice}},
       0,
       slice + slice + slice},
  };
  platform::FakeClock clock(uint64_t(1) << 40);
  platform::ScopedClock installed(clock);
  HTTPTransfer transfer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own: its end waits for the last piece, so no clock step of one case
    // reaches the next.
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    std::vector<std::string> bytes;
    for (const Piece& piece : c.pieces) bytes.push_back(piece.bytes);
    const std::vector<Piece> pieces = c.pieces;
    server.before_each_piece([&clock, pieces](size_t k) { clock.advance_ms(pieces[k].afterMs); });
    server.serve(ScriptedAnswer{bytes, false});
    transfer.Start(Url(server.port()), kRequest);
    WaitBounded(transfer);
    EXPECT_EQ(transfer.GetResult(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(transfer.GetContent(), c.content);
    }
    transfer.Reset();
  }
}

TEST(HTTPTransfer, UrlsAreSplitIntoTheirParts) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"reports.example:8080", "http", "reports.example", 8080, "/"},
      {"http://h/a/b?c", "http", "h", 80, "/a/b?c"},
      {"https://h.example/up", "https", "h.example", 443, "/up"},
      {"HTTPS://h:8443", "https", "h", 8443, "/"},
      {"h:-1/x", "http", "h", 0, "/x"},
  };
  // A demo that plays back keeps the worker from starting, so no connection is attempted.
  HTTPTransfer transfer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    transfer.SetURL(c.url);
    EXPECT_EQ(transfer.GetScheme(), c.scheme);
    EXPECT_EQ(transfer.GetHost(), c.host);
    EXPECT_EQ(transfer.GetPort(), c.port);
    EXPECT_EQ(transfer.GetPath(), c.path);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kInProgress);
  }
}

TEST(HTTPTransfer, TrimWhitespaceCutsBothEnds) {
  EXPECT_EQ(TrimWhitespace(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimWhitespace("   "), "");
  EXPECT_EQ(TrimWhitespace("x"), "x");
}

class HTTPTransferDemo : public lark_test::AppFixture {};

// A recorded run's results replay bit for bit with no connection; content over 32767 bytes is
// cut the same way in the run and in the replay.
TEST_F(HTTPTransferDemo, ResultsRecordAndReplayWithoutAConnection) {
  const std::string body(40000, 'b');
  LoopbackServer server;
  server.serve(ScriptedAnswer{{"HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n" + body}, true});
  server.serve(ScriptedAnswer{{"HTTP/1.1 404 Not Found\r\n\r\n"}, true});
  std::vector<std::pair<int, std::string>> seen;
  {
    lark_test::TestApp recorder;
    recorder.mRecording = true;
    recorder.mDemoFileName = mData.file("net.dmo");
    recorder.mUpdateCount = 4;
    HTTPTransfer::SetNextTransferId(100);
    HTTPTransfer transfer;
    for (int i = 0; i < 2; ++i) {
      transfer.Start(Url(server.port()), kRequest);
      transfer.SyncWithDemo();  // records "in progress"
      transfer.WaitDone();
      seen.emplace_back(transfer.GetResult(), transfer.GetContent());
    }
    recorder.WriteDemoFile();
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].second, body.substr(0, 32767));
  EXPECT_EQ(seen[1].first, 3);

  lark_test::TestApp player;
  player.mPlayingBack = true;
  player.mDemoFileName = mData.file("net.dmo");
  std::string error;
  ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
  player.mUpdateCount = 4;
  HTTPTransfer::SetNextTransferId(100);
  HTTPTransfer transfer;
  for (int i = 0; i < 2; ++i) {
    transfer.Start(Url(server.port()), kRequest);
    EXPECT_TRUE(transfer.IsBusy());
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), seen[size_t(i)].first);
    EXPECT_EQ(transfer.GetContent(), seen[size_t(i)].second);
  }
  EXPECT_EQ(server.requests().size(), 2u);  // the replay connected nowhere
}

// A record of another transfer is left in the stream for that transfer.
TEST_F(HTTPTransferDemo, AnotherTransfersRecordIsLeftInPlace) {
  lark_test::TestApp recorder;
  recorder.mRecording = true;
  recorder.RecordTransferResult(7, 0, "for seven");
  recorder.mRecording = false;
  lark_test::TestApp player;
  player.mPlayingBack = true;
  player.mDemoBuffer = recorder.mDemoBuffer;
  HTTPTransfer other;
  HTTPTransfer::SetNextTransferId(1);
  other.Start("http://127.0.0.1:1/", kRequest);  // Reset draws 1, the URL 2
  ASSERT_EQ(other.GetTransferId(), 2);
  other.SyncWithDemo();
  EXPECT_EQ(other.GetResult(), HTTPTransfer::kInProgress);
  HTTPTransfer mine;
  HTTPTransfer::SetNextTransferId(6);
  mine.Start("http://127.0.0.1:1/", kRequest);
  ASSERT_EQ(mine.GetTransferId(), 7);
  mine.SyncWithDemo();
  EXPECT_EQ(mine.GetResult(), 0);
  EXPECT_EQ(mine.GetContent(), "for seven");
  EXPECT_FALSE(mine.IsBusy());
}

}  // namespace
}  // namespace Lark

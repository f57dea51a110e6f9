// The client connection: its failures by kind, the stop flag, and bytes both ways with a
// scripted peer on the loopback interface.
#include "platform/HttpConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/platform/LoopbackServer.h"

namespace {

using platform::ConnectResult;
using platform::HttpConnection;
using platform::IoStatus;

// One connection object is reused for every failure kind: a scheme other than http, a refused
// port, an unresolvable name, a name with a space, and port 70000 (past 65535). The last three are
// all expected as resolve_failed, not as a connect failure.
TEST(HttpConnection, FailuresHaveTheirKinds) {
  std::atomic<bool> stop{false};
  HttpConnection c;
  EXPECT_EQ(c.connect("ftp", "127.0.0.1", 21, stop), ConnectResult::bad_scheme);
  EXPECT_EQ(c.connect("http", "127.0.0.1", testing_support::refused_port(), stop),
            ConnectResult::connect_failed);
  EXPECT_EQ(c.connect("http", "no-such-host.invalid", 80, stop), ConnectResult::resolve_failed);
  EXPECT_EQ(c.connect("http", "bad host", 80, stop), ConnectResult::resolve_failed);
  EXPECT_EQ(c.connect("http", "127.0.0.1", 70000, stop), ConnectResult::resolve_failed);
  // With the stop flag already set, connect returns stopped even for a well-formed loopback
  // address, and leaves the connection closed, so send fails at once.
  stop = true;
  EXPECT_EQ(c.connect("http", "127.0.0.1", 80, stop), ConnectResult::stopped);
  EXPECT_FALSE(c.is_open());
  size_t moved = 0;
  EXPECT_EQ(c.send("x", 1, &moved), IoStatus::failed);
}

TEST(HttpConnection, BytesGoBothWays) {
  testing_support::LoopbackServer server;
  server.serve({{"pong"}, true});
  std::atomic<bool> stop{false};
  HttpConnection c;
  ASSERT_EQ(c.connect("http", "127.0.0.1", server.port(), stop), ConnectResult::connected);
  const std::string request = "ping\r\n\r\n";
  size_t sent = 0;
  // Send may move fewer bytes than asked, so the loop advances by n until the whole request is
  // out.
  while (sent < request.size()) {
    size_t n = 0;
    ASSERT_NE(c.send(request.data() + sent, request.size() - sent, &n), IoStatus::failed);
    sent += n;
  }
  std::string answer;
  // The 500-pass bound keeps a silent server from hanging the test. On would_block the loop waits
  // for readability with a timeout of 20, and closed ends the reading.
  for (int i = 0; i < 500; ++i) {
    char bytes[16];
    size_t n = 0;
    const IoStatus status = c.receive(bytes, sizeof bytes, &n);
    if (status == IoStatus::closed) break;
    ASSERT_NE(status, IoStatus::failed);
    if (status == IoStatus::would_block) {
      ASSERT_TRUE(c.wait(true, false, 20));
    }
    answer.append(bytes, n);
  }
  EXPECT_EQ(answer, "pong");
  EXPECT_EQ(server.requests(), std::vector<std::string>{request});
}

}  // namespace

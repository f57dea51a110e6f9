// The crash report's windows run by a scripted backend against a scripted server on the
// loopback interface: send, retry, abort early and late, the empty host name, and the request.
#include "lark/CrashReportWindows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "lark/HTTPTransfer.h"
#include "support/platform/LoopbackServer.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

using testing_support::LoopbackServer;
using testing_support::ScriptedAnswer;

// Answers from a script; the progress window's answer may look at the world (a function).
class ScriptedWindows : public CrashReportWindows {
 public:
  // ErrorWindow logs the title plus ",send" when sending is offered, so a test can check both in
  // mLog. It then returns the next scripted command, or kCloseNow once the script is empty, which
  // lets the flow end instead of asking again.
  int ErrorWindow(const std::string& title, const std::string&, const std::string&,
                  bool canSend) override {
    mLog += "error(" + title + (canSend ? ",send) " : ") ");
    return Next(mError, kCloseNow);
  }
  // The preset user text and attachment choice go back through the out-pointers, and the path the
  // window was shown is logged. An empty script answers kAbort.
  int DetailsWindow(const std::string& attachment, std::string* userText,
                    bool* sendAttachment) override {
    mLog += "details(" + attachment + ") ";
    *userText = mUserText;
    *sendAttachment = mKeepAttachment;
    return Next(mDetails, kAbort);
  }
  // Only the latest progress text is kept. With no function set, every call returns kNone, so an
  // upload runs to its end. Tests set mProgress to abort at a chosen moment.
  int ProgressWindow(const std::string& text) override {
    mLastProgress = text;
    return mProgress ? mProgress() : kNone;
  }
  // An empty mFailed script answers kCancel, so a failure with no retry scripted ends the flow.
  int FailedBox() override {
    mLog += "failed ";
    return Next(mFailed, kCancel);
  }
  // Next pops and returns the front of a script, or returns the given default and leaves an empty
  // deque alone. With mError = {kSendReport}, the first ErrorWindow call gives kSendReport and
  // every later one gives kCloseNow.
  static int Next(std::deque<int>& script, int otherwise) {
    if (script.empty()) return otherwise;
    const int command = script.front();
    script.pop_front();
    return command;
  }

  std::deque<int> mError;
  std::deque<int> mDetails;
  std::deque<int> mFailed;
  std::function<int()> mProgress;
  // The retry test looks for this default text in the usertext part of each request.
  std::string mUserText = "it froze";
  bool mKeepAttachment = true;
  std::string mLog;
  std::string mLastProgress;
};

class CrashUpload : public ::testing::Test {
 protected:
  // mWindows and mTransfer are declared before mFlow, so both exist when its constructor takes
  // them. The host carries this fixture's server port, so each test reaches its own loopback
  // server unless it changes mHost.
  CrashUpload() : mFlow(mWindows, mTransfer) {
    mFlow.mTitle = "Exception at 000E:0000000000001000";
    mFlow.mText = "Exception: Access Violation\r\n";
    mFlow.mHasApp = true;
    mFlow.mProduct = "Petalis2";
    mFlow.mVersion = "1.003";
    mFlow.mScheme = "http";
    mFlow.mHost = "127.0.0.1:" + std::to_string(mServer.port());
  }
  // The body of a request, and its announced length.
  static std::pair<std::string, size_t> Body(const std::string& request) {
    // Body splits at the first blank line and parses the number after the header name. For
    // "...Content-Length: 2\r\n\r\nok" it gives {"ok", 2}. stoul stops at the CR, so the line end
    // needs no trimming.
    const size_t end = request.find("\r\n\r\n");
    const size_t at = request.find("Content-Length: ");
    return {request.substr(end + 4), size_t(std::stoul(request.substr(at + 16)))};
  }

  LoopbackServer mServer;
  HTTPTransfer mTransfer;
  ScriptedWindows mWindows;
  CrashReportFlow mFlow;
};

TEST_F(CrashUpload, AFailedSendIsRetriedWithAWholeNewRequest) {
  // Answers are served in queue order. The first send gets a 500, the failed box's kRetry sends
  // again, and the second send gets a 200.
  mServer.serve(ScriptedAnswer{{"HTTP/1.1 500 Oops\r\n\r\n"}, true});
  mServer.serve(ScriptedAnswer{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, true});
  mWindows.mError = {CrashReportWindows::kSendReport};
  mWindows.mDetails = {CrashReportWindows::kContinue};
  mWindows.mFailed = {CrashReportWindows::kRetry};
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kSent);
  // The parentheses after details are empty because this fixture sets no attachment path. "failed"
  // appears once, for the single 500.
  EXPECT_EQ(mWindows.mLog, "error(Exception at 000E:0000000000001000,send) details() failed ");
  const std::vector<std::string> requests = mServer.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Every request is checked in full: method line, Host header, a body matching its
  // Content-Length, and the user's text. This shows a retry builds a complete request again.
  for (const std::string& request : requests) {
    EXPECT_EQ(request.rfind("POST /orbal_error.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("\r\nHost: " + mFlow.mHost + "\r\n"), std::string::npos);
    const auto [body, length] = Body(request);
    EXPECT_EQ(body.size(), length);
    EXPECT_NE(body.find("name=\"usertext\"\r\n\r\nit froze\r\n"), std::string::npos);
  }
}

TEST_F(CrashUpload, CancelAfterAFailureEndsTheFlow) {
  mServer.serve(ScriptedAnswer{{"HTTP/1.1 404 Not Found\r\n\r\n"}, true});
  mWindows.mError = {CrashReportWindows::kSendReport};
  mWindows.mDetails = {CrashReportWindows::kContinue};
  mWindows.mFailed = {CrashReportWindows::kCancel};
  // A 404 counts as a failure too. kCancel in the failed box ends the flow after one request.
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kCancelled);
  EXPECT_EQ(mServer.requests().size(), 1u);
}

TEST_F(CrashUpload, AnAbortBeforeTheUploadStartsSendsNothing) {
  mWindows.mError = {CrashReportWindows::kSendReport};
  mWindows.mDetails = {CrashReportWindows::kContinue};
  // The very first progress call aborts. mUploads staying 0 and an empty request list show no
  // connection was made.
  mWindows.mProgress = [] { return CrashReportWindows::kAbort; };
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kAborted);
  EXPECT_EQ(mFlow.mUploads, 0);
  EXPECT_TRUE(mServer.requests().empty());
}

TEST_F(CrashUpload, AnAbortDuringTheUploadEndsIt) {
  mServer.serve(ScriptedAnswer{{}, false});  // takes the request, never answers
  mWindows.mError = {CrashReportWindows::kSendReport};
  mWindows.mDetails = {CrashReportWindows::kContinue};
  // The server holds the request unanswered. Progress returns kNone until the server has the
  // request, then kAbort, so the abort lands mid-upload and the transfer reports kAborted.
  mWindows.mProgress = [this] {
    return mServer.requests().empty() ? CrashReportWindows::kNone : CrashReportWindows::kAbort;
  };
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kAborted);
  EXPECT_EQ(mServer.requests().size(), 1u);
  EXPECT_EQ(mTransfer.GetResult(), HTTPTransfer::kAborted);
}

// Without a valid server (none is named), or without the application's part, there is no
// "Send Report": a command from a control that was never made is ignored.
TEST_F(CrashUpload, NothingIsSentWithoutAValidHost) {
  // Each host is rejected: empty, one holding a CR LF and a second header line, one with a space,
  // and a port with a trailing letter. The error window never offers send, so kSendReport and
  // kNone only bring it back, and kCloseNow ends it after three showings.
  for (const std::string host : {"", "evil\r\nX-Injected: 1", "a b", "host:80x"}) {
    SCOPED_TRACE(host);
    mFlow.mHost = host;
    mWindows.mLog.clear();
    mWindows.mError = {CrashReportWindows::kSendReport, CrashReportWindows::kNone,
                       CrashReportWindows::kCloseNow};
    EXPECT_EQ(mFlow.Run(), CrashReportFlow::kClosed);
    EXPECT_EQ(mWindows.mLog, "error(Exception at 000E:0000000000001000) error(" + mFlow.mTitle +
                                 ") error(" + mFlow.mTitle + ") ");
  }
  // The host is valid, but without the application's part send is still not offered. The script is
  // empty, so the first answer is kCloseNow.
  mFlow.mHost = "127.0.0.1:1";
  mFlow.mHasApp = false;
  mWindows.mLog.clear();
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kClosed);
  EXPECT_EQ(mWindows.mLog, "error(" + mFlow.mTitle + ") ");
  EXPECT_TRUE(mServer.requests().empty());
  EXPECT_EQ(CrashReportFlow::ServerHost(), "");  // the system names no server
}

TEST_F(CrashUpload, TheMultipartRequest) {
  testing_support::TempDir dir;
  mFlow.mAttachment = true;
  // The length-10 constructor keeps the embedded NUL, and the check below expects those exact
  // bytes in the demofile part.
  mFlow.mAttachmentPath = dir.write("run.dmo", std::string("demo\0bytes", 10));
  mFlow.mFields = {{"zeta", "last"}, {"alpha", "first"}};
  mFlow.mUserText = "text";
  const std::string boundary = "---------------------------0123456789abcdef";
  const std::string request = mFlow.BuildRequest(boundary);
  const auto [body, length] = Body(request);
  EXPECT_EQ(body.size(), length);
  EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary=" + boundary + "\r\n"),
            std::string::npos);
  // Extra fields first, in name order, then the report's own.
  const std::string b = "--" + boundary + "\r\nContent-Disposition: form-data; name=";
  // rfind at position 0 is a starts-with test. The part is named tindra.dmo although the file on
  // disk is run.dmo.
  EXPECT_EQ(body.rfind(b + "\"alpha\"\r\n\r\nfirst\r\n" + b + "\"zeta\"\r\n\r\nlast\r\n" + b +
                           "\"prod\"\r\n\r\nPetalis2\r\n",
                       0),
            0u)
      << body;
  EXPECT_NE(body.find(b +
                      "\"demofile\"; filename=\"tindra.dmo\"\r\nContent-Type: "
                      "application/octet-stream\r\n\r\n" +
                      std::string("demo\0bytes", 10) + "\r\n"),
            std::string::npos);
  // The closing delimiter "--" + boundary + "--\r\n" is boundary.size() + 6 characters, so this
  // compares exactly the body's tail.
  EXPECT_EQ(body.substr(body.size() - boundary.size() - 6), "--" + boundary + "--\r\n");

  // Left out by the player: no demofile part.
  mFlow.mAttachment = false;
  EXPECT_EQ(mFlow.BuildRequest(boundary).find("demofile"), std::string::npos);
}

TEST_F(CrashUpload, TheBoundaryAppearsInNoValue) {
  // The first draw gives a boundary that the player's text holds; the second is taken.
  std::deque<uint32_t> draws = {0, 0, 0, 0, 0x1111, 0x1111, 0x1111, 0x1111};
  // The lambda captures the deque by reference, so each call consumes from the test's queue.
  mFlow.mRandom = [&draws] {
    const uint32_t v = draws.front();
    draws.pop_front();
    return v;
  };
  mFlow.mUserText = "see ---------------------------0000000000000000 here";
  EXPECT_EQ(mFlow.ChooseBoundary(), "---------------------------1111111111111111");
}

TEST_F(CrashUpload, TheAttachmentCanBeLeftOut) {
  testing_support::TempDir dir;
  mFlow.mAttachment = true;
  mFlow.mAttachmentPath = dir.write("run.dmo", "DEMOBYTES");
  mServer.serve(ScriptedAnswer{{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, true});
  mWindows.mError = {CrashReportWindows::kSendReport};
  mWindows.mDetails = {CrashReportWindows::kContinue};
  // The details window is shown the path and answers to leave the attachment out. The single
  // request must then lack the file's bytes.
  mWindows.mKeepAttachment = false;
  EXPECT_EQ(mFlow.Run(), CrashReportFlow::kSent);
  EXPECT_NE(mWindows.mLog.find("details(" + mFlow.mAttachmentPath + ")"), std::string::npos);
  ASSERT_EQ(mServer.requests().size(), 1u);
  EXPECT_EQ(mServer.requests()[0].find("DEMOBYTES"), std::string::npos);
}

}  // namespace
}  // namespace Lark

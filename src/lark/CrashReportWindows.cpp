/*
 * Drives the crash report windows and the upload of the report. Run shows the error window, then
 * the details window, and then calls Upload. Upload builds a multipart form request through
 * ChooseBoundary and BuildRequest, starts it on the HTTP transfer, and polls the transfer while it
 * redraws a progress window; on failure it offers a retry. The server host lives in one file-level
 * string that each flow copies when it is constructed, so SetServerHost must be called before the
 * flow is made. mAbortRequested is checked both before and after a transfer starts.
 */
#include "lark/CrashReportWindows.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>

#include "lark/HTTPTransfer.h"
#include "platform/Threads.h"

namespace Lark {
namespace {

constexpr int kPollMs = 20;
// With 20 ms polls this is 50 polls, so one dot is added per second.
constexpr int kPollsPerDot = 1000 / kPollMs;
constexpr char kWait[] = "Please Wait";

// Read only by the constructor, so later changes do not reach flows that already exist.
std::string gServerHost;

// A host name, optionally with a port: letters, digits, '.', '-' and one ':' before digits.
// Anything else could change the request's header lines.
bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  const size_t colon = host.find(':');
  for (size_t i = 0; i < host.size(); ++i) {
    const auto c = static_cast<unsigned char>(host[i]);
    // Only the first colon is skipped, and only when it is neither the first nor the last
    // character. For example, "example.org:8080" passes, while ":80" and "host:" fail, because
    // their colon falls to the letter test.
    if (i == colon && i > 0 && i + 1 < host.size()) continue;
    // When there is no colon, find gives npos and i > colon is never true.
    if (i > colon && colon != std::string::npos ? !std::isdigit(c)
                                                : !(std::isalnum(c) || c == '.' || c == '-'))
      return false;
  }
  return true;
}

uint32_t SystemRandom() {
  static std::random_device device;
  return device();
}

}  // namespace

CrashReportFlow::CrashReportFlow(CrashReportWindows& windows, HTTPTransfer& transfer)
    : mHost(gServerHost), mRandom(SystemRandom), mWindows(windows), mTransfer(transfer) {}

void CrashReportFlow::SetServerHost(const std::string& host) { gServerHost = host; }
const std::string& CrashReportFlow::ServerHost() { return gServerHost; }

std::string CrashReportFlow::AttachmentBytes() const {
  // An attachment file that cannot be opened gives empty bytes.
  if (!mAttachment || mAttachmentPath.empty()) return std::string();
  std::ifstream in(mAttachmentPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string CrashReportFlow::ChooseBoundary() const {
  // No value, field name or attachment may contain the boundary, or the form would split there, so
  // new boundaries are drawn until none clashes.
  const std::string attachment = AttachmentBytes();
  std::vector<const std::string*> values = {&mProduct, &mVersion, &mUserText,
                                            &mTitle,   &mText,    &attachment};
  for (const auto& [name, value] : mFields) {
    values.push_back(&name);
    values.push_back(&value);
  }
  static const char kDigits[] = "0123456789abcdef";
  for (;;) {
    std::string boundary(27, '-');
    for (int i = 0; i < 4; ++i) {
      const uint32_t bits = mRandom();
      // Takes the low 16 bits of each draw, lowest nibble first; for example, 0x1234ABCD adds
      // "dcba" after the 27 dashes.
      for (int k = 0; k < 4; ++k) boundary += kDigits[(bits >> (4 * k)) & 15];
    }
    bool clash = false;
    for (const std::string* value : values)
      clash = clash || value->find(boundary) != std::string::npos;
    if (!clash) return boundary;
  }
}

std::string CrashReportFlow::BuildRequest(const std::string& boundary) const {
  const std::string kEnd = "\r\n";
  std::string body;
  const auto part = [&](const std::string& name, const std::string& value) {
    body += "--" + boundary + kEnd;
    body += "Content-Disposition: form-data; name=\"" + name + "\"" + kEnd + kEnd;
    body += value + kEnd;
  };
  // The extra fields come first, then the fixed parts.
  for (const auto& [name, value] : mFields) part(name, value);
  part("prod", mProduct);
  part("version", mVersion);
  part("usertext", mUserText);
  part("errortitle", mTitle);
  part("errortext", mText);
  if (mAttachment) {
    body += "--" + boundary + kEnd;
    body += "Content-Disposition: form-data; name=\"demofile\"; filename=\"tindra.dmo\"" + kEnd;
    body += "Content-Type: application/octet-stream" + kEnd + kEnd;
    // Reads the attachment file again, apart from the read in ChooseBoundary.
    body += AttachmentBytes() + kEnd;
  }
  body += "--" + boundary + "--" + kEnd;
  std::string request = "POST /orbal_error.php HTTP/1.1" + kEnd;
  request += "Content-Type: multipart/form-data; boundary=" + boundary + kEnd;
  request += "User-Agent: Mozilla/4.0 (compatible; tindra)" + kEnd;
  request += "Host: " + mHost + kEnd;
  // Counted only after the body, including its closing delimiter, is complete.
  request += "Content-Length: " + std::to_string(body.size()) + kEnd;
  request += "Connection: close" + kEnd + kEnd;
  return request + body;
}

bool CrashReportFlow::StartUpload() {
  // An abort that came before the start means no transfer is made.
  if (mAbortRequested.load()) return false;
  const std::string request = BuildRequest(ChooseBoundary());
  mTransfer.Start(mScheme + "://" + mHost + "/orbal_error.php", request);
  ++mUploads;
  // An abort that came while the request was built holds for the new transfer too.
  if (mAbortRequested.load()) mTransfer.Abort();
  return true;
}

CrashReportFlow::Outcome CrashReportFlow::Upload() {
  mAbortRequested = false;
  // This first progress window comes before any transfer exists, so an abort here only sets the
  // flag, which StartUpload then refuses.
  if (mWindows.ProgressWindow(kWait) == CrashReportWindows::kAbort) mAbortRequested = true;
  if (!StartUpload()) return kAborted;
  int polls = 0;
  for (;;) {
    std::string text = kWait;
    // The dots cycle from 0 to 9; for example, after 120 polls there are 2, and after 500 polls
    // there are 0 again.
    for (int dots = polls / kPollsPerDot % 10; dots > 0; --dots) text += " .";
    if (mWindows.ProgressWindow(text) == CrashReportWindows::kAbort) {
      mAbortRequested = true;
      // The loop keeps polling until the transfer itself reports that it has been aborted.
      mTransfer.Abort();
    }
    mTransfer.SyncWithDemo();
    const int result = mTransfer.GetResult();
    if (result == HTTPTransfer::kIdle || result == HTTPTransfer::kInProgress) {
      platform::sleep_ms(kPollMs);
      ++polls;
      continue;
    }
    if (result == HTTPTransfer::kDone) return kSent;
    if (result == HTTPTransfer::kAborted) return kAborted;
    // Any other result is a failure, and the transfer is reset before a retry can start a new one.
    mTransfer.Reset();
    if (mWindows.FailedBox() != CrashReportWindows::kRetry) return kCancelled;
    polls = 0;
    if (!StartUpload()) return kAborted;
  }
}

CrashReportFlow::Outcome CrashReportFlow::Run() {
  // Without an application or a valid server there is nothing to send the report with.
  const bool canSend = mHasApp && IsHostName(mHost);
  for (;;) {
    const int command = mWindows.ErrorWindow(mTitle, mText, mCrashFile, canSend);
    if (command == CrashReportWindows::kCloseNow) return kClosed;
    // Any other command shows the error window again.
    if (command != CrashReportWindows::kSendReport || !canSend) continue;  // no such control
    for (;;) {
      // A copy, so the details window can only turn the attachment off, and once it is off it
      // stays off.
      bool sendAttachment = mAttachment;
      const int details = mWindows.DetailsWindow(mAttachment ? mAttachmentPath : std::string(),
                                                 &mUserText, &sendAttachment);
      if (details == CrashReportWindows::kAbort) return kClosed;
      // Any other command shows the details window again.
      if (details != CrashReportWindows::kContinue) continue;
      mAttachment = mAttachment && sendAttachment;
      return Upload();
    }
  }
}

}  // namespace Lark

#pragma once
// The crash report's windows and its upload. The error window shows the report and offers to
// send it; the details window asks what happened and shows the file that would go along (the
// demo recording of the player's input), which the player may leave out; the progress window
// shows the upload, offers Abort, and a failed upload offers Retry or Cancel.
//
// The report goes as a multipart/form-data POST to "/orbal_error.php" over HTTPS on the report
// server. The system names no server: with the empty host name "Send Report" is not offered
// and nothing is sent.
//
// The windows are a backend (CrashReportWindows): the framework's dialog and widgets on the
// display (FrameworkCrashWindows), or a scripted one in tests. The flow (CrashReportFlow) runs
// them and polls the transfer every 20 ms.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Lark {

class HTTPTransfer;

class CrashReportWindows {
 public:
  // Commands, by the id of the control that gives them.
  enum Command {
    kNone = 0,
    kSendReport = 1,
    kCloseNow = 2,
    kContinue = 3,
    kAbort = 4,
    kRetry = 5,
    kCancel = 6
  };
  virtual ~CrashReportWindows() = default;
  // The error window ("Fatal Error!"); "Send Report" only when canSend. crashFile is where the
  // whole report was written (empty when it could not be). The command chosen; closing the
  // window is kCloseNow.
  virtual int ErrorWindow(const std::string& title, const std::string& text,
                          const std::string& crashFile, bool canSend) = 0;
  // The details window ("Error Details"): the player's text, and whether the attachment (its
  // path shown; none when empty) goes along. kContinue or kAbort (also for a closed window).
  virtual int DetailsWindow(const std::string& attachmentPath, std::string* userText,
                            bool* sendAttachment) = 0;
  // The progress window ("Submitting Report") with its text, shown or updated; kAbort when the
  // player pressed Abort or closed it since the last call, else kNone. Called every 20 ms.
  virtual int ProgressWindow(const std::string& text) = 0;
  // "Failed to connect to server.": kRetry or kCancel.
  virtual int FailedBox() = 0;
  // Puts the report on the window system's clipboard; without one (the default) nothing.
  virtual void CopyToClipboard(const std::string& /*text*/) {}
};

class CrashReportFlow {
 public:
  enum Outcome { kClosed, kSent, kAborted, kCancelled };

  CrashReportFlow(CrashReportWindows& windows, HTTPTransfer& transfer);

  // Runs the windows until the player is done.
  Outcome Run();

  // The multipart request for the report; the boundary must appear in no value.
  std::string BuildRequest(const std::string& boundary) const;
  // A boundary of 27 dashes and 16 random hexadecimal digits that appears in no value of the
  // request (another is drawn until none holds it).
  std::string ChooseBoundary() const;
  // Reads the attachment's bytes (when it goes along).
  std::string AttachmentBytes() const;

  // The report server's host name (the system names none: empty, nothing is sent).
  static void SetServerHost(const std::string& host);
  static const std::string& ServerHost();

  std::string mTitle;
  std::string mText;
  std::string mCrashFile;  // where the report was written; empty when it could not be
  bool mHasApp = false;
  bool mAttachment = false;
  std::string mAttachmentPath;
  std::string mProduct;
  std::string mVersion;
  std::map<std::string, std::string> mFields;
  std::string mUserText;
  // The upload's scheme: "https"; tests against a plain local server use "http".
  std::string mScheme = "https";
  std::string mHost;  // from ServerHost
  // Random numbers for the boundary.
  std::function<uint32_t()> mRandom;

  int mUploads = 0;  // requests started

 private:
  // Builds the request and starts the transfer unless an abort came first.
  bool StartUpload();
  Outcome Upload();

  CrashReportWindows& mWindows;
  HTTPTransfer& mTransfer;
  std::atomic<bool> mAbortRequested{false};
};

}  // namespace Lark

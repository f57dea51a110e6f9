#pragma once
// The crash report's windows drawn with the framework's own dialogs and widgets, in the
// application window of the crash report's fresh process (see CrashReportWindows.h). The error
// window holds the whole report, the path of its file as its last line, in a read-only box with a
// vertical scroll bar; long lines break at the box's width.
#include <memory>
#include <string>

#include "lark/CrashReportWindows.h"

namespace Lark {

class Dialog;
class LarkAppBase;

class FrameworkCrashWindows : public CrashReportWindows {
 public:
  // The application whose window shows the dialogs; it must have been initialised.
  explicit FrameworkCrashWindows(LarkAppBase* app);
  ~FrameworkCrashWindows() override;
  FrameworkCrashWindows(const FrameworkCrashWindows&) = delete;
  FrameworkCrashWindows& operator=(const FrameworkCrashWindows&) = delete;

  int ErrorWindow(const std::string& title, const std::string& text, const std::string& crashFile,
                  bool canSend) override;
  int DetailsWindow(const std::string& attachmentPath, std::string* userText,
                    bool* sendAttachment) override;
  int ProgressWindow(const std::string& text) override;
  int FailedBox() override;
  // Through the application, onto the system's clipboard.
  void CopyToClipboard(const std::string& text) override;

 private:
  void CloseProgress();

  LarkAppBase* mApp;
  Dialog* mProgress = nullptr;
};

// The application of the crash report's fresh process: a small window, no demo, no sound.
std::unique_ptr<LarkAppBase> NewCrashReportApp();

}  // namespace Lark

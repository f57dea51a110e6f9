// Services of the application: dialogs by id, message boxes, links, the clipboard, the string
// table, the user's data folder and the crash text.
#include <cstdio>
#include <ctime>

#include "lark/AppFolders.h"
#include "lark/LarkAppBase.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Links.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "vorna/Log.h"

namespace Lark {

namespace {

// The message-box type word: buttons in the low four bits, the icon in the next four.
platform::MessageBoxRequest RequestOf(const std::string& text, const std::string& caption, int type,
                                      const void* owner) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = caption;
  request.owner = owner;
  // For example, type 0x34 asks for Yes/No with a warning icon. Button values above 5 fall back to
  // OK, and icon bits other than these leave the request's icon as it is.
  switch (type & 0xF) {
    case 1: request.buttons = platform::MessageButtons::ok_cancel; break;
    case 2: request.buttons = platform::MessageButtons::abort_retry_ignore; break;
    case 3: request.buttons = platform::MessageButtons::yes_no_cancel; break;
    case 4: request.buttons = platform::MessageButtons::yes_no; break;
    case 5: request.buttons = platform::MessageButtons::retry_cancel; break;
    default: request.buttons = platform::MessageButtons::ok; break;
  }
  switch (type & 0xF0) {
    case 0x10: request.icon = platform::MessageIcon::stop; break;
    case 0x30: request.icon = platform::MessageIcon::warning; break;
    case 0x40: request.icon = platform::MessageIcon::information; break;
    default: break;
  }
  return request;
}

// The answer as the classic box's result number.
int ResultOf(platform::MessageAnswer answer) {
  // Answers not listed here, none among them, become 0.
  switch (answer) {
    case platform::MessageAnswer::ok: return 1;
    case platform::MessageAnswer::cancel: return 2;
    case platform::MessageAnswer::abort: return 3;
    case platform::MessageAnswer::retry: return 4;
    case platform::MessageAnswer::ignore: return 5;
    case platform::MessageAnswer::yes: return 6;
    case platform::MessageAnswer::no: return 7;
    default: return 0;
  }
}

}  // namespace

// --- Dialogs ---

Dialog* LarkAppBase::CreateDialog(int id, bool modal, const std::wstring& header,
                                  const std::wstring& lines, const std::wstring& footer,
                                  int buttonMode) {
  // The dialog is only made here, not shown; AttachDialog puts it on screen.
  return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* LarkAppBase::ShowDialog(int id, bool modal, const std::wstring& header,
                                const std::wstring& lines, const std::wstring& footer,
                                int buttonMode) {
  // Any dialog already open under this id is closed first, so ids stay unique; the second close in
  // AttachDialog then finds nothing.
  CloseDialog(id);
  Dialog* dialog = CreateDialog(id, modal, header, lines, footer, buttonMode);
  AttachDialog(id, dialog);
  return dialog;
}

void LarkAppBase::AttachDialog(int id, Dialog* dialog) {
  CloseDialog(id);
  // A dialog with no size yet gets half the screen's width, centred, with its top one fifth of the
  // way down. On an 800 by 600 screen that gives x 200, y 120 and width 400.
  if (dialog->mWidth == 0) {
    const int width = mWidth / 2;
    dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->NeededHeight(width));
  }
  // The map finds a dialog by its id, while the list keeps the dialogs in the order they were
  // opened.
  mDialogMap[id] = dialog;
  mDialogList.push_back(dialog);
  mWidgetManager->AddWidget(dialog);
  if (dialog->IsModalDialog()) {
    mWidgetManager->PushModal(dialog);
    OnModalOpen();
  }
}

void LarkAppBase::AttachDialogWidget(Dialog* dialog) { AttachDialog(dialog->mId, dialog); }

void LarkAppBase::CloseDialogWidget(Dialog* dialog) { CloseDialog(dialog->mId); }

bool LarkAppBase::CloseDialog(int dialogId) { return CloseDialogById(dialogId, true, true); }

bool LarkAppBase::CloseDialogById(int id, bool remove, bool destroy) {
  auto it = mDialogMap.find(id);
  if (it == mDialogMap.end()) return false;
  Dialog* dialog = it->second;
  // A dialog closed before any answer reads as answered 0.
  if (dialog->mResult == -1) dialog->mResult = 0;
  mDialogList.remove(dialog);
  mDialogMap.erase(it);
  if (remove || destroy) mWidgetManager->RemoveWidget(dialog);
  // This runs in the reverse order of AttachDialog: OnModalClose comes before the pop.
  if (dialog->IsModalDialog()) {
    OnModalClose();
    mWidgetManager->PopModal(dialog);
  }
  // Deletion waits for ProcessSafeDeleteList, once the loop depth is back at or below the depth of
  // this call. A dialog closed from its own button handler is therefore not freed while that
  // handler still runs.
  if (destroy) DeferWidgetDeletion(dialog);
  return true;
}

Dialog* LarkAppBase::FindDialog(int id) {
  auto it = mDialogMap.find(id);
  return it == mDialogMap.end() ? nullptr : it->second;
}

int LarkAppBase::DialogCount() { return int(mDialogMap.size()); }

void LarkAppBase::OnDialogButtonPress(int dialogId, int buttonId) {
  // Only Yes and No are passed on, as the dialog id plus 2000 or plus 3000. For example, dialog
  // 5's Yes becomes button 2005.
  if (buttonId == Dialog::ID_YES) OnButtonPress(dialogId + 2000);
  if (buttonId == Dialog::ID_NO) OnButtonPress(dialogId + 3000);
}

void LarkAppBase::OnDialogButtonRelease(int dialogId, int buttonId) {
  if (buttonId == Dialog::ID_YES) OnButtonRelease(dialogId + 2000);
  if (buttonId == Dialog::ID_NO) OnButtonRelease(dialogId + 3000);
}

// --- Message boxes ---

void LarkAppBase::EnterSystemMessage() {
  // The flag is set only in full screen; a windowed game keeps its state while the box shows.
  if (!mIsPhysWindowed) mInSystemMessage = true;
}

void LarkAppBase::LeaveSystemMessage() {
  if (!mIsPhysWindowed) mInSystemMessage = false;
  // The time spent in the box is not caught up. Releases may have gone to the box, so key states
  // are cleared, and held buttons are released along with the mouse capture.
  mUpdateFTimeAcc = 0;
  mLastTime = platform::millisecond_time();
  ClearKeyStates();
  if (mWidgetManager->mHeldButtons != 0) {
    mWidgetManager->ReleaseAllButtons();
    if (mMainWindow) mMainWindow->set_capture(false);
  }
}

int LarkAppBase::MessageBoxNarrow(const std::string& text, const std::string& caption, int type) {
  // In screen-saver mode no box appears: the text is logged and the answer is 1, as if OK were
  // pressed.
  if (mScreenSaverMode) {
    AppendScreenSaverLog(text);
    return 1;
  }
  EnterSystemMessage();
  const int result =
      ResultOf(platform::show_message_box(RequestOf(text, caption, type, mMainWindow.get())));
  LeaveSystemMessage();
  return result;
}

int LarkAppBase::MessageBoxWide(const std::wstring& text, const std::wstring& caption, int type) {
  return MessageBoxNarrow(platform::wide_to_utf8(text), platform::wide_to_utf8(caption), type);
}

void LarkAppBase::ErrorBox(const std::string& text) {
  // The text reaches stderr in every case, even when no box can be shown.
  WriteErrorLine(text);
  if (mScreenSaverMode) {
    AppendScreenSaverLog(text);
    return;
  }
  EnterSystemMessage();
  bool closed = false;
  if (!mShutdown) {
    platform::MessageBoxRequest request =
        RequestOf(text, platform::wide_to_utf8(GetString("FATAL_ERROR", L"FATAL ERROR")), 0x10,
                  mMainWindow.get());
    request.fatal = true;
    // A fatal box answered with "none" ends the program with exit code 1, once the message state
    // has been left.
    closed = platform::show_message_box(request) == platform::MessageAnswer::none;
  }
  LeaveSystemMessage();
  if (closed) DoExit(1);
}

void LarkAppBase::ErrorBoxWide(const std::wstring& text) { ErrorBox(platform::wide_to_utf8(text)); }

void LarkAppBase::WriteErrorLine(const std::string& text) {
  const std::string program = platform::program_path();
  const size_t slash = program.rfind('/');
  // This keeps what follows the last '/'. When there is no slash, rfind gives npos, and npos + 1
  // wraps to 0, keeping the whole path.
  std::string line = program.empty() ? mProdName : program.substr(slash + 1);
  line += ": ";
  // One line: every run of line breaks becomes one space, trailing ones go.
  bool pendingSpace = false;
  // For example, "a\r\nb\n" becomes "a b": the break inside the text turns into one space, and the
  // trailing one is dropped.
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) line += ' ';
    pendingSpace = false;
    line += c;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void LarkAppBase::AppendScreenSaverLog(const std::string& text) {
  // The first write of a run truncates the file and later ones append. The path is relative to the
  // working directory. When opening fails, the flag stays unset, so the next call tries to
  // truncate again.
  FILE* file = std::fopen("ScrError.txt", mScreenSaverLogStarted ? "a+" : "w");
  if (file == nullptr) return;
  mScreenSaverLogStarted = true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Each entry is the text, then the local time of day, then the tick count.
  std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min,
               local.tm_sec, platform::tick_count());
  std::fclose(file);
}

// --- Links ---

bool LarkAppBase::OpenLink(const std::string& url, bool shutdownAfter) {
  // A second request for the link already pending succeeds without opening it again. The pending
  // state lasts until OnLinkOpened or OnLinkOpenFailed clears it.
  if (mLinkPending && mPendingLink == url) return true;
  if (!platform::is_web_link(url)) {
    vorna::channel::warning().line()
        << "Link refused (only http and https addresses open): " << url << std::endl;
    OnLinkOpenFailed(url);
    return false;
  }
  mShutdownAfterLink = shutdownAfter;
  mLinkPending = true;
  mPendingLink = url;
  mLinkOpenTick = platform::tick_count();
  // After a successful start the link stays pending, and shutdown, if asked for, waits for
  // OnLinkOpened.
  if (platform::open_web_link(url)) return true;
  vorna::channel::warning().line() << "Link: the browser did not start for " << url << std::endl;
  OnLinkOpenFailed(url);
  return false;
}

void LarkAppBase::OnLinkOpenFailed(const std::string&) { mLinkPending = false; }

void LarkAppBase::OnLinkOpened(const std::string&) {
  mLinkPending = false;
  if (mShutdownAfterLink) Shutdown();
}

// --- Clipboard ---

void LarkAppBase::CopyToClipboard(const std::string& text) {
  // During demo playback the clipboard is neither written nor read; reads return an empty string.
  if (mPlayingBack) return;
  platform::set_clipboard_text(text);
}

std::string LarkAppBase::GetClipboardText() {
  if (mPlayingBack) return std::string();
  return platform::clipboard_text();
}

// --- String table ---

std::wstring LarkAppBase::GetString(const std::string& id, const std::wstring& defaultText) const {
  auto it = mStringTable.find(id);
  return it == mStringTable.end() ? defaultText : it->second;
}

void LarkAppBase::SetString(const std::string& id, const std::wstring& text) {
  // try_emplace keeps the first text given for an id, so later calls with the same id change
  // nothing.
  mStringTable.try_emplace(id, text);
}

// --- Folders and crash text ---

void LarkAppBase::SetUserDataSubPath(const std::string& subPath) {
  std::string clean;
  // When the path is refused, the previous sub-folder and its cached folder stay as they were.
  if (!NormaliseSubFolder(subPath, &clean)) {
    vorna::channel::warning().line() << "User data folder refused: " << subPath << std::endl;
    return;
  }
  mUserDataSubPath = clean;
  // Clearing the cache makes the next GetUserDataFolder work the folder out again for the new
  // sub-path.
  mUserDataFolder.clear();
}

std::string LarkAppBase::GetUserDataFolder() {
  // The folder is found on first use and then cached. With no sub-path set, the result is an empty
  // string.
  if (mUserDataFolder.empty() && !mUserDataSubPath.empty())
    mUserDataFolder = DataFolderFor(mUserDataSubPath);
  return mUserDataFolder;
}

std::string LarkAppBase::BuildCrashText() {
  // Unsigned subtraction keeps the elapsed time right across one wrap of the tick count. For
  // example, 3,725,000 ms becomes "01:02:05".
  const uint32_t seconds = (platform::tick_count() - mStartTick) / 1000;
  char loaded[32];
  std::snprintf(loaded, sizeof loaded, "%02d:%02d:%02d", int(seconds / 3600),
                int(seconds / 60 % 60), int(seconds % 60));
  char thread[16];
  std::snprintf(thread, sizeof thread, "%X", mPrimaryThreadId);
  // Lines end in CR LF, and "Fullscreen" reads Yes whenever the game is not windowed.
  return "Product: " + mProdName + "\r\n" + "Version: " + mProductVersion + "\r\n" +
         "Time Loaded: " + loaded + "\r\nFullscreen: " + (mIsWindowed ? "No" : "Yes") +
         "\r\nPrimary ThreadId: " + thread + "\r\n";
}

}  // namespace Lark

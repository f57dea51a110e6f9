#include "lark/LarkAppBase.h"

#include <array>
#include <boost/algorithm/string/case_conv.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lark/AppFolders.h"
#include "lark/CommandLine.h"
#include "lark/CursorDrawer.h"
#include "lark/MersenneTwister.h"
#include "lark/data/PakInterface.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Display3D.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "lark/resources/ImageLinkCache.h"
#include "lark/resources/ResourceManager.h"
#include "lark/sound/DSoundManager.h"
#include "lark/sound/MusicInterface.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Debugger.h"
#include "platform/File.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/SystemError.h"
#include "platform/Termination.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "vorna/CrashReport.h"
#include "vorna/Log.h"
#include "vorna/Random.h"

namespace Lark {

LarkAppBase* gAppBase = nullptr;

namespace {

constexpr std::array<uint8_t, 512> MakeSaturationTable() {
  std::array<uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i) table[size_t(i)] = uint8_t(i < 256 ? i : 255);
  return table;
}
constexpr std::array<uint8_t, 512> kSaturationTable = MakeSaturationTable();

std::mutex gExitMutex;
LarkAppBase::ExitHandler gExitHandler;

// The framework's debugger output (loop statistics, display set-up lines, ...) goes to the log
// channel "debug", silent unless the log settings raise it. Where the log itself copies its
// error lines to the debugger output, the text goes to the standard error stream instead, so it
// never comes back into the log while the log writes.
class DebugOutputToLog : public platform::DebugOutputSink {
 public:
  void write(std::string_view text) override {
    if (vorna::main_log_stream().buffer()->debugger_present()) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      return;
    }
    static vorna::LogChannel channel("debug", vorna::kLogInformation, 0);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::erase(line, '\r');
    if (!line.empty()) channel.line() << line << std::endl;
  }
};
DebugOutputToLog gDebugOutputToLog;

// The program's own version, compiled in.
#ifndef LARK_PROGRAM_VERSION
#define LARK_PROGRAM_VERSION ""
#endif

}  // namespace

const uint8_t* LarkAppBase::DefaultSaturationTable() { return kSaturationTable.data(); }

void LarkAppBase::SetExitHandler(ExitHandler handler) {
  std::lock_guard<std::mutex> lock(gExitMutex);
  gExitHandler = std::move(handler);
}

LarkAppBase::LarkAppBase() {
  gAppBase = this;
  // A sink installed before (a test's) stays.
  if (platform::debug_output_sink() == nullptr) platform::set_debug_output_sink(&gDebugOutputToLog);
  std::memcpy(mAdd8BitMaxTable, kSaturationTable.data(), sizeof mAdd8BitMaxTable);
  mPrimaryThreadId = platform::current_thread_id();
  mProductVersion = ReadFileVersion(platform::program_path());
  mStartFolder = platform::program_folder();
  mStartTick = platform::tick_count();
  mLastPresent = platform::millisecond_time();
  mNextPresent = mLastPresent.load();
  mDesktopWidth = platform::work_area().width;
  mDesktopHeight = platform::work_area().height;
  SetString("DIALOG_BUTTON_OK", L"OK");
  SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
  SetString("UPDATE_CHECK_TITLE", L"Update Check");
  SetString("UPDATE_CHECK_BODY",
            L"Checking if there are any updates available for this product ...");
  SetString("UP_TO_DATE_TITLE", L"Up to Date");
  SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
  SetString("NEW_VERSION_TITLE", L"New Version");
  SetString("NEW_VERSION_BODY",
            L"There is an update available for this product.  Would you like to visit the web "
            L"site to download it?");
  mWidgetManager = new WidgetManager(this);
  mResourceManager = new ResourceManager(this);
}

LarkAppBase::~LarkAppBase() {
  for (auto& image : mCursorImages) image.reset();
  Finish();
  // Its records hold shared images and sounds: it goes while their owners still exist.
  delete mResourceManager;
  mResourceManager = nullptr;
  for (Dialog* dialog : mDialogList) {
    if (mWidgetManager != nullptr) mWidgetManager->RemoveWidget(dialog);
    delete dialog;
  }
  mDialogList.clear();
  mDialogMap.clear();
  if (mInvisWindow) {
    mInvisWindow->set_user_data(nullptr);
    mInvisWindow.reset();
  }
  for (auto& [depth, widget] : mSafeDeleteList) delete widget;
  mSafeDeleteList.clear();
  delete mWidgetManager;
  mWidgetManager = nullptr;
  for (auto& entry : mSharedImageMap) {
    delete entry.second.mImage;
    entry.second.mImage = nullptr;
  }
  ReleaseOverlays();
  delete mDDInterface;
  mDDInterface = nullptr;
  if (mD3DInterface == mOwnedDisplay3D.get()) mD3DInterface = nullptr;
  mOwnedDisplay3D.reset();
  delete mMusicInterface;
  mMusicInterface = nullptr;
  // A manager handed in from outside stays its owner's.
  if (mOwnsSoundManager) delete mSoundManager;
  mSoundManager = nullptr;
  if (mMainWindow) {
    mMainWindow->set_user_data(nullptr);
    mMainWindow.reset();
  }
  WaitForLoader();
  mHandCursor.reset();
  mDraggingCursor.reset();
  mInstanceLock.reset();
  mDataLock.reset();
  {
    // Images the caller still holds live on without the application: releasing them later
    // must not reach back into it.
    std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
    for (MemoryImage* image : mMemoryImageSet) image->mApp = nullptr;
    mMemoryImageSet.clear();
  }
  if (gAppBase == this) gAppBase = nullptr;
  if (platform::debug_output_sink() == &gDebugOutputToLog) platform::set_debug_output_sink(nullptr);
}

void LarkAppBase::ClaimInstance() {
  if (mInstanceClaimed) return;
  mInstanceClaimed = true;
  // Asking for the switches needs no display, and another copy running changes nothing there.
  if (!mCommandLineRead) {
    AnswerHelpSwitch();
    Lark::SplitCommandLine(CommandLineArguments(mCommandLine),
                           [this](const std::string& name, const std::string&) {
                             if (name == "-screensaver") mScreenSaverMode = true;
                           });
  }
  if (mScreenSaverMode) mSingleInstance = false;
  // The window is not there yet: the later copies are listened for once it is (Init).
  platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::failed;
  mInstanceLock = platform::SingleInstance::lock(mProdName + "Mutex", &outcome);
  if (outcome == platform::SingleInstance::Outcome::already_running) OnSecondInstance();
  SetAppDataFolder(mCompanyName + "/" + mProdName);
  // The screen saver takes the data lock only to write (DataWrite).
  if (mScreenSaverMode || !mUsesPlayerData) return;

  std::string folder;
  const platform::FileLock::Outcome taken = TakeDataLock(&folder);
  // Without a data folder nothing of the player's is written anywhere.
  if (folder.empty()) return;
  if (taken == platform::FileLock::Outcome::held) {
    const std::string text =
        "cannot start: another copy of the program is using the player data in " + folder;
    vorna::channel::error().line() << text << std::endl;
    WriteErrorLine(text);
    DoExit(1);
  }
  // A folder that cannot be locked (the file system takes no locks) does not keep the player
  // from playing.
  if (taken == platform::FileLock::Outcome::failed)
    vorna::channel::warning().line()
        << "Data: cannot lock '" << folder << "' (" << platform::error_text(platform::last_error())
        << "); the run goes on without" << std::endl;
}

platform::FileLock::Outcome LarkAppBase::TakeDataLock(std::string* folder) {
  *folder = GetAppDataFolder();
  platform::FileLock::Outcome taken = platform::FileLock::Outcome::failed;
  if (folder->empty()) return taken;
  if (folder->size() > 1 && folder->back() == '/') folder->pop_back();
  mDataLock = platform::FileLock::take_folder(*folder, &taken);
  return taken;
}

bool LarkAppBase::BeginDataWrite() {
  if (mDataWriteDepth++ > 0) return mDataWriteAllowed;
  mDataWriteAllowed = true;
  // Any other run holds the lock from its start, or could have none and plays on without.
  if (!mScreenSaverMode) return true;
  std::string folder;
  if (TakeDataLock(&folder) != platform::FileLock::Outcome::held) return true;
  mDataWriteAllowed = false;
  if (!mDataHeldLogged) {
    mDataHeldLogged = true;
    vorna::channel::info().line() << "Screen saver: another copy of the program is using the "
                                     "player data; its settings and configuration are left to it"
                                  << std::endl;
  }
  return false;
}

void LarkAppBase::EndDataWrite() {
  if (--mDataWriteDepth > 0) return;
  // The screen saver lets go at once: a game may start beside it.
  if (mScreenSaverMode) mDataLock.reset();
}

void LarkAppBase::Init() {
  mMainThreadId = platform::current_thread_id();
  if (mShutdown) return;
  ClaimInstance();
  // Without a window system the program cannot run: say so and fail.
  std::string videoError;
  if (!platform::init_video(&videoError)) {
    vorna::channel::error().line() << "Video: " << videoError << std::endl;
    WriteErrorLine("cannot start: " + videoError);
    const std::wstring caption = GetString("YOU_NEED_DIRECTX", L"You need DirectX");
    const std::wstring text =
        GetString("APP_REQUIRES_DIRECTX",
                  L"This application requires DirectX to run.  You can get DirectX at "
                  L"https://www.libsdl.org/ (SDL2 video).");
    MessageBoxWide(text, caption, 0x10);
    DoExit(1);
  }
  platform::use_window_message_boxes();
  OnBeforeSettingsLoad();
  SetAppDataFolder(mCompanyName + "/" + mProdName);
  // Crash reports go to the user's state folder under the same names.
  vorna::set_crash_report_folder(mCompanyName.empty() ? mProdName : mCompanyName + "/" + mProdName);
  if (!mCommandLineRead) ReadCommandLine();
  if (!IsAbsolutePath(mDemoFileName)) mDemoFileName = GetAppDataFolder() + mDemoFileName;
  if (mPlayingBack) {
    std::string demoError;
    if (!LoadDemoFile(&demoError)) {
      ErrorBox(demoError);
      DoExit(1);
    }
  }
  LoadSettings();
  mSettingsLoaded = true;
  // From now on there is something to save: a termination signal ends the run through the loop.
  platform::hand_over_termination();
  if (!OnChangeDirectory(mStartFolder)) platform::change_directory(mStartFolder);
  OpenMainArchive();

  mNotifyMessage = platform::register_window_message("Notify" + mProdName);
  if (mInstanceLock) mInstanceLock->listen();

  // A played demo brings the seed of its recording.
  if (!mPlayingBack) mRandSeed = platform::tick_count();
  vorna::srand(mRandSeed);
  mFrameRandom.state = mRandSeed;
  SeedRandom(mRandSeed);

  platform::WindowOptions invisible;
  invisible.invisible = true;
  invisible.title = platform::wide_to_utf8(mTitle);
  mInvisWindow = platform::Window::create(invisible);
  AttachWindow(mInvisWindow.get());

  CreateBuiltInCursors();
  OnBeforeMainWindow();
  mWidgetManager->SetMouseMapping(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));
  CreateMainWindow();

  if (mSoundManager == nullptr) {
    mOwnsSoundManager = true;
    mSoundManager =
        new DSoundManager(mNoMusic ? nullptr : mMainWindow.get(), mFmodMusic, GetAppDataFolder());
    // A machine without sound plays the game silent.
    if (!mSoundManager->IsReady() && mMainWindow != nullptr && !mNoMusic)
      vorna::channel::warning().line()
          << "Sound: no audio device (" << platform::AudioDevice::last_open_error()
          << "); the game runs silent" << std::endl;
  }
  SetSfxVolume(mSfxVolume);
  mMusicInterface = CreateMusicBackend(mInvisWindow.get());
  SetMusicVolume(mMusicVolume);
  if (mScreenSaverMode) {
    mCursorNum = CURSOR_NONE;
    ApplyCursor();
  }
  OnInitDone();
  mPaintAllowed = true;
}

void LarkAppBase::OpenMainArchive() {
  // Every data read tries the archive first and then the disk; without "main.pak" in the start
  // folder the data comes from the disk alone.
  mMainArchiveProblem.clear();
  mMainArchiveFound = platform::path_exists("main.pak");
  if (!mMainArchiveFound) {
    mMainArchiveProblem = "main.pak: " + platform::error_text(platform::last_error());
    return;
  }
  PakInterfaceBase* reader = FindPakInterface();
  if (reader == nullptr) {
    mPakReader = std::make_unique<PakInterface>();
    reader = mPakReader.get();
  }
  auto* pak = dynamic_cast<PakInterface*>(reader);
  std::string reason = "no archive reader";
  if (pak == nullptr || !pak->AddArchive("main.pak", &reason)) {
    mMainArchiveProblem = "main.pak: " + reason;
    vorna::channel::warning().line()
        << "Data: cannot open " << mMainArchiveProblem << "; reading the disk" << std::endl;
  }
}

MusicInterface* LarkAppBase::CreateMusicBackend(platform::Window* invisibleWindow) {
  if (mNoMusic) return new MusicInterface();
  return new BassMusicInterface(invisibleWindow, [this](int code) { DoExit(code); });
}

void LarkAppBase::Start() {
  if (mShutdown) return;
  // Until loading is acknowledged the main thread runs above the loading thread. (The loop's
  // sleeps and clock need no finer timer resolution here: the kernel's sleeps and its monotonic
  // clock already have 1 ms resolution or better, so no call stands for it.)
  RaiseMainThreadPriority(!mLoadingAcknowledged);
  if (!mCursorThreadRunning) {
    mCursorThreadRunning = true;
    mCursorThread = std::thread([this] { CursorThreadMain(); });
  }
  if (mStartLoader) StartLoader();
  if (mMainWindow) {
    mMainWindow->show(platform::SW_SHOW);
    mMainWindow->raise();
  }
  const uint32_t started = platform::millisecond_time();
  mRunning = true;
  mLastInputTick = started;
  mLastTimerTick = started;
  RunLoop();
  ProcessSafeDeleteList();
  mRunning = false;
  RaiseMainThreadPriority(false);
  WaitForLoader();
  WriteLoopStatistics(started);
  OnLoopEnd();
  SaveSettings();
}

void LarkAppBase::WriteLoopStatistics(uint32_t started) {
  const uint32_t elapsed = platform::millisecond_time() - started;
  char line[256];
  std::snprintf(line, sizeof line, "Seconds       = %g\r\n", elapsed / 1000.0);
  platform::debug_output(line);
  std::snprintf(line, sizeof line, "Sleep Count   = %d\r\n", mSleepCount);
  platform::debug_output(line);
  std::snprintf(line, sizeof line, "Update Count  = %d\r\n", mUpdateCount);
  platform::debug_output(line);
  std::snprintf(line, sizeof line, "Draw Count    = %d\r\n", mPresentCount.load());
  platform::debug_output(line);
  std::snprintf(line, sizeof line, "Draw Time     = %d\r\n", mDrawTime);
  platform::debug_output(line);
  std::snprintf(line, sizeof line, "Screen Blt    = %d\r\n", mScreenBltTime);
  platform::debug_output(line);
  if (mDrawTime + mScreenBltTime > 0) {
    std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n",
                  mPresentCount.load() * 1000 / (mDrawTime + mScreenBltTime));
    platform::debug_output(line);
  }
}

void LarkAppBase::Finish() {
  if (mFinished) return;
  mFinished = true;
  Shutdown();
  // A 3-D choice changed during the run (by the player or by a fall-back) holds for the next.
  if (m3DChanged && mSettingsLoaded) {
    const uint8_t is3D[4] = {uint8_t(mDDInterface != nullptr && mDDInterface->mIs3D ? 1 : 0), 0, 0,
                             0};
    WriteRegistryValue("Is3D", 4, is3D, 4);
  }
  JoinThreads();
  if (!WriteDemoFile()) {
    WriteErrorLine("Demo file not saved: " + mDemoFileName + ": " +
                   platform::error_text(platform::last_error()));
    mExitStatus = 1;
  }
}

void LarkAppBase::Shutdown() {
  if (mMainThreadId != 0 && platform::current_thread_id() != mMainThreadId) {
    mShutdownRequested = true;
    return;
  }
  if (mShutdown) return;
  RecordDemoEnd();
  TakeDemoEndRecord();
  mAbortUpdateStep = true;
  mShutdown = true;
  OnShutdownStart();
  JoinThreads();
  if (mMusicInterface != nullptr) mMusicInterface->StopAllSongs();
  RememberWindowPosition();
  if (mMainWindow) mMainWindow->show(platform::SW_HIDE);
  if (mSettingsLoaded) SaveSettings();
}

void LarkAppBase::JoinThreads() {
  mShutdown = true;
  // The cursor thread may be waiting for the pointer to move.
  platform::wake_pointer_waiters();
  if (mCursorThread.joinable() && mCursorThread.get_id() != std::this_thread::get_id())
    mCursorThread.join();
  mCursorThreadRunning = false;
}

void LarkAppBase::DoExit(int code) {
  mShutdown = true;
  JoinThreads();
  WaitForLoader();
  ExitHandler handler;
  {
    std::lock_guard<std::mutex> lock(gExitMutex);
    handler = gExitHandler;
  }
  if (handler) handler(code);
  std::exit(code);
}

void LarkAppBase::RaiseMainThreadPriority(bool raised) {
  if (raised == mMainThreadRaised) return;
  std::string why;
  if (platform::set_current_thread_priority_raised(raised, &why)) {
    mMainThreadRaised = raised;
    return;
  }
  if (mPriorityRefusalLogged) return;
  mPriorityRefusalLogged = true;
  vorna::channel::info().line() << "The main thread keeps its priority (" << why << ")"
                                << std::endl;
}

void LarkAppBase::StartLoader() {
  if (mLoaderStarted) return;
  mLoaderPriority = true;
  mLoaderStarted = true;
  mLoaderThread = std::thread([this] { LoaderThreadMain(); });
}

void LarkAppBase::LoaderThreadMain() {
  LoadInBackground();
  char line[64];
  std::snprintf(line, sizeof line, "Resource Loading Time: %d\r\n",
                int(platform::tick_count() - mStartTick));
  platform::debug_output(line);
  mLoaderDone = true;
}

void LarkAppBase::WaitForLoader() {
  if (mLoaderThread.joinable() && mLoaderThread.get_id() != std::this_thread::get_id())
    mLoaderThread.join();
}

double LarkAppBase::LoadingProgress() const {
  if (mLoadingAcknowledged) return 1.0;
  const int total = mTasksTotal;
  if (!mLoaderStarted || total == 0) return 0.0;
  const double progress = double(mTasksDone) / total;
  return progress > 1.0 ? 1.0 : progress;
}

void LarkAppBase::OnNotifyMessage(uintptr_t wparam, intptr_t) {
  if (wparam != 0 || !mMainWindow) return;
  if (mMainWindow->minimized()) mMainWindow->show(platform::SW_RESTORE);
  mMainWindow->raise();
}

void LarkAppBase::OnSecondInstance() {
  if (!mSingleInstance) return;
  platform::SingleInstance::notify_first(mProdName + "Mutex");
  DoExit(0);
}

void LarkAppBase::UpdateFocusState() {
  const bool focus = mActive && !mMinimized;
  if (focus == mHasFocus) return;
  mHasFocus = focus;
  if (focus) {
    if (mMuteOnLostFocus) Unmute(true);
    mWidgetManager->WindowGotFocus();
    GotFocus();
  } else {
    if (mMuteOnLostFocus) Mute(true);
    mWidgetManager->WindowLostFocus();
    LostFocus();
    if (mMainWindow) mMainWindow->set_capture(false);
    mWidgetManager->ReleaseAllButtons();
  }
}

void LarkAppBase::ClearKeyStates() {
  std::fill(std::begin(mWidgetManager->mKeyDown), std::end(mWidgetManager->mKeyDown), false);
  mCtrlDown = false;
  mAltDown = false;
}

void LarkAppBase::HideWindowAndMute() {
  SetMusicVolume(0);
  if (mMainWindow) mMainWindow->show(platform::SW_HIDE);
  mIsHidden = true;
  ApplyCursor();
}

// --- Sound ---

void LarkAppBase::PlaySoundPanned(int id, int pan) {
  if (mSoundManager == nullptr) return;
  SoundInstance* instance = mSoundManager->CreateInstance(id);
  if (instance == nullptr) return;
  instance->SetPan(pan);
  instance->Play(false, true);
}

void LarkAppBase::PlaySoundId(int id) {
  if (mSoundManager == nullptr) return;
  SoundInstance* instance = mSoundManager->CreateInstance(id);
  if (instance != nullptr) instance->Play(false, true);
}

double LarkAppBase::GetMasterVolume() {
  return mSoundManager != nullptr ? mSoundManager->GetMasterVolume() : 0.0;
}

void LarkAppBase::SetMasterVolume(double volume) {
  mSfxVolume = volume;
  if (mSoundManager != nullptr) mSoundManager->SetMasterVolume(volume);
}

void LarkAppBase::SetMusicVolume(double volume) {
  mMusicVolume = volume;
  if (mMusicInterface != nullptr) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LarkAppBase::SetSfxVolume(double volume) {
  mSfxVolume = volume;
  if (mSoundManager != nullptr) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LarkAppBase::Mute(bool automatic) {
  ++mMuteCount;
  if (automatic) ++mAutoMuteCount;
  SetMusicVolume(mMusicVolume);
  SetSfxVolume(mSfxVolume);
}

void LarkAppBase::Unmute(bool automatic) {
  if (mMuteCount > 0) {
    --mMuteCount;
    if (automatic) --mAutoMuteCount;
  }
  SetMusicVolume(mMusicVolume);
  SetSfxVolume(mSfxVolume);
}

// --- Images ---

void LarkAppBase::RegisterMemoryImage(MemoryImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  mMemoryImageSet.insert(image);
}

void LarkAppBase::UnregisterMemoryImage(MemoryImage* image) {
  {
    std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
    mMemoryImageSet.erase(image);
  }
  ReleaseImageTexture(image);
}

void LarkAppBase::ReleaseImageTexture(MemoryImage*) {
  // Textures exist only on the 3-D display path, which releases them through its display.
}

void LarkAppBase::ReleaseImageLink(MemoryImage* image) { gImageLinkCache.ReleaseLink(image); }

void LarkAppBase::RefreshImagePalettes() {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  for (MemoryImage* image : mMemoryImageSet) image->ReinitDeviceData();
}

void LarkAppBase::FreeImageCaches() {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  for (MemoryImage* image : mMemoryImageSet) image->DropNativeData();
}

void LarkAppBase::ReleaseImageSurfaces() {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  for (MemoryImage* image : mMemoryImageSet) image->DeleteAllDerivedData();
}

void LarkAppBase::PurgeUnusedSharedImages() {
  if (!mCleanSharedImages) return;
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
    if (it->second.mRefCount == 0) {
      delete it->second.mImage;
      it = mSharedImageMap.erase(it);
    } else {
      ++it;
    }
  }
  mCleanSharedImages = false;
}

void LarkAppBase::DisableAlpha(bool disable) {
  if (disable == mAlphaDisabled) return;
  mAlphaDisabled = disable;
  if (mDDInterface == nullptr) return;
  mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
  mWidgetManager->InvalidateAll();
}

SharedImageHandle LarkAppBase::AcquireSharedImage(const std::string& path,
                                                  const std::string& variant, bool* created) {
  // Names differ only in letter case on the system the data was made for.
  const std::string key = boost::algorithm::to_lower_copy(path, std::locale::classic());
  const std::string keyVariant = boost::algorithm::to_lower_copy(variant, std::locale::classic());
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  auto [it, made] = mSharedImageMap.try_emplace(std::make_pair(key, keyVariant));
  if (created != nullptr) *created = made;
  if (made) {
    if (!path.empty() && path[0] == '!')
      it->second.mImage = CreateSurfaceImage();
    else
      it->second.mImage = GetImage(path, false);
  }
  return SharedImageHandle(&it->second);
}

MemoryImage* LarkAppBase::GetImage(const std::string& path, bool commitBits) {
  if (MemoryImage* link = gImageLinkCache.ImageForLink(path, commitBits)) return link;
  std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(path, true);
  if (decoded == nullptr) return nullptr;
  MemoryImage* image = NewImageFromFile(this, *decoded, path, commitBits);
  if (mPurgeLoadedBits)
    image->PurgeBits();
  else
    image->mPurgeAfterUpload = false;
  return image;
}

// With a 2-D display, loaded images are surface images, so they can move into video memory.
MemoryImage* LarkAppBase::CreateSurfaceImage() {
  if (mDDInterface != nullptr) return new DDImage(mDDInterface);
  return new MemoryImage(this);
}

DDImage* LarkAppBase::CopyImage(Image* image) {
  return CopyImage(image, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

DDImage* LarkAppBase::CopyImage(Image* image, const Rect& rect) {
  auto* copy = new DDImage(mDDInterface);
  copy->Create(rect.mWidth, rect.mHeight);
  Graphics g(copy);
  g.DrawImage(image, -rect.mX, -rect.mY);
  copy->mNumRows = image->mNumRows;
  copy->mNumCols = image->mNumCols;
  if (image->mAnimInfo) copy->mAnimInfo = std::make_unique<AnimInfo>(*image->mAnimInfo);
  return copy;
}

void LarkAppBase::KeepInSurface(MemoryImage* image) {
  if (auto* surface_image = dynamic_cast<DDImage*>(image)) surface_image->mWantsSurface = true;
}

std::string LarkAppBase::ReadFileVersion(const std::string&) { return LARK_PROGRAM_VERSION; }

}  // namespace Lark

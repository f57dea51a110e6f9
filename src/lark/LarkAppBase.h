#pragma once
// The framework's application object, one per process, reached through gAppBase. It owns the main
// window and an invisible one, the display, the widget manager, the sound manager and the music
// interface; it runs the main loop with its timing, turns window messages into widget input at the
// loop's safe point, shows the cursors and offers dialogs, message boxes, links, the clipboard,
// shared images and the string table.
//
// Calling order: construct, Init, Start (returns when the loop ends), destroy.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/Buffer.h"
#include "lark/DrawStats.h"
#include "lark/Point.h"
#include "lark/Ratio.h"
#include "lark/Rect.h"
#include "lark/graphics/SharedImage.h"
#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/DialogListener.h"
#include "platform/FileLock.h"
#include "platform/WindowMessages.h"
#include "vorna/Random.h"

class PakInterface;

namespace platform {
namespace dd {
struct WindowFrame;
}  // namespace dd
class MaskCursor;
class SingleInstance;
class Window;
}  // namespace platform

namespace Lark {

class BaseCursorDrawer;
class DDImage;
class DDInterface;
class Dialog;
class Display3D;
class Font;
class Image;
class MemoryImage;
class MusicInterface;
class NativeDisplay;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

// The numbered cursors.
enum AppCursorNumber {
  CURSOR_ARROW = 0,
  CURSOR_HAND_POINT = 1,
  CURSOR_HAND_DRAG = 2,
  CURSOR_IBEAM = 3,
  CURSOR_NOT_ALLOWED = 4,
  CURSOR_MOVE = 5,
  CURSOR_SIZE_NESW = 6,
  CURSOR_SIZE_NS = 7,
  CURSOR_SIZE_NWSE = 8,
  CURSOR_SIZE_WE = 9,
  CURSOR_WAIT = 10,
  CURSOR_NONE = 11,
  CURSOR_CUSTOM = 12,
  NUM_CURSORS = 13
};

// The application is the listener of its dialogs and of the buttons that choose to report to it.
class LarkAppBase : public ButtonListener, public DialogListener {
 public:
  // The main loop's update states.
  enum {
    UPDATESTATE_MESSAGES = 0,
    UPDATESTATE_PROCESS_1 = 1,
    UPDATESTATE_PROCESS_2 = 2,
    UPDATESTATE_PROCESS_DONE = 3
  };

  LarkAppBase();
  ~LarkAppBase() override;
  LarkAppBase(const LarkAppBase&) = delete;
  LarkAppBase& operator=(const LarkAppBase&) = delete;

  // --- Life cycle ---
  virtual void Init();
  virtual void Start();
  virtual void Shutdown();
  // The end of the run, once the loop is over and before the application goes: shuts down (when
  // that has not happened), stores a 3-D choice changed during the run, joins the threads and
  // saves the demo being recorded. Runs once; the destructor calls it too. A recording that
  // could not be saved is said on the standard error stream and makes mExitStatus 1, so whoever
  // reads the exit status calls this first.
  void Finish();
  // Ends the process with the code after joining the application's threads. Tests install an
  // exit handler (SetExitHandler) that is called instead of ending the process.
  [[noreturn]] void DoExit(int code);
  using ExitHandler = std::function<void(int code)>;
  static void SetExitHandler(ExitHandler handler);

  virtual void OnInitDone() {}
  virtual void OnShutdownStart() {}
  virtual void OnLoopEnd() {}
  virtual void LoadInBackground() {}
  virtual void OnLoadingDone() {}
  virtual void SaveSettings();
  virtual void LoadSettings();
  virtual void OnBeforeSettingsLoad() {}
  virtual void OnBeforeMainWindow() {}
  virtual void OnBeforeDisplayInit() {}
  virtual void OnAfterDisplayInit() {}
  virtual bool OnChangeDirectory(const std::string&) { return false; }
  virtual void OnNotifyMessage(uintptr_t wparam, intptr_t lparam);
  // A played-back input, as the window message that the recorded run received (the pointer in
  // window coordinates): for layers that read the window's input themselves rather than the
  // widget manager's. Live input is ignored while a playback runs.
  virtual void OnReplayedInput(const platform::Message&) {}
  // True while the updates follow a demo (recording or playing back): time-driven parts of the
  // program then step once for each update instead of by the clock, so a playback repeats them.
  bool IsDemoStepping() const { return mRecording || IsReplaying(); }
  virtual void OnSecondInstance();
  // Before anything of the user's is read to be written again (the configuration, the settings,
  // the player's data), once a run; Init calls it when the application has not. A help switch
  // is answered first. Then a later copy of the program hands over to the first one and leaves
  // (OnSecondInstance); and the run takes the lock of its data folder (GetAppDataFolder, the
  // folder itself: nothing planted in it under any name can keep the lock from being had), so
  // that two runs never write one user's data at once, also when they cannot see each other's
  // single-instance lock (another runtime folder). A run that finds the data held says so in one
  // line on the standard error stream and ends with status 1, having written nothing; one whose
  // folder can hold no lock plays on, with a warning in the log. A screen saver ("-screensaver")
  // runs beside the game: it never hands over and holds the data lock only while it writes
  // (DataWrite), and the player's data is not its to write.
  void ClaimInstance();
  // Held round every write of the user's settings and configuration. A run holds the lock of the
  // player data from its start (ClaimInstance), and its writes go. A screen saver takes the lock
  // for the length of the write alone, and writes nothing while another copy of the program holds
  // it: what that copy saved is never overwritten with what the screen saver read at its start.
  // A game started beside the screen saver finds the data free but for those moments (a start
  // in one of them leaves with its line, as beside another game). Guards nest: an inner one goes
  // the outer one's way.
  class DataWrite {
   public:
    explicit DataWrite(LarkAppBase* app) : mApp(app), mAllowed(app->BeginDataWrite()) {}
    ~DataWrite() { mApp->EndDataWrite(); }
    DataWrite(const DataWrite&) = delete;
    DataWrite& operator=(const DataWrite&) = delete;
    // False: another copy holds the player data; nothing may be written.
    bool Allowed() const { return mAllowed; }

   private:
    LarkAppBase* mApp;
    bool mAllowed;
  };
  virtual MusicInterface* CreateMusicBackend(platform::Window* invisibleWindow);
  // Opens "main.pak" of the start folder through the process's archive reader. An archive that
  // is missing or refused leaves its reason in MainArchiveProblem.
  void OpenMainArchive();
  // Why "main.pak" serves no data ("main.pak: " and the reader's reason, also for a missing
  // archive), or empty when it was opened. The data may still come from the disk; a start-up
  // that misses its data names this.
  const std::string& MainArchiveProblem() const { return mMainArchiveProblem; }
  // A "main.pak" was there to open (whether it opened or was refused).
  bool MainArchiveFound() const { return mMainArchiveFound; }
  virtual void GotFocus() {}
  virtual void LostFocus() {}
  virtual void OnModalOpen() {}
  virtual void OnModalClose() {}
  virtual void HideWindowAndMute();
  void StartLoader();
  void WaitForLoader();
  double LoadingProgress() const;
  void UpdateFocusState();
  void ClearKeyStates();

  // --- Main loop and timing ---
  virtual void RunLoop();
  virtual bool UpdateApp();
  // One step of the main loop; false once the loop is to end.
  virtual bool UpdateAppStep(bool* updated = nullptr);
  virtual bool Process(bool allowSleep = true);
  virtual bool ProcessUnfixed();
  virtual bool DoUpdateFrames();
  virtual void UpdateFrames();
  // Runs in every update right after its number moves on, before the widgets update: what a demo
  // records here (settings, files) carries the number of the update that made it.
  virtual void OnUpdateCounted() {}
  virtual void RunFractionalUpdate(float fraction);
  virtual bool DrawDirtyStuff();
  virtual void Redraw(int);
  virtual void DeferWidgetDeletion(Widget* widget);
  void ProcessSafeDeleteList();
  void AccumulateFrameTime();
  // Milliseconds until the next frame may be shown (0: now): one frame for each refresh of the
  // display, counted from the last shown.
  int DrawWaitMs(uint32_t now) const;
  // How many refreshes one frame of the unpaced loop spans: 1, or while the screen is still (its
  // last frames drew nothing and no message but the loop's timer came) as many as fit in about
  // 34 ms, so that a still screen wakes the loop some 30 times a second instead of at every
  // refresh. Each such frame carries the updates of all its refreshes: the pace stays.
  int StillFrameSpan(double refreshStep) const;
  // The idle check, at most once a second from DrawDirtyStuff: in a window, outside screen-saver
  // mode, the game blanks (no updates, draws or presents) once the desktop's user has been idle
  // longer than its screen saver's timeout less 2 s, so the screen saver starts over a still
  // game; input unblanks it with the whole widget tree to draw again. Where the desktop cannot
  // tell (no window system, no X11 screen-saver extension) blanking stays off.
  void CheckIdleBlanking(uint32_t now);
  // The loop's step while blanked: the idle check only, then a sleep; false instead of the
  // sleep when sleeping is not allowed.
  bool IdleBlankedStep(bool allowSleep);
  void SetIdleBlanked(bool blanked);
  // The main thread runs above normal priority from the loop's start until loading is
  // acknowledged (or the loop ends); a refusal is logged once and changes nothing else.
  void RaiseMainThreadPriority(bool raised);

  // --- Windows, display and input ---
  virtual void CreateMainWindow();
  int InitDisplay();
  // Full screen: the pointer maps through the rectangle the frame is shown in, fitted into the
  // window's real size (width x height) as the display shows it; a window keeps the display's
  // own mapping.
  void MapPointerToWindow(int width, int height);
  virtual void ChangeDisplayMode(bool windowed, bool is3D, bool force);
  virtual void ChangeDisplayModeWindowed(bool windowed);
  virtual void ReapplyDisplayMode();
  void SwitchHardwareAcceleration(bool is3D, bool reinitialise);
  virtual intptr_t WindowProc(platform::Window* window, uint32_t message, uintptr_t wparam,
                              intptr_t lparam);
  bool ReplayDeferredMessages(bool oneOnly);
  // In screen-saver mode every message passes here first: true, with the result, when it was
  // handled here. Input (more than 3 pointer moves, a key, a button), a close or the loss of
  // activation ends the program by posting WM_CLOSE to the main window.
  bool ScreenSaverFilter(platform::Window* window, uint32_t message, uintptr_t wparam,
                         intptr_t lparam, intptr_t* result);
  virtual bool OnKeyDownHook(int, bool, bool) { return false; }
  virtual bool HandlesSystemChar(int character);
  virtual bool MayRestoreWindow() { return !mDisabled; }
  virtual void OnCloseRequest() {}
  // Two hooks kept for applications that derive from this one; the framework never calls them.
  virtual void ReservedHook() {}
  virtual bool ReservedQuery(int, int) { return false; }
  virtual bool OnDebugKey(int key);
  // The display the application makes; a layer above or a test may make another kind.
  virtual DDInterface* NewDisplay();

  // --- Cursors ---
  virtual void SetCursor(int cursor);
  int GetCursor() const { return mCursorNum; }
  void UseImageCursors(bool on);
  void SetCursorImage(int number, Image* image);
  void SetCursorBitmap(int number, const std::shared_ptr<BaseCursorDrawer>& drawer);
  virtual void ApplyCursor();
  void CursorThreadMain();
  // One pass of the cursor thread's body: true while the drawn cursor is left behind the
  // pointer for a frame to draw (the thread looks again 10 ms later); false when nothing is left
  // to do until the pointer changes, which the thread then waits for.
  bool CursorThreadStep();

  // --- Sound ---
  virtual void PlaySoundPanned(int id, int pan);
  virtual void PlaySoundId(int id);
  virtual double GetMasterVolume();
  virtual double GetMusicVolume() { return mMusicVolume; }
  virtual double GetSfxVolume() { return mSfxVolume; }
  virtual bool IsMuted() { return mMuteCount > 0; }
  virtual void SetMasterVolume(double volume);
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual void Mute(bool automatic);
  virtual void Unmute(bool automatic);

  // --- Services ---
  virtual Dialog* CreateDialog(int id, bool modal, const std::wstring& header,
                               const std::wstring& lines, const std::wstring& footer,
                               int buttonMode);
  virtual Dialog* ShowDialog(int id, bool modal, const std::wstring& header,
                             const std::wstring& lines, const std::wstring& footer, int buttonMode);
  virtual void AttachDialog(int id, Dialog* dialog);
  virtual void AttachDialogWidget(Dialog* dialog);
  virtual void CloseDialogWidget(Dialog* dialog);
  // Closes and removes the dialog with that id; false when there is none.
  virtual bool CloseDialog(int dialogId);
  virtual bool CloseDialogById(int id, bool remove, bool destroy);
  virtual Dialog* FindDialog(int id);
  virtual int DialogCount();
  void OnDialogButtonPress(int dialogId, int buttonId) override;
  void OnDialogButtonRelease(int dialogId, int buttonId) override;

  virtual void EnterSystemMessage();
  virtual void LeaveSystemMessage();
  virtual int MessageBoxWide(const std::wstring& text, const std::wstring& caption, int type);
  virtual int MessageBoxNarrow(const std::string& text, const std::string& caption, int type);
  // A fatal error's box; the text also goes to the standard error stream (WriteErrorLine), so
  // it is not lost where no box can be shown. While it is up, a termination signal ends the
  // program with status 1 at once, and so does closing the box without its OK (DoExit).
  virtual void ErrorBox(const std::string& text);
  virtual void ErrorBoxWide(const std::wstring& text);
  // Writes the text on the standard error stream as one line: the program's file name, ": " and
  // the text with its line breaks turned into spaces.
  void WriteErrorLine(const std::string& text);
  virtual void AppendScreenSaverLog(const std::string& text);

  virtual bool OpenLink(const std::string& url, bool shutdownAfter = false);
  virtual void OnLinkOpenFailed(const std::string& url);
  virtual void OnLinkOpened(const std::string& url);

  // The clipboard holds UTF-8 text.
  virtual void CopyToClipboard(const std::string& text);
  virtual std::string GetClipboardText();

  std::wstring GetString(const std::string& id, const std::wstring& defaultText) const;
  void SetString(const std::string& id, const std::wstring& text);

  void SetUserDataSubPath(const std::string& subPath);
  std::string GetUserDataFolder();
  virtual std::string ReadFileVersion(const std::string& path);
  virtual std::string BuildCrashText();
  virtual std::string CrashAttachmentPath() { return std::string(); }
  virtual void AddCrashReportFields(std::map<std::string, std::string>&) {}

  // Every memory image registers itself when it is made and unregisters when it is destroyed.
  void RegisterMemoryImage(MemoryImage* image);
  // Also drops the image's texture.
  void UnregisterMemoryImage(MemoryImage* image);
  // Asks the display to drop the image's texture; nothing while there is no display.
  void ReleaseImageTexture(MemoryImage* image);
  // Releases one reference of an image-link texture that a sub-image held.
  void ReleaseImageLink(MemoryImage* image);
  virtual void RefreshImagePalettes();
  virtual void FreeImageCaches();
  virtual void ReleaseImageSurfaces();
  void PurgeUnusedSharedImages();
  virtual void DisableAlpha(bool disable);

  // True when the display draws through the 3-D device.
  bool IsHardwareDrawing() const { return mDisplayIs3D; }
  // The screen's pixel format; null while there is no display.
  NativeDisplay* GetNativeDisplay() const { return mNativeDisplay; }
  // Guards the set of memory images, the shared-image table and the software cursor.
  std::recursive_mutex& GetDisplayLock() { return mDisplayLock; }
  int GetDisplayWidth() const { return mWidth; }
  int GetDisplayHeight() const { return mHeight; }
  Point GetGameAreaOffset() const { return Point(0, 0); }

  // The 512-entry table of the additive software drawing: entry i is min(i, 255).
  static const uint8_t* DefaultSaturationTable();

  // A handle on the image shared under a path and variant, made on first request: a path
  // beginning with '!' gives a new blank image, any other is loaded with GetImage. created tells
  // whether this call made the record. The handle holds no image when loading failed.
  virtual SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                               bool* created);
  // A new image loaded from a file, owned by the caller; null when it cannot be loaded. An image
  // link stands first; otherwise the file is decoded (with its separate alpha image, if any).
  // With mPurgeLoadedBits the pixels are purged at once, else they stay after an upload.
  virtual MemoryImage* GetImage(const std::string& path, bool commitBits);
  // A new blank image of the display's kind, owned by the caller.
  virtual MemoryImage* CreateSurfaceImage();
  // A new image of the display, owned by the caller, into which the image is drawn whole (or,
  // with a rectangle, the image shifted by the rectangle's origin into an image of its size); the
  // copy takes over the source's cell grid and animation information.
  DDImage* CopyImage(Image* image);
  DDImage* CopyImage(Image* image, const Rect& rect);
  // Asks the 2-D display to keep the image in one of its surfaces; the base has no surfaces.
  virtual void KeepInSurface(MemoryImage* image);

  // --- State ---
  uint8_t mAdd8BitMaxTable[512];
  std::set<MemoryImage*> mMemoryImageSet;
  // Set when a shared image's last handle lets go; the application then deletes unreferenced
  // shared images under the display lock.
  std::atomic<bool> mCleanSharedImages{false};
  // Loaded images give up their memory pixels once they are made.
  bool mPurgeLoadedBits = false;
  NativeDisplay* mNativeDisplay = nullptr;
  bool mDisplayIs3D = false;
  // The shared images by path and variant; the table owns the images.
  std::map<std::pair<std::string, std::string>, SharedImageRecord> mSharedImageMap;

  // Identity.
  std::string mCompanyName;
  std::string mProdName = "Product";
  std::wstring mTitle = L"LarkApp";
  std::string mRegKey;
  std::string mStartFolder;
  std::string mProductVersion;
  uint32_t mRandSeed = 0;
  // The numbers what is drawn takes (a sparkle placed as a frame is drawn): frames follow the
  // machine's speed, the game's own sequence only the updates.
  vorna::RandomSequence mFrameRandom;
  uint32_t mStartTick = 0;
  uint32_t mMainThreadId = 0;
  uint32_t mPrimaryThreadId = 0;
  std::map<std::string, std::wstring> mStringTable;
  std::string mDemoPrefix = "larkapp";
  std::string mDemoFileName = "larkapp.dmo";

  // Window and display.
  int mWidth = 640;
  int mHeight = 480;
  int mDesktopWidth = 0;
  int mDesktopHeight = 0;
  int mPreferredX = -1;
  int mPreferredY = -1;
  bool mIsWindowed = true;
  bool mIsPhysWindowed = true;
  bool mForceFullscreen = false;
  bool mForceWindowed = false;
  bool mIsHidden = false;
  bool mPaintAllowed = false;
  std::unique_ptr<platform::Window> mMainWindow;
  std::unique_ptr<platform::Window> mInvisWindow;
  // Where the display finds the main window: kept up to date from mMainWindow.
  std::unique_ptr<platform::dd::WindowFrame> mWindowFrame;
  DDInterface* mDDInterface = nullptr;
  Display3D* mD3DInterface = nullptr;
  // The 3-D display the application made itself when none was handed in (see CreateMainWindow).
  std::unique_ptr<Display3D> mOwnedDisplay3D;
  int mFullScreenBits = 32;
  bool mIs3D = true;                // the "Is3D" setting
  bool mSoftVSyncWait = false;      // never changed
  bool mEnableAspectHack = false;   // never changed
  bool mWidenDrawBuffer = false;    // never changed
  Ratio mAspectHackRatio{4, 3};     // never changed
  bool mGDISurfaceInFront = false;  // a system message box put the desktop's surface in front
  Rect mScreenBounds;
  bool m3DChanged = false;
  Rect mGameAreaRect;
  Ratio mAspect{4, 3};
  bool mAlphaDisabled = false;
  bool mAllowPageFlip = true;
  // Set on a tablet computer; the edit widget then moves the system caret.
  bool mTabletPC = false;
  int mCursorAreaWidth = 64;
  int mCursorAreaHeight = 64;

  // Timing and loop.
  int mFrameTime = 10;
  int mCurrentFrameTime = 10;
  double mUpdateMultiplier = 1.0;
  int mRefreshRate = 100;
  bool mVSyncUpdates = false;
  std::atomic<bool> mVSyncBroken{false};
  bool mWaitForVSync = false;
  bool mAllowSleep = false;
  bool mVariableRate = false;
  bool mPaused = false;
  int mUpdateState = UPDATESTATE_MESSAGES;
  int mStepMode = 0;
  bool mStartLoader = true;
  double mUpdateFTimeAcc = 0.0;
  double mUpdateFractionAcc = 0.0;
  uint32_t mLastTime = 0;
  int mStepsSinceDraw = 0;
  bool mHasPendingDraw = true;
  bool mLastDrawWasEmpty = false;
  // Frames in a row that drew nothing, since the last message other than the loop's timer.
  int mStillFrames = 0;
  // When the loop last asked for a later copy's wake-up.
  uint32_t mLastInstanceCheck = 0;
  bool mInstanceChecked = false;
  bool mDrawing = false;
  std::atomic<uint32_t> mLastPresent{0};
  std::atomic<uint32_t> mNextPresent{0};
  std::atomic<uint32_t> mPresentEnd{0};
  int mUpdateAppDepth = 0;
  int mUpdateCount = 0;
  int mSleepCount = 0;
  std::atomic<int> mPresentCount{0};
  int mScreenUpdates = 0;
  int mDrawTime = 0;
  int mScreenBltTime = 0;
  int mRateCheckCount = 0;
  uint32_t mRateCheckTime = 0;
  int mRateCheckFast = 0;
  std::list<std::pair<int, Widget*>> mSafeDeleteList;
  bool mIdleBlanked = false;
  uint32_t mLastIdleCheck = 0;
  // The desktop's screen-saver settings, read every 10 s: whether it is on and the idle time
  // that blanks the game.
  bool mSaverSettingsRead = false;
  uint32_t mLastSaverSettingsRead = 0;
  bool mDesktopSaverEnabled = false;
  uint32_t mIdleLimitMs = 0;
  bool mIdleUnknownLogged = false;
  // The main thread's raised priority, and whether a refusal was logged.
  bool mMainThreadRaised = false;
  bool mPriorityRefusalLogged = false;
  // The screen-saver filter: the pointer's place when the window was made, the moves since,
  // and the close it started.
  bool mSaverPointerKnown = false;
  int mSaverPointerX = 0;
  int mSaverPointerY = 0;
  int mSaverMoves = 0;
  bool mSaverClosing = false;
  bool mRunning = false;

  // Threads and life-cycle flags shared with them.
  std::atomic<bool> mShutdown{false};
  std::atomic<bool> mAbortUpdateStep{false};
  std::atomic<bool> mShutdownRequested{false};
  // The process's exit status once the run has ended (Finish): 1 when it ended on a failure (a
  // damaged demo, a recording that could not be saved), else 0.
  int mExitStatus = 0;
  bool mFinished = false;
  std::atomic<bool> mCursorThreadRunning{false};
  std::atomic<bool> mLoaderStarted{false};
  std::atomic<bool> mLoaderDone{false};
  std::atomic<bool> mLoaderPriority{false};
  bool mLoadingAcknowledged = false;
  std::atomic<int> mTasksTotal{0};
  std::atomic<int> mTasksDone{0};
  bool mSettingsLoaded = false;
  bool mSingleInstance = true;
  // False for a run that reads and writes nothing of the player's (the crash report's process):
  // it takes no lock of the player data, so it never keeps a game from starting and is never
  // kept from running by one.
  bool mUsesPlayerData = true;
  bool mScreenSaverMode = false;
  bool mCommandLineRead = false;
  bool mPlayingBack = false;
  bool mRecording = false;
  uint32_t mNotifyMessage = 0;

  // Sound.
  double mMusicVolume = 0.85;
  double mSfxVolume = 0.85;
  int mMuteCount = 0;
  int mAutoMuteCount = 0;
  bool mMuteOnLostFocus = true;
  bool mNoMusic = false;
  bool mFmodMusic = false;
  // The sound-effect manager the resources load into; null when there is none. The application
  // deletes the one Init made.
  SoundManager* mSoundManager = nullptr;
  bool mOwnsSoundManager = false;
  MusicInterface* mMusicInterface = nullptr;

  // Input.
  // The application window has the focus.
  bool mActive = true;
  bool mMinimized = false;
  bool mDisabled = false;
  bool mHasFocus = true;
  bool mMouseIn = false;
  bool mCtrlDown = false;
  bool mAltDown = false;
  bool mDebugKeysEnabled = false;
  bool mInSystemMessage = false;
  uint32_t mLastInputTick = 0;
  uint32_t mLastTimerTick = 0;
  uint32_t mResumeTick = 0;
  uint32_t mLastMonitorPowerTick = 0;
  std::deque<platform::Message> mDeferredMessages;

  // Cursors.
  std::atomic<int> mCursorNum{CURSOR_ARROW};
  bool mCustomCursorsEnabled = false;
  std::shared_ptr<BaseCursorDrawer> mCursorImages[NUM_CURSORS];
  std::unique_ptr<platform::MaskCursor> mHandCursor;
  std::unique_ptr<platform::MaskCursor> mDraggingCursor;
  bool mSysCursor = true;
  std::atomic<bool> mCursorChanged{false};
  // A system cursor shown in place of the numbered cursor while it is not 0 (a movie's cursor).
  int mOverrideCursor = 0;

  // Services.
  std::map<int, Dialog*> mDialogMap;
  std::list<Dialog*> mDialogList;
  bool mLinkPending = false;
  bool mShutdownAfterLink = false;
  std::string mPendingLink;
  uint32_t mLinkOpenTick = 0;
  bool mScreenSaverLogStarted = false;
  std::string mUserDataSubPath;
  std::string mUserDataFolder;

  WidgetManager* mWidgetManager = nullptr;
  // The resource manager, made with the application and deleted with it; a layer above may
  // put a manager of its own kind in its place (deleting this one).
  ResourceManager* mResourceManager = nullptr;

  // --- Settings and command line (LarkAppSettings.cpp) ---
  // Values live in the settings store under the application's key (mRegKey); a name with '\\'
  // names a value of a sub-key. Recorded and replayed like every other outside input.
  bool WriteRegistryValue(const std::string& valueName, int type, const uint8_t* data, int size);
  bool WriteRegistryString(const std::string& valueName, const std::string& text);
  // size: in, the capacity of data; out, the value's length.
  bool ReadRegistryValue(const std::string& valueName, int* type, uint8_t* data, int* size,
                         int rootKey = 0);
  bool ReadRegistryBool(const std::string& valueName, bool* out);
  bool ReadRegistryInt(const std::string& valueName, int* out);
  // A text setting read and written straight in the store: neither recorded nor replayed, for
  // the playback tools, which must leave the demo stream alone. Empty when missing, not text or
  // longer than the capacity.
  std::string ReadUnrecordedSetting(const std::string& valueName, int capacity);
  bool WriteUnrecordedSetting(const std::string& valueName, const std::string& text);
  // Whether OpenGL here draws on a 3-D device, not on a software rasteriser (which is no 3-D
  // device). The first run asks in a child process, so that this one maps no GL library, and
  // keeps the renderer's name as Test3D\Renderer (unrecorded); later runs read it.
  bool HasHardware3DDevice();
  void ReadCommandLine();
  void SplitCommandLine(const std::string& text);
  // A help switch ("--help", "-help", "-h" or "-?") prints the switches on the standard output
  // and ends the program with 0; an unknown switch ends it with 1 after the message box, the
  // same line on the standard error stream and the switches there.
  virtual void ApplySwitch(const std::string& name, const std::string& value);
  // The switches the program takes: a heading line, then one line per switch.
  virtual std::string SwitchList();
  static bool IsHelpSwitch(const std::string& name);
  // Answers a help switch of the command line before anything starts (no display needed).
  void AnswerHelpSwitch();
  int FindNewestDemoNumber(const std::string& prefix, int keep, bool makeRoom);
  // The program's arguments, joined (set by main; empty for none).
  std::string mCommandLine;
  // The "DeveloperKeys" setting: Ctrl+Alt+D switches the developer keys only when it is on.
  bool mDeveloperKeysAllowed = false;
  // The short sound Ctrl+Alt+D plays as it turns the developer keys on or off, and Alt+R after
  // the marked constants were read again: a WAV file read through the data archive (the data
  // set ships it), played as the system's sound player plays a sound, outside the sound
  // manager and its volume. Nothing plays where the file does not exist.
  std::string mDeveloperKeysSound = "data/sounds/developer_keys.wav";
  // Developer keys: the statistics overlay, its mode (0 statistics, 1 mouse position) and the
  // wireframe view.
  bool mShowInfoOverlay = false;
  int mInfoMode = 0;
  bool mWireframe = false;
  // "InProgress" was 0 at start: the previous run ended cleanly.
  bool mLastShutdownWasGraceful = true;

  // --- Developer keys and diagnostics (LarkAppDebugKeys.cpp) ---
  // Plays mDeveloperKeysSound once in the background; false when nothing started.
  bool PlayDeveloperKeysSound();
  // Saves the screen as the next numbered PNG in the data folder's "_screenshots".
  void TakeScreenshot();
  // Writes every memory image with a thumbnail and an HTML table of their memory into the data
  // folder's "_dump", made anew.
  void DumpImageList();
  void ShowVideoStats();
  // The overlay images, redrawn before the frame is drawn (DrawDirtyStuff's first step).
  void DrawInfoOverlay();
  // The statistics overlay's lines as they stand now.
  std::vector<std::string> InfoOverlayLines();
  void DrawMouseOverlay(int x, int y);
  void DrawDemoTimeOverlay();
  void UpdateOverlays();
  // Draws the overlay images into the screen image just before it is presented.
  void PlaceOverlays();
  void ResetDrawStats();
  int GetMemoryUsageMB();
  int GetPeakMemoryUsageMB();
  // Drops the overlay images and their font while the display still exists.
  void ReleaseOverlays();
  // The per-frame drawing statistics (the drawing code adds to them through AddDrawStat, from
  // any thread) and their maxima, which are cleared every 100 frames.
  std::atomic<int64_t> mDrawStats[NUM_DRAWSTATS] = {};
  int mDrawStatsMax[NUM_DRAWSTATS] = {};
  int mDrawStatsCountdown = 100;
  std::unique_ptr<MemoryImage> mOverlayImage;
  std::unique_ptr<MemoryImage> mDemoTimeImage;
  std::unique_ptr<Font> mOverlayFont;
  uint64_t mFpsTimerStart = 0;
  int mFpsFrames = 0;
  int mFps = 0;
  bool mOverlayRefreshNow = true;
  uint32_t mDemoTimeShownAt = 0;
  bool mDemoTimeShown = false;
  // How long the image dump waits between its attempts to make its folder.
  int mDumpRetryMs = 100;

  // --- Demo recording and playback (LarkAppDemo.cpp) ---
  void RecordTimingDelta();
  bool ReadDemoRecordHeader(bool ignored = false);
  // Writes a whole record header (delta, mouse flag, type) for the current update.
  void RecordDemoHeader(bool mouse, int type);
  // Recording: the record that ends the recording (a close, 6), written once where the shutdown
  // begins, whatever began it (a closed window, the game's own exit, a termination signal). Its
  // playback shuts down at the same update, before the shutdown's own recorded reads.
  void RecordDemoEnd();
  // Playing back, at the start of a shutdown: when the next record is the recording's end, due
  // now, it belongs to this shutdown and is taken, so the shutdown's reads find their records.
  void TakeDemoEndRecord();
  // Saves the recording: to a new file beside the demo file, renamed over it once complete, so
  // an older recording of the name stays whole until then. False (logged, the older recording
  // kept) when it could not be saved; true when saved or not recording.
  bool WriteDemoFile();
  bool LoadDemoFile(std::string* errorText);
  void ReplayDataBlock(Buffer& buffer);
  void ReplayString(std::string& text);
  bool ReadBufferFromFile(const std::string& path, Buffer& buffer, bool noReplay = false);
  void RecordDisplaySettings();
  // A transfer's changed result (its id, state and text; no text for state 2), for the HTTP
  // transfer: recorded while recording; while playing back the recorded result replaces the
  // live one, and false means there is none to take (stopped or damaged playback).
  void RecordTransferResult(int transferId, int state, const std::string& text);
  bool ReplayTransferResult(int* transferId, int* state, std::string* text);
  // Records a window message before it is handled.
  void RecordDemoMessage(const platform::Message& message);
  // Applies every record due at the current update.
  void StepDemoPlayback();
  // Playing back: applies the due records, then whether the next update may run (the loading
  // state must be the recording's). True when not playing back.
  bool DemoAllowsUpdate();
  // Playing back, the loading counts as done only from the update where the recording saw it.
  bool DemoAllowsLoadingDone() const;
  // A character typed during playback: the playback keys. True when it was one.
  bool ProcessDemoKey(int character);
  // Playing back, the pending record is due at the current update.
  bool IsDemoRecordDue() const;
  void ToggleDemoSound();
  // Playing back with the jump target ahead, or fast-forwarding to the end: runs updates back to
  // back with the sound muted and draws once a second; while a playback dialog is open, draws it
  // and waits a frame. True when the loop step is done.
  bool FastForwardDemo(float fraction, bool allowSleep);
  // The playback tools' two dialogs (LarkAppDemoDialogs.cpp). While one is open the playback
  // stands still and the live input goes to it.
  void ShowJumpToTimeDialog();
  void ShowMarkerListDialog();
  bool IsDemoDialogOpen();
  // The jump-to-time entry: "h:m:s" fields (each read like atoi); the target lies that many
  // seconds plus one before the end.
  void JumpToTime(const std::string& text);
  // "name (hh:mm:ss)" lines of the markers still ahead, with their updates.
  std::vector<std::pair<std::wstring, int>> MarkerLines();
  // Reads a recorded length of bytes; a length above the capacity or the bytes left refuses the
  // playback (false, nothing read).
  bool TakeRecordedBytes(int length, int capacity, std::vector<uint8_t>* out, const char* what);
  // The window message of a recorded mouse button (the framework's numbering: 1 left, 2 left
  // double, -1 right, -2 right double, 3 middle).
  static uint32_t MouseButtonMessage(int button, bool down);
  // Plays a recorded pointer move or button at the recorded pointer position.
  void ReplayMouse(uint32_t message, int button);
  // Refuses the rest of a damaged playback: logs, shows "Invalid demo file." and shuts down; the
  // run then ends with status 1.
  void AbortDemoPlayback(const std::string& why);
  // True while playback answers the outside reads from the demo.
  bool IsReplaying() const { return mPlayingBack && !mPlaybackStopped && !mShutdown; }

  Buffer mDemoBuffer;
  bool mPlaybackStopped = false;
  int mLastDemoUpdateCnt = 0;
  bool mDemoNeedsCommand = true;
  bool mDemoIsShortCmd = false;
  int mDemoCmdNum = 0;
  int mDemoCmdOrder = -1;
  bool mDemoEndRecorded = false;
  int mDemoMouseX = 0;
  int mDemoMouseY = 0;
  bool mDemoLoadingComplete = false;
  int mDemoLength = 0;
  // Playing back: whether the updates wait for a due record, the clock's reading when they
  // began to, and how long they may wait before the playback is refused.
  bool mDemoHeld = false;
  uint32_t mDemoHeldSince = 0;
  int mDemoHoldLimitMs = 5000;
  std::list<std::pair<std::string, int>> mDemoMarkerList;
  int mDemoJumpTarget = 0;
  bool mFastForwardToEnd = false;
  bool mStepping = false;
  bool mDemoPaused = false;
  double mDemoMusicVolume = 0.0;
  double mDemoSfxVolume = 0.0;
  bool mDemoMute = false;
  uint32_t mFastForwardDrawTick = 0;

 private:
  void LoaderThreadMain();
  void JoinThreads();
  void WriteLoopStatistics(uint32_t started);
  void HandleDeferredKeyDown(const platform::Message& message);
  void HandleDeferredTimer(platform::Window* window);
  void HandleDeferredMouse(const platform::Message& message);
  bool IsAppWindow(const platform::Window* window) const;
  void AttachWindow(platform::Window* window);
  void ShowFatalDisplayError(int result);
  // Keeps the main window's place (a visible, not minimised window) for the settings.
  void RememberWindowPosition();
  // The one log line of a fall-back from the 3-D device to the software path.
  void LogSoftwareFallback(const std::string& reason);
  // Copies the main window's client area into the frame the display reads.
  void UpdateWindowFrame();
  // Takes the display's frames away from the main window before the window goes.
  void DetachDisplayPresenter();
  void CreateBuiltInCursors();

  std::recursive_mutex mDisplayLock;
  std::thread mCursorThread;
  std::thread mLoaderThread;
  std::unique_ptr<platform::SingleInstance> mInstanceLock;
  // The lock of the player data: a run's from ClaimInstance on; a screen saver's only inside
  // a DataWrite.
  std::unique_ptr<platform::FileLock> mDataLock;
  bool mInstanceClaimed = false;
  // DataWrite's nesting and the outermost one's answer.
  bool BeginDataWrite();
  void EndDataWrite();
  // Takes the lock of the player data's folder into mDataLock; `folder` is that folder, without
  // its closing '/' (empty without one: nothing is taken, and the outcome is failed).
  platform::FileLock::Outcome TakeDataLock(std::string* folder);
  int mDataWriteDepth = 0;
  bool mDataWriteAllowed = true;
  bool mDataHeldLogged = false;
  // The process's archive reader when none was published before Init: it serves "main.pak" and
  // goes with the application.
  std::unique_ptr<PakInterface> mPakReader;
  std::string mMainArchiveProblem;
  bool mMainArchiveFound = false;
};

// The process-wide application: set while an application object exists, else null.
extern LarkAppBase* gAppBase;

}  // namespace Lark

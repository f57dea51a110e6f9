#pragma once
// The framework's crash handler: when the program crashes it writes a plain-text report
// ("crash.txt": exception, module and logical address, call stack with function names and
// source lines, registers, system and application information) and shows it in the crash
// report windows, from which the player may send it.
//
// The work is split in two processes:
//   - the crashed process, inside the platform's signal handler, writes the least it must: the
//     crash state (signal, registers, call stack, modules) into a state file through its own
//     descriptor (a new file, mode 0600, in the private folder of crash states,
//     platform::crash_state_folder(); its name is made at installation); then, in a time-limited
//     copy of itself, the application's part (its crash text, the demo recording closed with its
//     end record and saved as the attachment, the product, the extra report fields); then it starts
//     a fresh process of the program with
//     "-crashreport=<state file>" and ends by its signal;
//   - the fresh process (RunReportProcess) takes only a crash state in that folder (anything
//     else it names is refused with a line on the standard error stream and left alone), removes
//     it, names the functions and source lines (libdw), writes "crash.txt" in the crashed
//     program's folder of crash reports (binary, every line ending CR-LF once), puts the report
//     on the clipboard when the crashed program's application had sent its part, and shows the
//     report windows; without a window system it says on the standard error stream where
//     crash.txt went and ends (no clipboard, no windows).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Crash.h"
#include "platform/CrashSymbols.h"

namespace Lark {

class CrashReportWindows;

// What the fresh process knows of a crash.
struct CrashInfo {
  platform::CrashState mState;
  std::vector<platform::CrashModule> mModules;
  bool mHasApp = false;  // the application's part arrived
  std::string mAppText;
  bool mAttachment = false;
  std::string mAttachmentPath;
  std::string mProduct;
  std::string mVersion;
  // The crashed program's folder of crash reports; empty when its application's part is missing.
  std::string mCrashFolder;
  std::map<std::string, std::string> mFields;
};

struct CrashReportText {
  std::string mTitle;  // "Exception at 000F:0000000000001234"
  std::string mText;   // every line ends with CR-LF
};

using CrashSymbolLookup = std::function<platform::CodeSymbol(uint64_t)>;

class CrashHandler {
 public:
  // Installs the crash step and prepares the state file's path (removing a state left there by an
  // ended process of the same id) and the fresh process's command line. True when installed.
  static bool Install();
  // The fresh process's command line, for tests (the state file's argument is appended).
  static void SetHandover(const std::vector<std::string>& argv);
  static const std::string& StatePath();

  // The name of an exception code, or null when the table has none.
  static const char* ExceptionName(uint32_t code);
  // The text after the last slash or backslash.
  static std::string StripFolder(const std::string& path);
  // The report of a crash.
  static CrashReportText BuildReport(const CrashInfo& info, const CrashSymbolLookup& lookup,
                                     const std::string& system);
  // Reads a state file; false when it is not one or is cut short before the crash state.
  static bool ReadState(const std::string& path, CrashInfo* info);
  // Writes the report and one line break to a new file beside the path and renames it over the
  // path (platform::replace_file); false on failure.
  static bool WriteCrashFile(const std::string& path, const std::string& text);
  // Where "crash.txt" goes: the crashed program's folder of crash reports (created when missing),
  // or, when that is unknown, lies outside the user's state folder or cannot be made, this
  // program's own (platform::crash_folder()); empty when neither can be made.
  static std::string CrashFilePath(const std::string& crashFolder);

  // The fresh process: takes the state (refused unless it is a crash state in the folder of
  // crash states), removes it, writes crash.txt, puts the report on the windows' clipboard (when
  // the application's part is there), runs the windows. The exit status (0; 1 when the state was
  // refused).
  static int RunReport(const std::string& statePath, CrashReportWindows& windows);
  // The same with the windows drawn by the framework on the system's display; without a window
  // system, crash.txt only, its path said on the standard error stream (1 when it could not be
  // written).
  static int RunReportProcess(const std::string& statePath);
  // The value of a "-crashreport=" argument, or empty.
  static std::string ReportArgument(int argc, char** argv);
};

}  // namespace Lark

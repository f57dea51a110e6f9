// The crash report's state file over any bytes: it is refused or read within its limits, and a
// state that was read makes a report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzLog.h"
#include "lark/CrashHandler.h"
#include "platform/Crash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("crash_state");
  if (!files.write(".state", data, size)) return 0;
  Lark::CrashInfo info;
  if (!Lark::CrashHandler::ReadState(files.path(".state"), &info)) return 0;
  const platform::CrashState& s = info.mState;
  if (s.frame_count < 0 || s.frame_count > platform::kMaxCrashFrames) __builtin_trap();
  if (s.register_count < 0 || s.register_count > platform::kMaxCrashRegisters) __builtin_trap();
  if (info.mAppText.size() > size || info.mCrashFolder.size() > size) __builtin_trap();
  const Lark::CrashReportText report = Lark::CrashHandler::BuildReport(
      info, [](uint64_t) { return platform::CodeSymbol(); }, "System");
  if (report.mText.find("System: System\r\n") == std::string::npos) __builtin_trap();
  return 0;
}

#include "lark/CrashHandler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "lark/Buffer.h"
#include "lark/CrashReportWindows.h"
#include "lark/FrameworkCrashWindows.h"
#include "lark/HTTPTransfer.h"
#include "lark/LarkAppBase.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "vorna/Log.h"

namespace Lark {
namespace {

constexpr char kStateMagic[8] = {'L', 'A', 'R', 'K', 'C', 'R', 'S', 'H'};
constexpr uint32_t kAppPartMagic = 0x31505041;  // "APP1"
constexpr int kMaxModules = 256;
constexpr int kAppPartLimitMs = 3000;
constexpr size_t kPathCapacity = 4096;
constexpr size_t kMaxArguments = 8;
constexpr uint32_t kMaxStateText = 1 << 20;

struct ExceptionNameEntry {
  uint32_t mCode;
  const char* mName;
};

constexpr ExceptionNameEntry kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

// Prepared at installation: the crash step allocates nothing.
char gStateFolder[kPathCapacity];
char gStatePath[kPathCapacity];
char gArgumentText[kMaxArguments][kPathCapacity + 16];
const char* gArguments[kMaxArguments + 1];
bool gHandover = false;
// Reached through functions: the program installs the handler from a static initialiser,
// which may run before this file's.
std::vector<std::string>& HandoverArgv() {
  static std::vector<std::string> argv;
  return argv;
}
std::string& StatePathText() {
  static std::string path;
  return path;
}

// The fresh process's arguments as the crash step passes them: the command line, then the
// state file's switch.
void PrepareArguments() {
  gHandover = false;
  size_t n = 0;
  for (; n < HandoverArgv().size() && n + 1 < kMaxArguments; ++n) {
    std::snprintf(gArgumentText[n], sizeof gArgumentText[n], "%s", HandoverArgv()[n].c_str());
    gArguments[n] = gArgumentText[n];
  }
  std::snprintf(gArgumentText[n], sizeof gArgumentText[n], "-crashreport=%s", gStatePath);
  gArguments[n] = gArgumentText[n];
  gArguments[n + 1] = nullptr;
  gHandover = !HandoverArgv().empty() && gStatePath[0] != '\0';
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void PutString(std::string& out, const std::string& text) {
  const uint32_t size = uint32_t(std::min<size_t>(text.size(), kMaxStateText));
  out.append(reinterpret_cast<const char*>(&size), 4);
  out.append(text, 0, size);
}

// The application's part, in a copy of the crashed process: it may allocate and lock (a lock
// that a lost thread held only makes the copy run out of time).
void WriteAppPart(void* argument) {
  const int descriptor = *static_cast<const int*>(argument);
  LarkAppBase* app = gAppBase;
  if (app == nullptr) return;
  std::string out;
  out.append(reinterpret_cast<const char*>(&kAppPartMagic), 4);
  PutString(out, app->BuildCrashText());
  // The demo being recorded ends with its closing record and goes with the report.
  bool attachment = false;
  std::string path;
  if (app->mRecording) {
    app->RecordTimingDelta();
    app->mDemoBuffer.WriteBits(0, 1);
    app->mDemoBuffer.WriteBits(31, 5);
    // A recording that could not be saved is not sent: an older one may stand under its name.
    if (app->WriteDemoFile()) {
      path = app->mDemoFileName;
      attachment = true;
    }
  }
  const std::string own = app->CrashAttachmentPath();
  if (!own.empty()) {
    path = own;
    attachment = true;
  }
  app->mRecording = false;
  app->mPlayingBack = false;
  out += char(attachment ? 1 : 0);
  PutString(out, path);
  PutString(out, app->mProdName);
  PutString(out, app->mProductVersion);
  PutString(out, platform::crash_folder());
  std::map<std::string, std::string> fields;
  app->AddCrashReportFields(fields);
  const uint32_t count = uint32_t(fields.size());
  out.append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& [name, value] : fields) {
    PutString(out, name);
    PutString(out, value);
  }
  platform::write_crash_bytes(descriptor, out.data(), out.size());
}

// The crash step, inside the signal handler: async-signal-safe calls only.
void OnCrash(const platform::CrashState& state) {
  static platform::CrashModule modules[kMaxModules];
  if (gStatePath[0] == '\0') return;
  const int count = platform::read_crash_modules(modules, kMaxModules);
  // A new file of the user's own in a private folder: nothing planted there is written through.
  platform::make_private_crash_folders(gStateFolder);
  int descriptor = platform::create_private_crash_file(gStatePath);
  if (descriptor < 0) return;
  {
    platform::CrashText out(descriptor);
    out.bytes(kStateMagic, sizeof kStateMagic);
    out.bytes(&state, sizeof state);
    out.u32(uint32_t(count));
    out.bytes(modules, sizeof(platform::CrashModule) * size_t(count));
  }
  platform::run_in_copy(WriteAppPart, &descriptor, kAppPartLimitMs);
  platform::close_crash_file(descriptor);
  if (gHandover) platform::start_fresh_process(gArguments);
}

// Reads from a byte string; every read checks what is left.
class StateReader {
 public:
  explicit StateReader(const std::string& bytes) : mBytes(bytes) {}
  bool Bytes(void* to, size_t size) {
    if (size > mBytes.size() - mAt) return false;
    std::memcpy(to, mBytes.data() + mAt, size);
    mAt += size;
    return true;
  }
  bool U32(uint32_t* value) { return Bytes(value, 4); }
  bool String(std::string* text) {
    uint32_t size = 0;
    if (!U32(&size) || size > mBytes.size() - mAt) return false;
    text->assign(mBytes, mAt, size);
    mAt += size;
    return true;
  }

 private:
  const std::string& mBytes;
  size_t mAt = 0;
};

std::string Hex16(uint64_t value) { return Format("%016" PRIX64, value); }

// One line on the standard error stream, headed by the program's name.
void ReportLine(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", CrashHandler::StripFolder(platform::program_path()).c_str(),
               text.c_str());
  std::fflush(stderr);
}

// Whether a path names a plain file (not a link) directly inside the folder of crash states.
bool InStateFolder(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string states = platform::crash_state_folder();
  std::error_code error;
  if (states.empty() || !fs::is_regular_file(fs::symlink_status(path, error))) return false;
  const fs::path folder = fs::canonical(fs::absolute(path, error).parent_path(), error);
  if (error) return false;
  const fs::path own = fs::canonical(states, error);
  return !error && folder == own;
}

// The fresh process's work before any window: takes the state file (only a crash state in the
// folder of crash states; it is then removed), builds the report and writes crash.txt. False,
// with a line on the standard error stream, when the state file is refused.
bool PrepareReport(const std::string& statePath, CrashInfo* info, CrashReportText* report,
                   std::string* crashFile) {
  if (!InStateFolder(statePath) || !CrashHandler::ReadState(statePath, info)) {
    ReportLine("-crashreport: " + statePath + " is not a crash state of this program; left alone");
    return false;
  }
  platform::delete_file(statePath);
  platform::CrashSymbols symbols;
  for (const platform::CrashModule& m : info->mModules) symbols.add_module(m.path, m.base);
  *report = CrashHandler::BuildReport(
      *info, [&symbols](uint64_t address) { return symbols.locate(address); },
      platform::system_description());
  *crashFile = CrashHandler::CrashFilePath(info->mCrashFolder);
  if (crashFile->empty() || !CrashHandler::WriteCrashFile(*crashFile, report->mText)) {
    ReportLine("cannot write the crash report" +
               (crashFile->empty() ? std::string() : " " + *crashFile));
    crashFile->clear();
  }
  return true;
}

}  // namespace

bool CrashHandler::Install() {
  const std::string program = platform::program_path();
  const std::string folder = platform::crash_state_folder();
  StatePathText() = folder.empty() ? std::string()
                                   : folder + "/" + StripFolder(program) + "-crash-" +
                                         std::to_string(platform::current_process_id()) + ".state";
  if (StatePathText().size() >= kPathCapacity) StatePathText().clear();
  std::snprintf(gStateFolder, sizeof gStateFolder, "%s", folder.c_str());
  std::snprintf(gStatePath, sizeof gStatePath, "%s", StatePathText().c_str());
  // A state left by an ended process that had this process's id is no crash of this one; the
  // crash step makes only a new file.
  if (!StatePathText().empty()) platform::delete_file(StatePathText());
  if (HandoverArgv().empty()) HandoverArgv() = {program};
  PrepareArguments();
  return platform::add_crash_step(OnCrash);
}

void CrashHandler::SetHandover(const std::vector<std::string>& argv) {
  HandoverArgv() = argv;
  PrepareArguments();
}

const std::string& CrashHandler::StatePath() { return StatePathText(); }

const char* CrashHandler::ExceptionName(uint32_t code) {
  for (const ExceptionNameEntry& entry : kExceptionNames)
    if (entry.mCode == code) return entry.mName;
  return nullptr;
}

std::string CrashHandler::StripFolder(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

CrashReportText CrashHandler::BuildReport(const CrashInfo& info, const CrashSymbolLookup& lookup,
                                          const std::string& system) {
  const platform::CrashState& s = info.mState;
  const char* kEnd = "\r\n";
  const uint32_t code = platform::exception_code_of(s.signal, s.code);
  const uint64_t pc = s.frame_count > 0 ? uint64_t(uintptr_t(s.frames[0])) : 0;
  std::string text;
  if (const char* name = ExceptionName(code))
    text += Format("Exception: %s (code 0x%x) at address %s in thread %X", name, code,
                   Hex16(pc).c_str(), unsigned(s.thread));
  else
    text += Format("Unknown exception: (code 0x%x) at address %s in thread %X", code,
                   Hex16(pc).c_str(), unsigned(s.thread));
  text += kEnd;
  text += Format("Signal: %s (%d), code %d, fault address %s", platform::signal_name(s.signal),
                 s.signal, s.code, Hex16(s.address).c_str());
  text += kEnd;
  const platform::CodeSymbol at = lookup(pc);
  text += "Module: " + StripFolder(at.module) + kEnd;
  text += Format("Logical Address: %04X:%s", at.section, Hex16(at.section_offset).c_str());
  text += kEnd;
  text += kEnd;
  CrashReportText report;
  report.mTitle = Format("Exception at %04X:%s", at.section, Hex16(at.section_offset).c_str());

  text += std::string("Call Stack:") + kEnd;
  for (int i = 0; i < s.frame_count && i < platform::kMaxCrashFrames; ++i) {
    const uint64_t frame = uint64_t(uintptr_t(s.frames[i]));
    // A return address points behind its call: the call itself names the caller's line.
    const platform::CodeSymbol where = lookup(i == 0 ? frame : frame - 1);
    if (!where.function.empty()) {
      text += Format("%s %s+0x%" PRIX64, Hex16(frame).c_str(), where.function.c_str(),
                     where.offset + (i == 0 ? 0 : 1));
    } else {
      text += Format("%s %04X:%s %s", Hex16(frame).c_str(), where.section,
                     Hex16(where.section_offset).c_str(), StripFolder(where.module).c_str());
    }
    text += kEnd;
    if (!where.file.empty())
      text += Format("    %s line %d", where.file.c_str(), where.line) + kEnd;
  }
  text += kEnd;

  for (int i = 0; i < s.register_count; ++i) {
    const char* name = platform::crash_register_name(i);
    if (name == nullptr) break;
    text += Format("%s%s:%s", i % 4 == 0 ? "" : " ", name, Hex16(s.registers[i]).c_str());
    if (i % 4 == 3 || i + 1 == s.register_count) text += kEnd;
  }
  if (s.register_count > 0) text += kEnd;

  text += "System: " + system + kEnd;
  if (info.mHasApp && !info.mAppText.empty()) text += kEnd + info.mAppText;
  report.mText = text;
  return report;
}

bool CrashHandler::ReadState(const std::string& path, CrashInfo* info) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  StateReader reader(bytes);
  char magic[sizeof kStateMagic];
  uint32_t count = 0;
  if (!reader.Bytes(magic, sizeof magic) || std::memcmp(magic, kStateMagic, sizeof magic) != 0 ||
      !reader.Bytes(&info->mState, sizeof info->mState) || !reader.U32(&count) ||
      count > uint32_t(kMaxModules))
    return false;
  platform::CrashState& s = info->mState;
  if (s.frame_count < 0 || s.frame_count > platform::kMaxCrashFrames || s.register_count < 0 ||
      s.register_count > platform::kMaxCrashRegisters)
    return false;
  info->mModules.resize(count);
  for (platform::CrashModule& m : info->mModules) {
    if (!reader.Bytes(&m, sizeof m)) return false;
    m.path[sizeof m.path - 1] = '\0';
  }
  // The application's part is there when its copy finished in time.
  uint32_t part = 0;
  uint32_t fields = 0;
  char attachment = 0;
  if (!reader.U32(&part) || part != kAppPartMagic || !reader.String(&info->mAppText) ||
      !reader.Bytes(&attachment, 1) || !reader.String(&info->mAttachmentPath) ||
      !reader.String(&info->mProduct) || !reader.String(&info->mVersion) ||
      !reader.String(&info->mCrashFolder) || !reader.U32(&fields))
    return true;
  info->mAttachment = attachment != 0;
  info->mHasApp = true;
  for (uint32_t i = 0; i < fields; ++i) {
    std::string name;
    std::string value;
    if (!reader.String(&name) || !reader.String(&value)) break;
    info->mFields[name] = value;
  }
  return true;
}

bool CrashHandler::WriteCrashFile(const std::string& path, const std::string& text) {
  // Whole or not at all, and never through a link planted under either name.
  return platform::replace_file(path, text + "\r\n");
}

std::string CrashHandler::CrashFilePath(const std::string& crashFolder) {
  // The folder comes from the state file: only a folder inside the user's state folder, with
  // no step back up, is taken; else this program's own folder of crash reports.
  const std::string state = platform::state_folder() + "/";
  const bool taken = crashFolder.compare(0, state.size(), state) == 0 &&
                     ("/" + crashFolder + "/").find("/../") == std::string::npos;
  for (const std::string& folder :
       {taken ? crashFolder : std::string(), platform::crash_folder()}) {
    if (folder.empty() || folder.compare(0, state.size(), state) != 0) continue;
    // The folder and its parents, as the crash log and dump make them.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
      platform::make_crash_folder(folder.substr(0, at).c_str());
    if (platform::make_crash_folder(folder.c_str())) return folder + "/crash.txt";
  }
  return std::string();
}

int CrashHandler::RunReport(const std::string& statePath, CrashReportWindows& windows) {
  CrashInfo info;
  CrashReportText report;
  std::string crashFile;
  if (!PrepareReport(statePath, &info, &report, &crashFile)) return 1;
  // As the crashed application would have put it there; the windows' backend knows whether a
  // window system holds a clipboard.
  if (info.mHasApp) windows.CopyToClipboard(report.mText);
  CrashReportFlow flow(windows, TheHTTPTransfer());
  flow.mTitle = report.mTitle;
  flow.mText = report.mText;
  flow.mCrashFile = crashFile;
  flow.mHasApp = info.mHasApp;
  flow.mAttachment = info.mAttachment;
  flow.mAttachmentPath = info.mAttachmentPath;
  flow.mProduct = info.mProduct;
  flow.mVersion = info.mVersion;
  flow.mFields = info.mFields;
  flow.Run();
  return 0;
}

int CrashHandler::RunReportProcess(const std::string& statePath) {
  // A crash of the report itself hands over to no one: no chain of report processes.
  SetHandover({});
  // As the game's own start: every log channel is silent unless the log settings file beside
  // the program raises it, so nothing is written beside the program.
  vorna::log_close_all_levels();
  // Without a window system no one could see the windows: the report is written, and where it
  // went is said on the standard error stream.
  if (!platform::init_video() || !platform::has_real_video()) {
    CrashInfo info;
    CrashReportText report;
    std::string crashFile;
    if (!PrepareReport(statePath, &info, &report, &crashFile) || crashFile.empty()) return 1;
    ReportLine("crash report written to " + crashFile);
    return 0;
  }
  std::unique_ptr<LarkAppBase> app = NewCrashReportApp();
  app->Init();
  FrameworkCrashWindows windows(app.get());
  return RunReport(statePath, windows);
}

std::string CrashHandler::ReportArgument(int argc, char** argv) {
  static const char kSwitch[] = "-crashreport=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kSwitch, sizeof kSwitch - 1) == 0)
      return argv[i] + sizeof kSwitch - 1;
  return std::string();
}

}  // namespace Lark

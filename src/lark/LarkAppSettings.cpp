// The application's settings in the settings store, and its command-line switches.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "lark/AppFolders.h"
#include "lark/CommandLine.h"
#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/LeakReport.h"
#include "lark/Tunables.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/GpuDevice.h"
#include "platform/SettingsStore.h"
#include "vorna/Log.h"

namespace Lark {

namespace {

// Maps the application's lasting settings onto a store addressed by key, section and name, and
// reads its command-line switches. Each read or write splits a backslash-separated value name with
// AddressOf, and numbers travel as four little-endian bytes through PutNumber and GetNumber. While
// a demo is recording, WriteRegistryValue and ReadRegistryValue append their outcome, and any
// bytes read, to the demo buffer. While replaying they take that outcome from the buffer instead
// of the store, so playback sees the same settings as the recording did. Every store call returns
// empty or false while mRegKey is empty; LoadSettings fills that key from the string table, with
// the current key as the fallback.
constexpr int kTypeText = 1;
// Readers accept a number only with this type and exactly four bytes; text must carry kTypeText.
constexpr int kTypeNumber = 4;

// The key (without a trailing separator) and, for a name holding '\', the sub-key and the
// value's own name.
struct SettingAddress {
  std::string key;
  std::string section;
  std::string name;
};

// Example: key "Game\" and name "Test3D\Renderer" give key "Game", section "Test3D" and name
// "Renderer". Only the last backslash splits, so "a\b\c" has section "a\b", and only one trailing
// separator is dropped from the key.
SettingAddress AddressOf(const std::string& regKey, const std::string& valueName) {
  SettingAddress address;
  address.key = regKey;
  if (!address.key.empty() && (address.key.back() == '\\' || address.key.back() == '/'))
    address.key.pop_back();
  const size_t cut = valueName.rfind('\\');
  if (cut == std::string::npos) {
    address.name = valueName;
  } else {
    address.section = valueName.substr(0, cut);
    address.name = valueName.substr(cut + 1);
  }
  return address;
}

// Lowest byte first whatever the host order: 1 becomes 01 00 00 00, and -1 becomes four 0xFF bytes
// through the uint32_t conversion.
void PutNumber(uint8_t* bytes, int value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
}

// Inverse of PutNumber: bytes 2C 01 00 00 give 300, and four 0xFF bytes give -1 back.
int GetNumber(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(bytes[i]) << (8 * i);
  return int(value);
}

// A damaged settings file that the store sets aside is reported on the log, not only on the
// debug output. Installed when the program starts (the log may be used that early).
void LogSettingsDamage(std::string_view line) {
  vorna::channel::io_warning().line() << line << std::endl;
}
// The comma expression runs the installation during static initialisation; the bool exists only to
// carry that call.
[[maybe_unused]] const bool kSettingsDamageLogged =
    (platform::set_settings_damage_report(&LogSettingsDamage), true);

// A demo name is absolute when it is a rooted path (or names a drive).
bool IsAbsoluteDemoName(const std::string& name) {
  // Example: "D:\x.dmo" and "C:x" both pass the drive test, while "demo.dmo" fails both and gets
  // the data folder prefixed by -demofile.
  return IsAbsolutePath(name) || (name.size() >= 2 && name[1] == ':');
}

}  // namespace

// While replaying, the store is not touched: the recorded outcome bit is returned, so a write
// succeeds or fails as it did in the recording. Otherwise the write happens only while DataWrite
// allows it.
bool LarkAppBase::WriteRegistryValue(const std::string& valueName, int type, const uint8_t* data,
                                     int size) {
  if (mRegKey.empty()) return false;
  if (IsReplaying()) {
    ReadDemoRecordHeader();
    mDemoNeedsCommand = true;
    // Takes the single outcome bit that the recording branch below writes.
    return mDemoBuffer.ReadBits(1, false) != 0;
  }
  const SettingAddress address = AddressOf(mRegKey, valueName);
  platform::SettingValue value;
  value.type = uint32_t(type);
  // A negative size is treated as zero bytes rather than passed to assign.
  value.bytes.assign(reinterpret_cast<const char*>(data), size_t(std::max(size, 0)));
  const DataWrite write(this);
  const bool written =
      write.Allowed() && platform::write_setting(address.key, address.section, address.name, value);
  // Only a store failure is logged; a write refused by DataWrite returns false without a message.
  if (!written && write.Allowed())
    vorna::channel::error().line() << "Settings: could not write " << valueName << std::endl;
  if (mRecording) {
    // A refused write is recorded as 0 as well, so playback returns the same false.
    RecordDemoHeader(false, 12);
    mDemoBuffer.WriteBits(written ? 1 : 0, 1);
  }
  return written;
}

// Returns empty for a missing key, a missing value, a value that is not text, or one longer than
// capacity bytes. Empty is also a valid stored text, so the caller cannot tell these cases apart,
// and no demo bit is read or written.
std::string LarkAppBase::ReadUnrecordedSetting(const std::string& valueName, int capacity) {
  if (mRegKey.empty()) return std::string();
  const SettingAddress address = AddressOf(mRegKey, valueName);
  const std::optional<platform::SettingValue> value =
      platform::read_setting(address.key, address.section, address.name);
  if (!value || value->type != kTypeText || value->bytes.size() > size_t(std::max(capacity, 0)))
    return std::string();
  std::string text = value->bytes;
  // A stored terminator is not part of the text.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Unlike WriteRegistryString, nothing goes to the demo; the bytes are stored without a terminator.
bool LarkAppBase::WriteUnrecordedSetting(const std::string& valueName, const std::string& text) {
  if (mRegKey.empty()) return false;
  const SettingAddress address = AddressOf(mRegKey, valueName);
  platform::SettingValue value;
  value.type = kTypeText;
  value.bytes = text;
  const DataWrite write(this);
  return write.Allowed() &&
         platform::write_setting(address.key, address.section, address.name, value);
}

// A renderer name cached as text under Test3D\Renderer is used as it is; only without one is the
// GPU probed. The device counts as hardware when the name is non-empty and not a software
// renderer, so a probe that returns an empty name gives false.
bool LarkAppBase::HasHardware3DDevice() {
  constexpr const char* kRendererName = "Test3D\\Renderer";
  std::optional<std::string> renderer;
  if (!mRegKey.empty()) {
    const SettingAddress address = AddressOf(mRegKey, kRendererName);
    const std::optional<platform::SettingValue> stored =
        platform::read_setting(address.key, address.section, address.name);
    if (stored && stored->type == kTypeText) renderer = stored->bytes;
  }
  if (!renderer) {
    const platform::gpu::RendererProbe probe = platform::gpu::probe_renderer();
    renderer = probe.renderer;
    vorna::channel::info().line() << "Display: OpenGL renderer \""
                                  << (probe.renderer.empty() ? std::string("none") : probe.renderer)
                                  << "\"" << (probe.answered ? "" : " (the probe did not answer)")
                                  << std::endl;
    // Only an answer is kept: a probe that failed is asked again on the next run.
    if (probe.answered) WriteUnrecordedSetting(kRendererName, probe.renderer);
  }
  return !renderer->empty() && !platform::gpu::is_software_renderer(*renderer);
}

bool LarkAppBase::WriteRegistryString(const std::string& valueName, const std::string& text) {
  return WriteRegistryValue(valueName, kTypeText, reinterpret_cast<const uint8_t*>(text.data()),
                            int(text.size()));
}

// On entry *size is the buffer's capacity in bytes; on success it becomes the value's length and
// *type its store type. The rootKey argument is ignored.
bool LarkAppBase::ReadRegistryValue(const std::string& valueName, int* type, uint8_t* data,
                                    int* size, int /*rootKey*/) {
  if (mRegKey.empty()) return false;
  // A negative capacity reads as zero, so only an empty value can fit.
  const int capacity = std::max(*size, 0);
  // The replay reads the found bit, then the type, the length and the bytes, in the order the
  // recording branch below writes them; TakeRecordedBytes is given the caller's capacity.
  if (IsReplaying()) {
    ReadDemoRecordHeader();
    mDemoNeedsCommand = true;
    if (mDemoBuffer.ReadBits(1, false) == 0) return false;
    const int recordedType = mDemoBuffer.ReadLong();
    std::vector<uint8_t> bytes;
    if (!TakeRecordedBytes(mDemoBuffer.ReadLong(), capacity, &bytes, "a settings read"))
      return false;
    *type = recordedType;
    *size = int(bytes.size());
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return true;
  }
  const SettingAddress address = AddressOf(mRegKey, valueName);
  const std::optional<platform::SettingValue> value =
      platform::read_setting(address.key, address.section, address.name);
  // A value longer than the caller's buffer is not read, as the store would refuse it.
  const bool found = value && value->bytes.size() <= size_t(capacity);
  if (found) {
    *type = int(value->type);
    *size = int(value->bytes.size());
    // Raw bytes, not text: copied whole, no terminator.
    value->bytes.copy(reinterpret_cast<char*>(data), value->bytes.size());
  }
  // Recorded after the read, so the demo holds exactly what the caller received; a miss records
  // only the 0 bit.
  if (mRecording) {
    RecordDemoHeader(false, 11);
    mDemoBuffer.WriteBits(found ? 1 : 0, 1);
    if (found) {
      mDemoBuffer.WriteLong(*type);
      mDemoBuffer.WriteLong(*size);
      mDemoBuffer.WriteBytes(data, *size);
    }
  }
  return found;
}

// *out is left untouched on failure; any non-zero number reads as true.
bool LarkAppBase::ReadRegistryBool(const std::string& valueName, bool* out) {
  int value = 0;
  if (!ReadRegistryInt(valueName, &value)) return false;
  *out = value != 0;
  return true;
}

// The buffer capacity of 4 makes a longer value fail inside ReadRegistryValue, and a shorter or
// non-number value fails here.
bool LarkAppBase::ReadRegistryInt(const std::string& valueName, int* out) {
  uint8_t bytes[4];
  int type = 0;
  int size = 4;
  if (!ReadRegistryValue(valueName, &type, bytes, &size) || type != kTypeNumber || size != 4)
    return false;
  *out = GetNumber(bytes);
  return true;
}

// Each value is applied only when present, so missing ones keep their current values. Volumes are
// stored as percents: 75 reads as 0.75.
void LarkAppBase::LoadSettings() {
  mSettingsLoaded = true;
  // An empty key read here turns every later read and write into a no-op, so the rest is skipped.
  mRegKey = NarrowString(GetString("RegistryKey", WidenString(mRegKey)));
  if (mRegKey.empty()) return;
  int value = 0;
  if (ReadRegistryInt("MusicVolume", &value)) mMusicVolume = value / 100.0;
  if (ReadRegistryInt("SfxVolume", &value)) mSfxVolume = value / 100.0;
  if (ReadRegistryInt("Muted", &value)) mMuteCount = value;
  if (ReadRegistryInt("PreferredX", &value)) mPreferredX = value;
  if (ReadRegistryInt("PreferredY", &value)) mPreferredY = value;
  if (ReadRegistryInt("CustomCursors", &value)) {
    mCustomCursorsEnabled = value != 0;
    ApplyCursor();
  }
  if (ReadRegistryInt("WaitForVSync", &value)) mWaitForVSync = value != 0;
  // A stored 1 means an earlier run set its mark at start and never reached SaveSettings, which
  // writes 0.
  if (ReadRegistryInt("InProgress", &value)) mLastShutdownWasGraceful = value == 0;
  if (ReadRegistryInt("DeveloperKeys", &value)) mDeveloperKeysAllowed = value != 0;
  // Live tuning of marked constants exists only with the developer setting.
  SetTuningEnabled(mDeveloperKeysAllowed);
  // The memory-leak report at exit, with its own developer setting.
  if (ReadRegistryInt("LeakReport", &value)) SetLeakReportEnabled(value != 0);
  // The mark goes in after the old one is read; a screen-saver run never sets it.
  if (!mScreenSaverMode) {
    uint8_t one[4];
    PutNumber(one, 1);
    WriteRegistryValue("InProgress", kTypeNumber, one, 4);
  }
}

void LarkAppBase::SaveSettings() {
  // All of them or none, under one hold of the player data.
  const DataWrite write(this);
  if (!write.Allowed()) return;
  // The window opens where it was last seen.
  RememberWindowPosition();
  const auto writeInt = [this](const char* name, int value) {
    uint8_t bytes[4];
    PutNumber(bytes, value);
    WriteRegistryValue(name, kTypeNumber, bytes, 4);
  };
  // The fraction is truncated: 0.756 is stored as 75.
  writeInt("MusicVolume", int(mMusicVolume * 100));
  writeInt("SfxVolume", int(mSfxVolume * 100));
  // Only mutes above mAutoMuteCount count; the stored 1 or 0 reads back into mMuteCount as 1 or 0.
  writeInt("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
  writeInt("PreferredX", mPreferredX);
  writeInt("PreferredY", mPreferredY);
  writeInt("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
  // Clears the mark that LoadSettings set, so the next start reads this run as ended normally.
  writeInt("InProgress", 0);
  writeInt("WaitForVSync", mWaitForVSync ? 1 : 0);
}

void LarkAppBase::ReadCommandLine() {
  const std::string arguments = CommandLineArguments(mCommandLine);
  if (!arguments.empty()) SplitCommandLine(arguments);
  mCommandLineRead = true;
}

void LarkAppBase::SplitCommandLine(const std::string& text) {
  Lark::SplitCommandLine(text, [this](const std::string& name, const std::string& value) {
    ApplySwitch(name, value);
  });
}

// The play and record switches exclude each other: whichever comes later on the line wins.
void LarkAppBase::ApplySwitch(const std::string& name, const std::string& value) {
  if (name == "-play") {
    mPlayingBack = true;
    mRecording = false;
  } else if (name == "-record") {
    mRecording = true;
    mPlayingBack = false;
  } else if (name == "-recnum") {
    int keep = std::atoi(value.c_str());
    // A missing, zero or negative count keeps 5 files.
    if (keep <= 0) keep = 5;
    mRecording = true;
    mPlayingBack = false;
    // Example with prefix "demo", existing demo3 and demo4 and keep 2: demo3 is deleted, newest is
    // 4, and the new file is demo5.dmo.
    const int newest = FindNewestDemoNumber(mDemoPrefix, keep, true);
    mDemoFileName = GetAppDataFolder() + FormatString("%s%d.dmo", mDemoPrefix.c_str(), newest + 1);
  } else if (name == "-playnum") {
    // -playnum=1 or no number gives back 0, the newest file; with newest 7, -playnum=3 plays
    // demo5. The keep argument is unused here because makeRoom is false.
    const int back = std::max(std::atoi(value.c_str()) - 1, 0);
    mPlayingBack = true;
    mRecording = false;
    const int newest = FindNewestDemoNumber(mDemoPrefix, back, false);
    mDemoFileName =
        GetAppDataFolder() + FormatString("%s%d.dmo", mDemoPrefix.c_str(), newest - back);
  } else if (name == "-demofile") {
    mDemoFileName = IsAbsoluteDemoName(value) ? value : GetAppDataFolder() + value;
  } else if (name == "-crash") {
    // Through the installed crash report, as a real fault would.
    std::raise(SIGSEGV);
  } else if (name == "-screensaver") {
    mScreenSaverMode = true;
  } else if (name == "-changedir") {
    mStartFolder = value;
  } else if (IsHelpSwitch(name)) {
    const std::string list = SwitchList();
    std::fwrite(list.data(), 1, list.size(), stdout);
    std::fflush(stdout);
    DoExit(0);
  } else {
    ErrorBoxWide(GetString("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") +
                 WidenString(name));
    const std::string list = SwitchList();
    std::fwrite(list.data(), 1, list.size(), stderr);
    DoExit(1);
  }
}

bool LarkAppBase::IsHelpSwitch(const std::string& name) {
  return name == "--help" || name == "-help" || name == "-h" || name == "-?";
}

std::string LarkAppBase::SwitchList() {
  return "Switches:\n"
         "  -record            record this run into the demo file\n"
         "  -play              play the demo file back\n"
         "  -recnum=N          record into a numbered demo file, keeping the newest N\n"
         "  -playnum=N         play the N-th newest numbered demo file\n"
         "  -demofile=F        the demo file (in the data folder unless F is absolute)\n"
         "  -changedir=D       start in the folder D\n"
         "  -screensaver       run as a screen saver\n"
         "  -crash             crash at once through the crash report\n"
         "  --help             print these switches\n";
}

// Only the help switches are applied in this pass; every other switch is passed over.
void LarkAppBase::AnswerHelpSwitch() {
  const std::string arguments = CommandLineArguments(mCommandLine);
  Lark::SplitCommandLine(arguments, [this](const std::string& name, const std::string& value) {
    if (IsHelpSwitch(name)) ApplySwitch(name, value);
  });
}

// Returns the highest N among prefix-N.dmo files in the data folder, or 0 when there are none or
// the listing fails. With makeRoom set and at least keep files present, the lowest-numbered file
// is deleted, one file per call.
int LarkAppBase::FindNewestDemoNumber(const std::string& prefix, int keep, bool makeRoom) {
  // Numbered recordings live in the application-data folder, where "-recnum" writes them.
  const std::string folder = GetAppDataFolder();
  const std::optional<std::vector<platform::FolderEntry>> entries =
      platform::list_folder(folder + prefix + "*.dmo");
  std::set<int> numbers;
  if (entries) {
    for (const platform::FolderEntry& entry : *entries) {
      const std::string& name = entry.name;
      // Example with prefix "demo": "demo12.dmo" gives 12, "demo.dmo" fails the length test and
      // "demoA.dmo" the digit test. Comparisons are case-sensitive.
      if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
      if (name.compare(name.size() - 4, 4, ".dmo") != 0 || digits.empty() ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      numbers.insert(std::atoi(digits.c_str()));
    }
  }
  if (numbers.empty()) return 0;
  if (makeRoom && int(numbers.size()) >= keep)
    platform::delete_file(folder + prefix + std::to_string(*numbers.begin()) + ".dmo");
  return *numbers.rbegin();
}

}  // namespace Lark

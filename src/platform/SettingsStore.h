#pragma once
// The settings store: typed values in named sections, kept in one file per application key.
//
// An application key such as "Company\Product" (either separator) is the folder
// <config>/Company/Product/ and its file "settings.ini", where <config> is $XDG_CONFIG_HOME when
// it is an absolute path, else $HOME/.config. Sub-keys ("Test3D", "A\B") are sections of that
// file; the application key itself is the section without a name. Section and value names are
// compared without regard to ASCII case and keep the case they were first written with; the
// key's folders are named as the key spells them.
//
// Every value keeps its type number and its exact bytes: a 4-byte value of the number type as a
// decimal number, a text as escaped bytes in double quotes, anything else as hexadecimal bytes.
//
//     ; settings 2
//     "MusicVolume" = 4:85
//     "DemoJumpTime" = 1:"1:30\x00"
//     ["Test3D"]
//     "RuntimeError" = 1:"device lost"
//     ; end
//
// The first line names the form and the last line "; end" closes the file: a file that lacks
// it was cut short and counts as damaged. Files of the earlier form (a first line "; settings"
// or another comment, and no end mark) are read once and rewritten in the current form.
//
// A write reads the file, changes the value, and writes a temporary file in the same folder
// that is flushed and renamed over the old one, so a failed write leaves the old file intact.
// A file that fails to load is renamed aside ("settings.ini.bad", then numbered copies, see
// platform::set_file_aside), the set-aside reported, and the store goes on as if it were empty;
// when it cannot be renamed the store refuses to touch it. Key or section components that are
// empty, "." or ".." are refused.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The type numbers of the values the program stores.
inline constexpr uint32_t kSettingText = 1;    // a text, with or without its terminator
inline constexpr uint32_t kSettingBinary = 3;  // raw bytes
inline constexpr uint32_t kSettingNumber = 4;  // a 32-bit little-endian number

struct SettingValue {
  uint32_t type = kSettingBinary;
  std::string bytes;
  bool operator==(const SettingValue&) const = default;
};

// The values of one file: sections in order, each with its values in order.
class SettingsTable {
 public:
  struct Entry {
    std::string name;
    SettingValue value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const SettingValue* find(std::string_view section, std::string_view name) const;
  void set(std::string_view section, std::string_view name, const SettingValue& value);
  const std::vector<Section>& sections() const { return sections_; }

  // What read found.
  enum class Read {
    damaged,   // a line it cannot read, or the file cut short: the table is empty
    complete,  // the whole file, to its end mark
    older,     // a file of the earlier form, without an end mark
  };

  // The file's text, in the current form.
  std::string write() const;
  // Replaces the table by the text's values.
  Read read(std::string_view text);

 private:
  std::vector<Section> sections_;
};

// <config> as described above; empty when no home folder is known.
std::string config_folder();
// Makes config_folder answer the given folder (tests); an empty text restores the real one.
void set_config_folder(const std::string& folder);

// Receives the line that reports a damaged settings file set aside (it also goes to the debug
// output). The program's log installs one; null removes it.
using SettingsDamageReport = void (*)(std::string_view line);
void set_settings_damage_report(SettingsDamageReport report);

// The path of an application key's file, or nothing when a component is refused.
std::optional<std::string> settings_file_path(std::string_view key);

// Reads one value; nothing when the key is refused, the file or the value is missing, or the
// file is damaged (it is then set aside).
std::optional<SettingValue> read_setting(std::string_view key, std::string_view section,
                                         std::string_view name);
// Writes one value, creating the folders and the file as needed. False, with the error kept as
// the thread's last error, when the key or section is refused or the file cannot be written.
bool write_setting(std::string_view key, std::string_view section, std::string_view name,
                   const SettingValue& value);

}  // namespace platform

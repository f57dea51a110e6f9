/*
 * Stores settings as one text file per application key, with the values of each sub-key in a named
 * section. SettingsTable turns the text into sections and entries and back: read() checks the form
 * line, the end mark and every line, and write() produces the current form. read_setting and
 * write_setting find the file from the key, load it through load_table, and write_setting then
 * replaces the whole file with the changed table. When a file is damaged, load_table sets it aside
 * and reports it through the installed damage report.
 */
#include "platform/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/Debugger.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

// A settings file larger than this is damaged.
constexpr int64_t kMaxFileBytes = 16 << 20;

// The first line of the current form, and its last line.
constexpr std::string_view kFormLine = "; settings 2";
constexpr std::string_view kEndLine = "; end";

// The report is an atomic pointer, so it can be installed from one thread while another loads a
// file; while it is null, the damage line goes only to the debug output.
std::atomic<SettingsDamageReport> damage_report{nullptr};

// Splits off the first line of text (without its LF or CR-LF); false when no line end follows.
bool take_line(std::string_view& text, std::string_view& line) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  // CR-LF is accepted: "a\r\nb" yields the line "a" and leaves "b".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  text.remove_prefix(end + 1);
  return true;
}

// Removes the end mark, the text's last line; false when the text does not end with it.
bool cut_end_line(std::string_view& text) {
  // The file may end with "; end" followed by either LF or CR-LF.
  for (const std::string_view ending : {"\n", "\r\n"}) {
    const std::string end = std::string(kEndLine) + std::string(ending);
    if (text.size() < end.size() || text.substr(text.size() - end.size()) != end) continue;
    const std::string_view before = text.substr(0, text.size() - end.size());
    // The mark must be a whole line, so "x; end\n" is refused, while a text that is only the mark
    // leaves nothing before it.
    if (!before.empty() && before.back() != '\n') continue;
    text = before;
    return true;
  }
  return false;
}

// Case is ignored for ASCII letters only; bytes of 0x80 and above must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

// The components of a key or section path, or nothing when one is empty, "." or "..".
std::optional<std::vector<std::string>> components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // Both separators split the path: "A/B\C" gives {A, B, C}, while "A//B" or a trailing
    // separator yields an empty part, and the whole path is refused.
    const size_t end = path.find_first_of("\\/", start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// A section path with '\' between its components; "" for the key itself.
std::optional<std::string> section_name(std::string_view section) {
  // An empty section is the key's own and is accepted here, whereas components() would refuse it.
  if (section.empty()) return std::string();
  const auto parts = components(section);
  if (!parts) return std::nullopt;
  std::string name;
  // Joining with '\' makes "A/B" and "A\B" the same section.
  for (const std::string& part : *parts) name += (name.empty() ? "" : "\\") + part;
  return name;
}

const char kHex[] = "0123456789abcdef";

void quote(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at pos; pos ends after the closing quote.
bool unquote(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    // A raw control byte inside the quotes makes the line unreadable, since quote() never writes
    // one.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    if (line[pos] == '"' || line[pos] == '\\') {
      out += line[pos];
    } else if (line[pos] == 'x' && pos + 2 < line.size() && hex_digit(line[pos + 1]) >= 0 &&
               hex_digit(line[pos + 2]) >= 0) {
      out += char(hex_digit(line[pos + 1]) * 16 + hex_digit(line[pos + 2]));
      pos += 2;
    } else {
      return false;
    }
  }
  // The line ended before the closing quote.
  return false;
}

// An unsigned 32-bit decimal number filling the text.
bool read_number(std::string_view text, uint32_t& value) {
  // At most 10 digits are allowed, and they are summed in 64 bits so that the limit check can see
  // 4294967296 and refuse it rather than wrap.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  value = uint32_t(v);
  return true;
}

// A value line is a quoted non-empty name, " = ", a decimal type, ':' and then one of three
// things: a quoted text, '#' followed by hex bytes, or a plain decimal for the number type.
bool read_value_line(std::string_view line, std::string& name, SettingValue& value) {
  size_t pos = 0;
  if (!unquote(line, pos, name) || name.empty()) return false;
  if (line.substr(pos, 3) != " = ") return false;
  pos += 3;
  const size_t colon = line.find(':', pos);
  if (colon == std::string_view::npos || !read_number(line.substr(pos, colon - pos), value.type))
    return false;
  pos = colon + 1;
  value.bytes.clear();
  if (pos < line.size() && line[pos] == '"') {
    // Anything after the closing quote makes the line damaged.
    return unquote(line, pos, value.bytes) && pos == line.size();
  }
  if (pos < line.size() && line[pos] == '#') {
    const std::string_view hex = line.substr(pos + 1);
    // An odd digit count is refused; "#" alone gives empty bytes. The hex form is accepted for
    // every type.
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int high = hex_digit(hex[i]);
      const int low = hex_digit(hex[i + 1]);
      if (high < 0 || low < 0) return false;
      value.bytes += char(high * 16 + low);
    }
    return true;
  }
  uint32_t number = 0;
  // A plain decimal is read only for the number type and is stored as 4 little-endian bytes: 85
  // becomes 0x55, 0, 0, 0.
  if (value.type != kSettingNumber || !read_number(line.substr(pos), number)) return false;
  for (int i = 0; i < 4; ++i) value.bytes += char((number >> (8 * i)) & 0xFF);
  return true;
}

// Function-local statics are made on first use; this lock guards the override folder.
std::mutex& config_lock() {
  static std::mutex lock;
  return lock;
}

std::string& config_override() {
  static std::string folder;
  return folder;
}

// Reads the whole file. Nothing when it cannot be read; missing is an empty text.
std::optional<std::string> read_whole_file(const std::string& path, bool& missing) {
  missing = false;
  // The file is opened only if it exists, so a read never creates it.
  const FileHandle file = open_file(path, kAccessRead, Sharing::all, Creation::open_existing);
  if (file == kInvalidFile) {
    // Only ENOENT counts as missing; any other open failure makes the caller refuse the file.
    missing = last_error() == ENOENT;
    return std::nullopt;
  }
  const int64_t size = file_size(file);
  std::optional<std::string> text;
  // A negative size, a size above kMaxFileBytes or a short read all return nothing with missing
  // false, so the file is treated as unreadable. A size of 0 skips the read.
  if (size >= 0 && size <= kMaxFileBytes) {
    std::string bytes(size_t(size), '\0');
    if (size == 0 || read_file(file, bytes.data(), bytes.size()) == size) text = std::move(bytes);
  }
  close_file(file);
  return text;
}

// The table of the file; false when the file exists but cannot be read, or is damaged and
// cannot be set aside. A damaged file is set aside and answers an empty table. older tells
// that the file was of the earlier form.
bool load_table(const std::string& path, SettingsTable& table, bool& older) {
  older = false;
  bool missing = false;
  const std::optional<std::string> text = read_whole_file(path, missing);
  if (!text) {
    table = SettingsTable();
    // A missing file loads as an empty table and answers true, so a write can create it; any other
    // read failure answers false.
    return missing;
  }
  const SettingsTable::Read read = table.read(*text);
  older = read == SettingsTable::Read::older;
  // Complete and older files are both used as they were read.
  if (read != SettingsTable::Read::damaged) return true;
  const std::optional<std::string> aside = set_file_aside(path);
  const std::string line =
      aside ? "settings: '" + path + "' is damaged (cut short or unreadable); set aside as '" +
                  *aside + "', defaults used"
            : "settings: '" + path + "' is damaged (cut short or unreadable) and could not be " +
                  "set aside: " + error_text(last_error()) + "; left as it is";
  debug_output(line + "\n");
  if (const SettingsDamageReport report = damage_report.load()) report(line);
  // Answers false when the damaged file is still in place, so that write_setting does not replace
  // it with a table that has lost its values.
  return aside.has_value();
}

// Creates the folders of a path below the config folder; false when one cannot be made.
}  // namespace

const SettingValue* SettingsTable::find(std::string_view section, std::string_view name) const {
  for (const Section& s : sections_) {
    if (!same_name(s.name, section)) continue;
    for (const Entry& e : s.entries) {
      if (same_name(e.name, name)) return &e.value;
    }
  }
  return nullptr;
}

void SettingsTable::set(std::string_view section, std::string_view name,
                        const SettingValue& value) {
  Section* target = nullptr;
  for (Section& s : sections_) {
    // Only one section per name can exist, because read() also adds through set(), so picking the
    // last match finds that one.
    if (same_name(s.name, section)) target = &s;
  }
  if (!target) {
    // The key's own values come first in the file.
    auto at = section.empty() ? sections_.begin() : sections_.end();
    target = &*sections_.insert(at, Section{std::string(section), {}});
  }
  for (Entry& e : target->entries) {
    // Replacing in place keeps the entry's position and the case its name was first written with.
    if (same_name(e.name, name)) {
      e.value = value;
      return;
    }
  }
  target->entries.push_back(Entry{std::string(name), value});
}

std::string SettingsTable::write() const {
  std::string out = std::string(kFormLine) + '\n';
  for (const Section& s : sections_) {
    if (!s.name.empty()) {
      out += '[';
      quote(out, s.name);
      out += "]\n";
    }
    for (const Entry& e : s.entries) {
      quote(out, e.name);
      out += " = " + std::to_string(e.value.type) + ':';
      const std::string& b = e.value.bytes;
      // Only a number-type value of exactly 4 bytes is written as a decimal; other lengths fall
      // through to hex. A text is always quoted, whatever its length.
      if (e.value.type == kSettingNumber && b.size() == 4) {
        uint32_t number = 0;
        for (int i = 0; i < 4; ++i) number |= uint32_t(static_cast<unsigned char>(b[i])) << (8 * i);
        out += std::to_string(number);
      } else if (e.value.type == kSettingText) {
        quote(out, b);
      } else {
        out += '#';
        for (const char c : b) {
          out += kHex[static_cast<unsigned char>(c) >> 4];
          out += kHex[static_cast<unsigned char>(c) & 15];
        }
      }
      out += '\n';
    }
  }
  return out + std::string(kEndLine) + '\n';
}

SettingsTable::Read SettingsTable::read(std::string_view text) {
  // Clearing first means that every damaged return leaves an empty table.
  sections_.clear();
  std::string_view first;
  // The first line must be a comment: exactly kFormLine marks the current form, and any other
  // comment marks the earlier form, which needs no end mark.
  if (!take_line(text, first) || first.empty() || first[0] != ';') return Read::damaged;
  const bool current = first == kFormLine;
  // The end mark is cut off before the lines are parsed, so it is never skipped as an ordinary
  // comment.
  if (current && !cut_end_line(text)) return Read::damaged;
  std::string section;
  std::string_view line;
  while (!text.empty()) {
    // Every line the writers made ends with a line end; one without was cut.
    if (!take_line(text, line)) {
      sections_.clear();
      return Read::damaged;
    }
    if (line.empty() || line[0] == ';') continue;
    bool ok = false;
    if (line[0] == '[') {
      size_t pos = 1;
      std::string name;
      // A section line is '[', a quoted name and ']' with nothing after it.
      if (unquote(line, pos, name) && pos + 1 == line.size() && line[pos] == ']') {
        const std::optional<std::string> checked = section_name(name);
        // The name is checked and normalised like a section argument, so "[\"a/b\"]" is stored as
        // "a\b", and an empty or ".." component makes the file damaged.
        ok = checked && !checked->empty();
        if (ok) section = *checked;
      }
    } else {
      std::string name;
      SettingValue value;
      ok = read_value_line(line, name, value);
      // Going through set() merges repeats: a name that appears twice keeps its last value.
      if (ok) set(section, name, value);
    }
    if (!ok) {
      sections_.clear();
      return Read::damaged;
    }
  }
  return current ? Read::complete : Read::older;
}

std::string config_folder() {
  {
    std::lock_guard<std::mutex> hold(config_lock());
    // The override is returned as a copy taken under the lock.
    if (!config_override().empty()) return config_override();
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only absolute paths are used; a relative XDG_CONFIG_HOME is ignored and HOME is tried next.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  // The password entry is used when HOME is unset or relative.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return std::string(entry->pw_dir) + "/.config";
  return std::string();
}

void set_settings_damage_report(SettingsDamageReport report) { damage_report.store(report); }

void set_config_folder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(config_lock());
  config_override() = folder;
}

std::optional<std::string> settings_file_path(std::string_view key) {
  const auto parts = components(key);
  const std::string root = config_folder();
  if (!parts || root.empty()) return std::nullopt;
  std::string path = root;
  // "Company\Product" becomes <config>/Company/Product/settings.ini.
  for (const std::string& part : *parts) path += '/' + part;
  return path + "/settings.ini";
}

std::optional<SettingValue> read_setting(std::string_view key, std::string_view section,
                                         std::string_view name) {
  const std::optional<std::string> path = settings_file_path(key);
  const std::optional<std::string> sectionName = section_name(section);
  if (!path || !sectionName) return std::nullopt;
  SettingsTable table;
  bool older = false;
  // A damaged file has already been set aside and reported inside load_table.
  if (!load_table(*path, table, older)) return std::nullopt;
  // A file of the earlier form is rewritten with its end mark (a failure leaves it as it was).
  if (older) replace_file(*path, table.write());
  const SettingValue* value = table.find(*sectionName, name);
  if (!value) return std::nullopt;
  return *value;
}

bool write_setting(std::string_view key, std::string_view section, std::string_view name,
                   const SettingValue& value) {
  const std::optional<std::string> path = settings_file_path(key);
  const std::optional<std::string> sectionName = section_name(section);
  if (!path || !sectionName || name.empty()) {
    // EINVAL gives the caller a last error for the refusal; the other failures keep the error of
    // the call that failed.
    set_last_error(EINVAL);
    return false;
  }
  // The folders up to the one that holds settings.ini.
  if (!create_private_folders(path->substr(0, path->rfind('/')))) return false;
  SettingsTable table;
  bool older = false;
  if (!load_table(*path, table, older)) return false;
  table.set(*sectionName, name, value);
  // The whole table is written again, not just the changed line.
  return replace_file(*path, table.write());
}

}  // namespace platform

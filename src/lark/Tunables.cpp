/*
 * Lets constants marked in source be re-read from their source files while the program runs. Each
 * marked constant has a record holding the text LARKMODVAL and a descriptor ending in an order
 * number and a line. FindMarkers finds these records by scanning copies of the program's readable
 * memory and files them per source path. Reading a tunable registers its record, which flags its
 * file for rereading. Reread then parses each flagged file, skipping comments and string literals,
 * and stores the value found after each matching token. ReadTunable returns that value while
 * tuning is enabled and the value was set; otherwise it returns the literal passed in.
 */
#include "lark/Tunables.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "lark/Helpers.h"
#include "platform/Crash.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

namespace Lark {
namespace {

constexpr char kMarkerText[] = "LARKMODVAL";
constexpr size_t kMarkerLength = sizeof(kMarkerText) - 1;
// The record's head is the part before the marker text; a hit closer than this to the start of the
// range cannot be a record.
constexpr size_t kHeadLength = offsetof(TunableMarker, mMarker);

std::atomic<bool> gTuningEnabled{false};

void ShowBox(const std::string& text, const char* caption, platform::MessageIcon icon) {
  platform::MessageBoxRequest request;
  request.caption = caption;
  request.text = text;
  request.icon = icon;
  platform::show_message_box(request);
}

void ShowError(const std::string& path, int line, const char* what) {
  ShowBox("ERROR in " + path + " on line " + std::to_string(line) + what, "MODVAL ERROR",
          platform::MessageIcon::stop);
}

// The file's lines without their ends (LF or CR-LF).
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  if (!platform::path_exists(path) || platform::is_folder(path)) return false;
  const platform::FileHandle handle = platform::open_file(
      path, platform::kAccessRead, platform::Sharing::all, platform::Creation::open_existing);
  if (handle == platform::kInvalidFile) return false;
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const int64_t n = platform::read_file(handle, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
  }
  platform::close_file(handle);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    // Example: "a\r\nb" gives the lines "a" and "b". A final line without a line feed is kept, and
    // a trailing line feed adds no empty line.
    if (end > start && bytes[end - 1] == '\r') --end;
    lines->push_back(bytes.substr(start, end - start));
    start = next;
  }
  return true;
}

// The value text after a token: a quoted string, an integer or a real.
bool WriteValue(const char* text, TunableValue* value) {
  std::string quoted;
  int integer = 0;
  double real = 0.0;
  // A quoted string is tried first, then an integer, then a real; the fields of the other kinds
  // are zeroed or cleared.
  if (ParseQuotedString(text, quoted)) {
    value->mInteger = 0;
    value->mReal = 0.0;
    value->mText = quoted;
  } else if (ParseTunableInt(text, &integer)) {
    value->mInteger = integer;
    value->mReal = 0.0;
    value->mText.clear();
  } else if (ParseDouble(text, &real)) {
    value->mInteger = 0;
    value->mReal = real;
    value->mText.clear();
  } else {
    return false;
  }
  value->mSet = true;
  return true;
}

}  // namespace

// Reads an optional minus, digits and an optional fraction, and accepts only when ')' or "f)"
// follows. For example, "1.5f)" gives 1.5 and ".5)" gives 0.5, while "1e3)" fails at the 'e'.
bool ParseDouble(const char* text, double* out) {
  *out = 0.0;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) i = 1;
  double value = 0.0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10.0 + (text[i] - '0');
  if (text[i] == '.') {
    double weight = 0.1;
    for (++i; text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * weight;
      weight /= 10.0;
    }
  }
  const bool closed = text[i] == ')' || (text[i] == 'f' && text[i + 1] == ')');
  if (!closed || !std::isfinite(value)) return false;
  *out = negative ? -value : value;
  return true;
}

TunableValue* TunableRegistry::ValueOf(const TunableMarker* marker) const {
  const auto it = mValues.find(marker);
  return it == mValues.end() ? nullptr : it->second.get();
}

TunableValue* TunableRegistry::Attach(TunableMarker* marker) {
  std::unique_ptr<TunableValue>& slot = mValues[marker];
  // Attaching the same marker again keeps its existing value.
  if (!slot) slot = std::make_unique<TunableValue>();
  // The record lies in writable data: only its flag changes.
  marker->mUnregistered = 0;
  return slot.get();
}

TunableValue* TunableRegistry::Register(TunableMarker* marker) {
  if (TunableValue* known = ValueOf(marker)) return known;
  TunableValue* value = Attach(marker);
  // The descriptor follows the head; its path is the text before the numbers.
  std::string descriptor(reinterpret_cast<const char*>(marker) + sizeof(TunableMarker));
  // Only a descriptor that parses as ending in two numbers flags its file for rereading.
  if (ParseTrailingIntPair(descriptor, nullptr, nullptr)) mFiles[descriptor].mReread = true;
  return value;
}

bool TunableRegistry::ScanForMarkers(const char* start, size_t length) {
  return ScanCopy(start, length, start);
}

bool TunableRegistry::ScanCopy(const char* start, size_t length, const char* address) {
  bool entered = false;
  const char* end = start + length;
  for (const char* hit = FindInBlock(kMarkerText, start, length, start); hit != nullptr;
       hit = FindInBlock(kMarkerText, start, length, hit + 1)) {
    if (size_t(hit - start) < kHeadLength) continue;  // no room for the record's head
    const char* text = hit + kMarkerLength;
    const size_t room = size_t(end - text);
    const size_t size = strnlen(text, room);
    if (size == room) continue;  // not terminated inside the range
    std::string descriptor(text, size);
    int order = 0;
    int line = 0;
    if (!ParseTrailingIntPair(descriptor, &order, &line)) continue;
    auto* marker =
        reinterpret_cast<TunableMarker*>(const_cast<char*>(address + (hit - start) - kHeadLength));
    // The markers of one file are keyed by their order number; a later hit with the same order
    // replaces the earlier one.
    mFiles[descriptor].mMarkers[order] = {marker, line};
    entered = true;
  }
  return entered;
}

void TunableRegistry::FindMarkers() {
  // Each run is searched in a copy: the program's memory holds more than its objects (padding,
  // other tools' guard bytes), and only the copy's reads are ours.
  for (const platform::MemoryRange& range : platform::readable_program_ranges()) {
    std::vector<char> copy(range.size);
    copy.resize(
        platform::copy_process_memory(copy.data(), uint64_t(uintptr_t(range.start)), range.size));
    // The search stops after the first range that held any marker.
    if (ScanCopy(copy.data(), copy.size(), range.start)) return;
  }
}

bool TunableRegistry::ReadFile(const std::string& path, TunableFile& file) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) {
    ShowBox("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!",
            platform::MessageIcon::stop);
    return false;
  }
  // The cursor only moves forward through the markers in order-number order, so the markers of a
  // line are matched to its tokens from left to right.
  auto cursor = file.mMarkers.begin();
  // The parse state carries across lines, so block comments and continued literals may span
  // several of them.
  enum class State { code, quote, block_comment };
  State state = State::code;
  size_t index = 0;
  while (index < lines.size()) {
    const std::string& text = lines[index];
    const int line = int(index) + 1;
    const size_t n = text.size();
    char previous = 0;
    size_t i = 0;
    bool lineComment = false;
    while (i < n) {
      const char c = text[i];
      if (state == State::block_comment) {
        if (c == '*' && i + 1 < n && text[i + 1] == '/') {
          state = State::code;
          previous = 0;
          i += 2;
        } else {
          ++i;
        }
        continue;
      }
      if (state == State::quote) {
        if (c == '\\') {
          i += 2;  // a backslash as the line's last character continues the literal
        } else {
          if (c == '"') state = State::code;
          previous = c;
          ++i;
        }
        continue;
      }
      if (c == '"') {
        state = State::quote;
        ++i;
        continue;
      }
      if (c == '/' && previous == '/') {
        lineComment = true;
        break;
      }
      if (c == '*' && previous == '/') {
        state = State::block_comment;
        previous = 0;
        ++i;
        continue;
      }
      if (c == '(') {
        size_t m = i;
        // Example: in "M(3)" and "M2(3)" the character before the optional digit 1 to 9 is 'M',
        // and the one before that must not be a letter, so "XM(3)" is skipped.
        if (m > 0 && text[m - 1] >= '1' && text[m - 1] <= '9') --m;
        const bool token =
            m >= 2 && text[m - 1] == 'M' && !std::isalpha(static_cast<unsigned char>(text[m - 2]));
        if (token) {
          while (cursor != file.mMarkers.end() && cursor->second.second < line) ++cursor;
          if (cursor != file.mMarkers.end() && cursor->second.second == line) {
            TunableMarker* marker = cursor->second.first;
            ++cursor;
            TunableValue* value = ValueOf(marker);
            if (value == nullptr) value = Register(marker);
            TunableValue parsed;
            // The value text starts right after the parenthesis; a value that fails to parse stops
            // the whole file with an error box.
            if (!WriteValue(text.c_str() + i + 1, &parsed)) {
              ShowError(path, line, ".  Parsing Error.");
              return false;
            }
            *value = parsed;
          }
        }
      }
      previous = c;
      ++i;
    }
    // The ends of lines inside a literal or a line comment.
    if (state == State::quote) {
      // A backslash skips two characters, so when it is a line's last character it leaves i one
      // past the end.
      const bool continued = i == n + 1;  // the last character was an escaping backslash
      if (!continued || index + 1 >= lines.size() || lines[index + 1].empty()) {
        // The error names the next line when the literal was continued into it but that line is
        // empty.
        ShowError(path, continued && index + 1 < lines.size() ? line + 1 : line,
                  ": Error parsing quotes");
        return false;
      }
    }
    ++index;
    if (lineComment) {
      // A backslash at the end carries the comment into the next line.
      const std::string* last = &text;
      // Each continued line is consumed whole, without looking for literals or comments in it.
      while (!last->empty() && last->back() == '\\') {
        if (index >= lines.size()) {
          ShowError(path, int(index), ": Error parsing c++ comment");
          return false;
        }
        last = &lines[index++];
      }
    }
  }
  if (state == State::block_comment) {
    ShowError(path, int(lines.size()), ": Error parsing c comment");
    return false;
  }
  return true;
}

bool TunableRegistry::Reread() {
  // The first call records the program file's date as the baseline and finds the markers.
  if (mNewestTime == 0) {
    mNewestTime = GetFileDate(platform::program_path());
    FindMarkers();
  }
  bool changed = false;
  std::string list;
  for (auto& [path, file] : mFiles) {
    if (!file.mReread) continue;
    const int64_t time = GetFileDate(path);
    // Only a file newer than every date seen so far counts as a change; all flagged files are
    // parsed either way until one fails.
    if (time > mNewestTime) {
      mNewestTime = time;
      changed = true;
    }
    if (!list.empty()) list += "\r\n  ";
    list += path;
    if (!ReadFile(path, file)) return false;
  }
  // Without a newer file the values are still reparsed, but the warning lists the files parsed and
  // false is returned.
  if (changed) return true;
  ShowBox("WARNING: No file changes detected.  Files parsed: \r\n  " +
              (list.empty() ? std::string("none") : list),
          "MODVAL WARNING!", platform::MessageIcon::warning);
  return false;
}

TunableRegistry& TheTunables() {
  // Kept to the end of the process: marked constants may be read from static destructors.
  static auto* registry = new TunableRegistry;
  return *registry;
}

void SetTuningEnabled(bool enabled) { gTuningEnabled.store(enabled); }
bool IsTuningEnabled() { return gTuningEnabled.load(); }

bool RereadTunables() { return IsTuningEnabled() && TheTunables().Reread(); }

TunableValue* RegisterTunable(TunableMarker* marker) { return TheTunables().Register(marker); }

namespace {
// The value read from the source, or null while tuning is off or nothing was read.
const TunableValue* ReadValue(TunableMarker* marker) {
  if (!IsTuningEnabled()) return nullptr;
  TunableRegistry& registry = TheTunables();
  const TunableValue* value = registry.ValueOf(marker);
  if (value == nullptr) value = registry.Register(marker);
  // A value is returned only after a reread has set it; until then, readers get the literal.
  return value->mSet ? value : nullptr;
}
}  // namespace

int ReadTunable(TunableMarker* marker, int literal) {
  const TunableValue* value = ReadValue(marker);
  // WriteValue zeroes the fields of the other kinds, so this reads 0 when the source held a real
  // or a string.
  return value ? value->mInteger : literal;
}

double ReadTunable(TunableMarker* marker, double literal) {
  const TunableValue* value = ReadValue(marker);
  return value ? value->mReal : literal;
}

float ReadTunable(TunableMarker* marker, float literal) {
  const TunableValue* value = ReadValue(marker);
  return value ? float(value->mReal) : literal;
}

const char* ReadTunable(TunableMarker* marker, const char* literal) {
  const TunableValue* value = ReadValue(marker);
  // The pointer points into the stored value, which the next reread of its file replaces.
  return value ? value->mText.c_str() : literal;
}

}  // namespace Lark

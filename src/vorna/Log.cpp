/*
 * Keeps the per-channel verbosity tables in a registry that is never destroyed and is guarded by
 * one recursive lock. Each line is checked against the global "!" table and then its channel's
 * table, or the default "*" table, before it is written. Passing lines go into a LogFileBuf, which
 * adds a name and severity header and indents continuation lines. The first line started reads the
 * settings file while logging is suspended. Channels keep pointers to registry tables, so their
 * tables, and those of standard names, survive resets. The log file opens only when text is first
 * written out.
 */
#include "vorna/Log.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/Debugger.h"
#include "vorna/FileBuf.h"
#include "vorna/Path.h"

namespace vorna {
namespace {

// The names of the standard channels. Their tables exist from the first use of the log, so
// they are copies of the open default table even when a channel object is built later.
#define VORNA_LOG_CHANNEL_NAME(accessor, name, flags) name,
constexpr const char* kStandardNames[] = {VORNA_LOG_STANDARD_CHANNELS(VORNA_LOG_CHANNEL_NAME)};
#undef VORNA_LOG_CHANNEL_NAME

struct Registry {
  // Standard names get default tables and are marked kept, so log_reset_levels never erases them.
  Registry() {
    for (const char* name : kStandardNames) {
      // Standard channels without a name give null entries, which are skipped.
      if (!name) continue;
      named.emplace(name, LogLevels());
      kept.insert(name);
    }
  }
  std::recursive_mutex lock;  // the log lock
  LogLevels global;           // "!"
  LogLevels defaults;         // "*"
  // A node's address never changes, so channels keep pointers; the tables of channels (and
  // the standard ones) are never removed.
  std::unordered_map<std::string, LogLevels> named;
  // The names of the tables that channels point to.
  std::unordered_set<std::string> kept;
  // True until the first line is started or the levels are reset; it lets start read the settings
  // file once.
  bool settings_pending = true;
};

Registry& registry() {
  // Never destroyed: lines may be written from static destructors.
  static Registry* r = new Registry;
  return *r;
}

LogLevels& named_table(Registry& r, const std::string& name) {
  auto it = r.named.find(name);
  // An unknown name gets a copy of the current defaults, so a table created later takes on the
  // settings applied so far.
  if (it == r.named.end()) it = r.named.emplace(name, r.defaults).first;
  return it->second;
}

// Keeps lines from being written while the settings are read: opening and reading the file
// logs through the same channels.
class Suspend {
 public:
  // global is checked for every line, so a raised suspended count stops all lines until the count
  // returns to zero or below.
  Suspend() { ++registry().global.suspended; }
  ~Suspend() { --registry().global.suspended; }
  Suspend(const Suspend&) = delete;
  Suspend& operator=(const Suspend&) = delete;
};

// Set while this thread writes out a log buffer (opening its file, writing to it). Lines that
// the file layer starts meanwhile on this thread are dropped, so a log write never comes back
// into a log buffer; other threads' lines wait for the buffer's lock instead of being lost.
thread_local int t_writing_out = 0;

class WritingOut {
 public:
  WritingOut() { ++t_writing_out; }
  ~WritingOut() { --t_writing_out; }
  WritingOut(const WritingOut&) = delete;
  WritingOut& operator=(const WritingOut&) = delete;
};

// overflow stores one character at the end of the put area, so the put area (kAreaText bytes) must
// end inside the allocation.
constexpr int kAreaSize = 4096;
constexpr int kAreaText = 4094;

std::string file_stem() {
  PathString module;
  // Without a module path, or with an empty name part, the fixed fallback stem is used.
  if (module_file_path(module) == 0) return "_vorna";
  std::string stem(split_path(module.c_str()).name);
  return stem.empty() ? "_vorna" : stem;
}

}  // namespace

// Error takes precedence over warning, and warning over information: flags with both the error and
// the warning bit give error.
LogSeverity log_severity_of(int flags) {
  if (flags & kLogError) return LogSeverity::error;
  if (flags & kLogWarning) return LogSeverity::warning;
  return LogSeverity::information;
}

void LogLevels::raise(int flags, int n) {
  // Bit s of flags selects max_verbosity[s]. Raising never lowers a value: with a maximum of 3,
  // raise(flags, 2) leaves it at 3; defaulted clears on any change.
  for (int s = 0; s < 3; ++s) {
    if ((flags & (1 << s)) && max_verbosity[s] < n) {
      max_verbosity[s] = n;
      defaulted = false;
    }
  }
}

void LogLevels::lower(int flags, int n) {
  // Lowering to n stops lines of verbosity n and above, so the maximum becomes n - 1. The sum is
  // done in long long so that n = INT_MIN clamps instead of overflowing.
  const long long limit = static_cast<long long>(n) - 1;
  const int value = limit < INT_MIN ? INT_MIN : int(limit);
  for (int s = 0; s < 3; ++s) {
    if ((flags & (1 << s)) && max_verbosity[s] > limit) {
      max_verbosity[s] = value;
      defaulted = false;
    }
  }
}

bool LogLevels::passes(LogSeverity severity, int verbosity) const {
  // A line passes when no suspension is active and its verbosity is at most the maximum for its
  // severity.
  return suspended.load() <= 0 && max_verbosity[int(severity)] >= verbosity;
}

// ---------------------------------------------------------------------------------------------
// LogFileBuf

LogFileBuf::LogFileBuf(bool debugger_present) : debugger_present_(debugger_present) {}

LogFileBuf::~LogFileBuf() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  write_out();
}

void LogFileBuf::set_file_name(const std::string& name, int mode) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Buffered text goes to the old file before the switch; the new name is opened only at the next
  // write-out.
  write_out();
  if (file_.is_open()) {
    // Closing may log through the file layer; WritingOut drops those lines so they do not come
    // back into this buffer.
    WritingOut quiet;
    file_.close();
  }
  opened_path_.clear();
  file_name_ = name;
  // An empty name clears the mode, and overflow then refuses all text.
  open_mode_ = name.empty() ? 0 : mode;
}

void LogFileBuf::begin_line(const char* name, LogSeverity severity, int verbosity) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  std::string_view new_name = name ? name : "";
  // Pending text of another channel or severity is written out first, because the header and the
  // choice of debugger output belong to the pending line.
  if (pptr() != pbase() && (severity != line_severity_ || new_name != line_name_)) write_out();
  line_name_ = new_name;
  line_named_ = name != nullptr;
  line_severity_ = severity;
  line_verbosity_ = verbosity;
  header_.clear();
  // For a channel named io and an error the header is "[io] error: "; an unnamed channel gets only
  // the severity part.
  if (line_named_) header_ = "[" + line_name_ + "] ";
  if (severity == LogSeverity::error) header_ += "error: ";
  if (severity == LogSeverity::warning) header_ += "warning: ";
  at_line_start_ = true;
  indent_pending_ = false;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Without the out bit, which is the case when there is no file name, every character is refused,
  // so the stream fails and the line is dropped.
  if (!(open_mode_ & open_mode::out)) return traits_type::eof();
  // The area is allocated on the first character, which is stored without a write-out.
  if (!area_) {
    area_.reset(new char[kAreaSize]);
    setp(area_.get(), area_.get() + kAreaText);
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);  // the area keeps room behind its end for this
    pbump(1);
  }
  return write_out() ? traits_type::not_eof(c) : traits_type::eof();
}

int LogFileBuf::sync() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return write_out() ? 0 : -1;
}

bool LogFileBuf::write_out() {
  if (!area_ || pptr() == pbase()) return true;
  const std::string_view text(pbase(), size_t(pptr() - pbase()));

  WritingOut quiet;
  // The file opens at the first write-out; if that open fails, the name is cleared so that later
  // write-outs do not try again.
  if (!file_.is_open() && !file_name_.empty()) {
    if (open_in_usual_folders(file_, file_name_.c_str(), open_mode_))
      opened_path_ = file_.path();
    else
      file_name_.clear();
  }

  std::string out;
  out.reserve(text.size() + header_.size() * 2);
  // The header goes before a line's first text. When the previous write-out ended in a newline,
  // the next one starts with an indent as wide as the header.
  if (at_line_start_) {
    out = header_;
    at_line_start_ = false;
  } else if (indent_pending_) {
    out.assign(header_.size(), ' ');
    indent_pending_ = false;
  }
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      out.append(text.substr(from));
      break;
    }
    out.append(text.substr(from, nl + 1 - from));
    from = nl + 1;
    // Each line after a newline in the same text is indented by the header's width: with header
    // "[a] " (4 characters), "x\ny" becomes "x\n    y".
    if (from < text.size()) out.append(header_.size(), ' ');
  }
  // text is not empty here, because of the early return at the top.
  if (text.back() == '\n') indent_pending_ = true;

  // Only warnings and errors go to the debugger output.
  if (debugger_present_ && line_severity_ != LogSeverity::information) platform::debug_output(out);
  // The write-out counts as done when a debugger is present or the whole text reached the file;
  // otherwise overflow reports eof.
  bool ok = debugger_present_;
  if (file_.is_open()) {
    if (file_.write(out.data(), int(out.size())) == int(out.size())) ok = true;
  }
  // The put area is reset even after a failure, so text that could not be written is dropped.
  setp(area_.get(), area_.get() + kAreaText);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// LogLine and LogChannel

const LogLine& LogLine::operator<<(const ErrorInfo& info) const {
  if (stream_) *stream_ << format_error(info);
  return *this;
}

LogChannel::LogChannel(const char* name, int flags, int verbosity)
    : stream_source_(&main_log_stream),
      name_(name ? name : ""),
      named_(true),
      severity_(log_severity_of(flags)),
      verbosity_(verbosity) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  // The pointer stays valid because the name is marked kept, and kept tables are never erased,
  // only reset in place.
  levels_ = &named_table(r, name_);
  r.kept.insert(name_);
}

LogChannel::LogChannel(int flags, int verbosity)
    : stream_source_(&main_log_stream), severity_(log_severity_of(flags)), verbosity_(verbosity) {}

LogChannel::LogChannel(LogStream& stream, int flags, int verbosity)
    : stream_(&stream), severity_(log_severity_of(flags)), verbosity_(verbosity) {}

LogLine LogChannel::line(int verbosity) const { return start(name_.c_str(), levels_, verbosity); }

// A name without a table is checked against the defaults (null levels), and no table is created
// for it.
LogLine LogChannel::line_as(const char* name, int verbosity) const {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  auto it = r.named.find(name ? name : "");
  return start(name ? name : "", it == r.named.end() ? nullptr : &it->second, verbosity);
}

LogLine LogChannel::write(const char* text) const {
  LogLine l = line();
  l << (text ? text : "");
  return l;
}

LogLine LogChannel::start(const char* name, const LogLevels* levels, int verbosity) const {
  // A line started while this thread writes out a buffer becomes an empty LogLine, which writes
  // nothing.
  if (t_writing_out > 0) return {};
  LogStream* stream;
  {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    // The flag is cleared before reading, because reading the settings starts lines that come back
    // here.
    if (r.settings_pending) {
      r.settings_pending = false;
      read_log_settings();
    }
    // The global table is checked first, then the channel's own table or, without one, the
    // defaults.
    if (!r.global.passes(severity_, verbosity)) return {};
    if (!(levels ? *levels : r.defaults).passes(severity_, verbosity)) return {};
    if (!stream_) {
      if (!stream_source_) return {};
      // The stream is resolved on the first line that passes, so the main log is only built for a
      // channel once one of its lines is written.
      stream_ = &stream_source_();
    }
    stream = stream_;
  }
  // The log lock is released before the buffer's lock is taken: a thread that writes a line
  // (holding the buffer's lock) may start another line meanwhile, and must not wait for a
  // thread that holds the log lock while it waits for that buffer.
  Ptr<LogStream::Sentry> sentry(new LogStream::Sentry(*stream));
  stream->buffer()->begin_line(name, severity_, verbosity);
  return LogLine(stream, std::move(sentry));
}

// ---------------------------------------------------------------------------------------------
// Tables and the main log

void log_lower_levels(int flags, int n) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  // Named tables keep their levels, but every line must also pass global, so lowering global
  // silences them as well.
  r.global.lower(flags, n);
  r.defaults.lower(flags, n);
}

// Lowers every severity so that lines of kLogStartUpLevel and above stop.
void log_close_all_levels() { log_lower_levels(kLogAll, kLogStartUpLevel); }

bool log_test_global(LogSeverity severity, int verbosity) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  return r.global.passes(severity, verbosity);
}

LogLevels log_levels(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  // A name without a table reports the defaults it would be created with.
  if (name == "!") return r.global;
  if (name == "*") return r.defaults;
  auto it = r.named.find(name);
  return it == r.named.end() ? r.defaults : it->second;
}

void log_reset_levels() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  r.global = LogLevels();
  r.defaults = LogLevels();
  // Tables that no channel points to are erased; kept ones are reset in place so that channel
  // pointers stay valid.
  for (auto it = r.named.begin(); it != r.named.end();) {
    if (!r.kept.count(it->first)) {
      it = r.named.erase(it);
      continue;
    }
    it->second = LogLevels();
    ++it;
  }
  // A reset also counts as reading the settings, so a later line does not load the file over the
  // reset.
  r.settings_pending = false;
}

LogStream& main_log_stream() {
  // Built once and never destroyed, like the registry; its file name comes from the module's stem.
  static LogStream* stream = [] {
    auto* buffer = new LogFileBuf(platform::debugger_attached());
    buffer->set_file_name(log_file_name(), open_mode::out | open_mode::trunc);
    auto* s = new LogStream(buffer);
    // At exit the buffer's lock is taken before flushing, so the flush waits for any thread that
    // is writing a line.
    std::atexit([] {
      LogStream& main = main_log_stream();
      std::lock_guard<std::recursive_mutex> lock(main.buffer()->lock());
      main.flush();
    });
    return s;
  }();
  return *stream;
}

const std::string& log_file_name() {
  static const std::string name = file_stem() + ".log";
  return name;
}

const std::string& log_settings_file_name() {
  static const std::string name = file_stem() + ".log.ini";
  return name;
}

// ---------------------------------------------------------------------------------------------
// The settings file

namespace {

class SettingsReader {
 public:
  SettingsReader(std::streambuf& in, Registry& r) : in_(in), r_(r) {}

  // Tokens are a [section], a severity word, "= value", a signed value, a lone "*", comments after
  // ";" or "//", and "#" lines. Any other character resets the severity selector, so a value then
  // applies to all severities.
  void run() {
    for (;;) {
      skip_space();
      int c = in_.sbumpc();
      if (c == eof) return;
      switch (c) {
        case '[':
          read_section();
          previous_ = Token::other;
          break;
        case 'e':
        case 'w':
        // Only the first letter matters: any word starting with e, w or i selects error, warning
        // or information, and the rest of its letters are swallowed.
        case 'i':
          while (is_letter(in_.sgetc())) in_.sbumpc();
          previous_ = c == 'e' ? Token::error : c == 'w' ? Token::warning : Token::information;
          break;
        // "warning = 3" raises the warning maximum to 3 in the current section, and "= -2" after
        // another token lowers every severity to 1.
        case '=': {
          skip_space();
          int sign = 0;
          if (in_.sgetc() == '+' || in_.sgetc() == '-') {
            sign = in_.sbumpc();
            skip_space();
          }
          apply(read_number_or_star(sign));
          previous_ = Token::other;
          break;
        }
        case '+':
        case '-': {
          skip_space();
          int next = in_.sgetc();
          // The end of the text after a sign ends the reading; "=" right after a sign is a
          // reserved operator, which ends the reading too (what came before stays applied).
          if (next == eof || next == '=') return;
          // A sign followed by a non-digit becomes that sign's star: "+x" acts as "+*" and leaves
          // x for the next token.
          apply(read_number_or_star(c));
          previous_ = Token::other;
          break;
        }
        case '*':
          // A lone star raises the selected severities to INT_MAX.
          apply(Value{Value::plus_star, 0});
          previous_ = Token::other;
          break;
        case ';': skip_line(); break;
        case '/':
          if (in_.sgetc() == '/') {
            skip_line();
          } else {
            in_.sbumpc();
            previous_ = Token::other;
          }
          break;
        case '#':
          while (is_letter(in_.sgetc())) in_.sbumpc();
          skip_line();
          previous_ = Token::other;
          break;
        default: previous_ = Token::other; break;
      }
    }
  }

 private:
  static constexpr int eof = std::char_traits<char>::eof();
  enum class Token { none, error, warning, information, other };
  struct Value {
    enum Kind { number, plus_star, minus_star } kind;
    int n;
  };

  static bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  }
  static bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (is_space(in_.sgetc())) in_.sbumpc();
  }
  void skip_line() {
    for (int c = in_.sgetc(); c != eof && c != '\n'; c = in_.sgetc()) in_.sbumpc();
  }

  // After a sign (or none): digits, "*", or else the star of that sign (0 without a sign);
  // the character found instead is left for the next token.
  Value read_number_or_star(int sign) {
    int c = in_.sgetc();
    if (c == '*') {
      in_.sbumpc();
      return Value{sign == '-' ? Value::minus_star : Value::plus_star, 0};
    }
    if (!is_digit(c)) {
      if (sign == 0) return Value{Value::number, 0};
      return Value{sign == '-' ? Value::minus_star : Value::plus_star, 0};
    }
    long long n = 0;
    while (is_digit(in_.sgetc())) {
      n = n * 10 + (in_.sbumpc() - '0');
      // Values are clamped at INT_MAX, so "-99999999999" gives -INT_MAX.
      if (n > INT_MAX) n = INT_MAX;
    }
    return Value{Value::number, int(sign == '-' ? -n : n)};
  }

  void read_section() {
    skip_space();
    std::string name;
    int quote = in_.sgetc();
    if (quote == '"' || quote == '\'') {
      in_.sbumpc();
      read_name_until(name, quote);
      in_.sbumpc();  // the "]"
    } else {
      read_name_until(name, ']');
    }
    section_ = name;
    // Naming a section creates its table from the current defaults, even when no value follows.
    if (name != "*" && name != "!") named_table(r_, name);
  }

  // Reads up to the end character or "]" (consumed), with backslash escapes.
  void read_name_until(std::string& name, int end) {
    for (;;) {
      int c = in_.sbumpc();
      // "]" ends a name even inside quotes.
      if (c == eof || c == end || c == ']') return;
      if (c == '\\') {
        c = in_.sbumpc();
        if (c == eof) return;
        switch (c) {
          case 'a': c = '\a'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'v': c = '\v'; break;
          // Any other escaped character stands for itself, so "\]" puts a "]" into the name.
          default: break;
        }
      }
      name += char(c);
    }
  }

  LogLevels& table() {
    if (section_ == "!") return r_.global;
    if (section_ == "*") return r_.defaults;
    return named_table(r_, section_);
  }

  void apply(const Value& v) {
    int flags = previous_ == Token::error         ? kLogError
                : previous_ == Token::warning     ? kLogWarning
                : previous_ == Token::information ? kLogInformation
                                                  : kLogAll;
    LogLevels& t = table();
    switch (v.kind) {
      case Value::plus_star: t.raise(flags, INT_MAX); break;
      // "-*" sets the maximum to -1, so even verbosity 0 lines stop.
      case Value::minus_star: t.lower(flags, 0); break;
      case Value::number:
        if (v.n > 0) {
          t.raise(flags, v.n);
        } else if (v.n == 0) {
          t.lower(flags, 0);
          t.raise(flags, 0);
        } else {
          // "-n" stops lines of verbosity n and above.
          t.lower(flags, -v.n);
        }
        break;
    }
    // A value of the default section resets every single channel's table to it.
    if (section_ == "*") {
      for (auto& entry : r_.named) entry.second = r_.defaults;
    }
  }

  std::streambuf& in_;
  Registry& r_;
  std::string section_;
  Token previous_ = Token::none;
};

}  // namespace

void parse_log_settings(std::streambuf& text) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  // Suspend keeps the lines started while the settings are applied from being written.
  Suspend quiet;
  SettingsReader(text, r).run();
}

void read_log_settings(const std::string& file_name) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.lock);
  Suspend quiet;
  File file;
  // A missing or unreadable settings file leaves every table unchanged.
  if (!open_in_usual_folders(file, file_name.c_str(), open_mode::in)) return;
  io::BasicFileBuf buffer;
  buffer.attach(&file, file_name.c_str());
  parse_log_settings(buffer);
}

void read_log_settings() { read_log_settings(log_settings_file_name()); }

namespace channel {
namespace {

// Never destroyed: lines may be written from static destructors.
LogChannel* new_standard_channel(const char* name, int flags) {
  // A null name builds an unnamed channel, which is checked against the default table.
  return name ? new LogChannel(name, flags, 0) : new LogChannel(flags, 0);
}

}  // namespace

#define VORNA_LOG_DEFINE_CHANNEL(accessor, name, flags)             \
  LogChannel& accessor() {                                          \
    static LogChannel* channel = new_standard_channel(name, flags); \
    return *channel;                                                \
  }
VORNA_LOG_STANDARD_CHANNELS(VORNA_LOG_DEFINE_CHANNEL)
#undef VORNA_LOG_DEFINE_CHANNEL

LogChannel& object_trace() {
  // A buffer without a file name: every line written here is dropped.
  static LogFileBuf* buffer = new LogFileBuf(false);
  static LogStream* stream = new LogStream(buffer);
  static LogChannel c(*stream, kLogInformation, 0);
  return c;
}
}  // namespace channel

}  // namespace vorna

#pragma once
// Log channels, the level tables, the log settings file and the main log file.
//
// A channel has a name, a severity and a default verbosity. Code starts a line on a channel,
// writes to it with stream operators and ends it with std::endl:
//
//     vorna::channel::io_warning().line(1) << "'" << name << "' open failed: " << error
//                                          << std::endl;
//
// A line passes when the global table ("!") and the channel's own table (or, for a channel
// without a name, the default table "*") let its severity through at its verbosity; a line
// that does not pass is empty and every write to it is ignored. The tables start open
// (everything passes); the game's start-up closes the global and default tables with
// log_close_all_levels(), and the settings file named after the program with
// ".log.ini" (read once, before the first line) opens what the developer asks for.
//
// Passing lines go to the main log, a file named after the program with ".log" that is created
// when the first line is written out. Each line begins with a header, "[" name "] " followed
// by "error: " or "warning: " (nothing for information), and every continuation line of a line
// is indented to the column where the first line's text starts. Error and warning lines also
// go to an attached debugger.
//
// Threads: any thread may log. The log lock guards the tables, the channels' streams and the
// level test at the start of every line; each log buffer has its own lock, held from the start
// of a line to its end, so lines of different threads never interleave. The two locks are never
// waited for together, so a line may be started while another is being written. Everything here is
// built on first use and lives until the process ends, so it may be used from static initialisers
// and destructors.
#include <atomic>
#include <climits>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>

#include "vorna/ErrorInfo.h"
#include "vorna/File.h"
#include "vorna/Ptr.h"

namespace vorna {

enum class LogSeverity { error = 0, warning = 1, information = 2 };

// Flag words of channels and of level changes: 1 error, 2 warning, 4 information.
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInformation = 4;
inline constexpr int kLogAll = 7;

// The severity of a channel's flag word: bit 1 error, else bit 2 warning, else information.
LogSeverity log_severity_of(int flags);

// One level table.
struct LogLevels {
  LogLevels() = default;
  LogLevels(const LogLevels& o) { *this = o; }
  LogLevels& operator=(const LogLevels& o) {
    suspended.store(o.suspended.load());
    defaulted = o.defaulted;
    for (int i = 0; i < 3; ++i) max_verbosity[i] = o.max_verbosity[i];
    return *this;
  }

  // Raises every maximum of the flagged severities that is below n to n.
  void raise(int flags, int n);
  // Lowers every maximum of the flagged severities that is above n - 1 to n - 1.
  void lower(int flags, int n);
  // Nothing passes while suspended is above 0; else a line passes when the maximum of its
  // severity is at least its verbosity.
  bool passes(LogSeverity severity, int verbosity) const;

  // Lines pass nowhere while this is above 0 (the global table's is raised while the settings
  // file is read, so reading it logs nothing).
  std::atomic<int> suspended{0};
  // True while the table is an unchanged copy of the default table.
  bool defaulted = true;
  // The highest verbosity that passes, per severity (error, warning, information).
  int max_verbosity[3] = {INT_MAX, INT_MAX, INT_MAX};
};

// The buffer behind a log stream: writes lines with their headers to a file opened on the
// first write (through the folder search of open_in_usual_folders) and copies error and
// warning lines to an attached debugger. A buffer without a file name accepts no output.
class LogFileBuf : public std::streambuf {
 public:
  // debugger_present: whether error and warning lines go to the debugger output.
  explicit LogFileBuf(bool debugger_present);
  ~LogFileBuf() override;

  // Sets the file name and the File open mode; an empty name sets mode 0. A file that is open
  // is written out and closed first, and the next write opens the new name.
  void set_file_name(const std::string& name, int mode);
  // The file name ("" when none, or when opening it failed).
  const std::string& file_name() const { return file_name_; }
  // Whether error and warning lines go to the debugger output.
  bool debugger_present() const { return debugger_present_; }
  // The path the file was actually opened at; empty while it is not open.
  const std::string& opened_path() const { return opened_path_; }
  // Starts a line: text of another name or severity left from the previous line is written
  // out first, then the header is built for the new line. A null name gives no bracketed part.
  void begin_line(const char* name, LogSeverity severity, int verbosity);
  // The buffer's own lock, held by a line from its start to its end.
  std::recursive_mutex& lock() { return lock_; }
  // For the crash report, which can take no lock: the descriptor of the open file (invalid
  // while none is open) and the text buffered but not yet written out. Read without the lock.
  platform::FileHandle file_handle() const { return file_.handle(); }
  std::string_view pending_text() const {
    return area_ ? std::string_view(pbase(), size_t(pptr() - pbase())) : std::string_view();
  }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool write_out();

  std::recursive_mutex lock_;
  bool debugger_present_;
  File file_;
  int open_mode_ = 0;
  std::string file_name_;
  std::string opened_path_;
  std::unique_ptr<char[]> area_;
  std::string line_name_;
  bool line_named_ = false;
  LogSeverity line_severity_ = LogSeverity::information;
  int line_verbosity_ = 0;
  std::string header_;
  bool at_line_start_ = true;
  bool indent_pending_ = false;
};

// An output stream over one LogFileBuf.
class LogStream : public std::ostream {
 public:
  explicit LogStream(LogFileBuf* buffer) : std::ostream(buffer), buffer_(buffer) {}
  LogFileBuf* buffer() const { return buffer_; }

  // The output stream's sentry plus the buffer's lock, so a line is written as a whole.
  class Sentry {
   public:
    explicit Sentry(LogStream& stream) : lock_(stream.buffer_->lock()), sentry_(stream) {}
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;

   private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::ostream::sentry sentry_;
  };

 private:
  LogFileBuf* buffer_;
};

// One line being written. Empty when the line was filtered out: writes to it do nothing.
// Copies share the line; it ends (and releases the buffer's lock) when the last copy goes.
// A line belongs to the thread that started it.
class LogLine {
 public:
  LogLine() = default;
  LogLine(std::ostream* stream, Ptr<LogStream::Sentry> sentry)
      : stream_(stream), sentry_(std::move(sentry)) {}

  bool active() const { return stream_ != nullptr; }
  explicit operator bool() const { return active(); }

  template <class T>
  requires(!std::is_base_of_v<ErrorInfo, T>) const LogLine& operator<<(const T& value) const {
    if (stream_) *stream_ << value;
    return *this;
  }
  // Manipulators such as std::endl (newline and flush) and std::flush.
  const LogLine& operator<<(std::ostream& (*manipulator)(std::ostream&)) const {
    return apply(manipulator);
  }
  // An error description, formatted as format_error does.
  const LogLine& operator<<(const ErrorInfo& info) const;
  const LogLine& apply(std::ostream& (*manipulator)(std::ostream&)) const {
    if (stream_) manipulator(*stream_);
    return *this;
  }

 private:
  std::ostream* stream_ = nullptr;
  Ptr<LogStream::Sentry> sentry_;
};

class LogChannel {
 public:
  // A channel of the main log with its own level table of that name (created as a copy of the
  // default table when missing).
  LogChannel(const char* name, int flags, int verbosity);
  // An unnamed channel of the main log, tested against the default table.
  LogChannel(int flags, int verbosity);
  // An unnamed channel bound to a stream, tested against the default table.
  LogChannel(LogStream& stream, int flags, int verbosity);
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // Starts a line at the channel's verbosity, or at the given one.
  LogLine line() const { return line(verbosity_); }
  LogLine line(int verbosity) const;
  // Starts a line of this channel's severity, tested against and headed by another name.
  LogLine line_as(const char* name, int verbosity) const;
  // Starts a line and writes a text to it.
  LogLine write(const char* text) const;

  const std::string& name() const { return name_; }
  LogSeverity severity() const { return severity_; }
  int verbosity() const { return verbosity_; }

 private:
  LogLine start(const char* name, const LogLevels* levels, int verbosity) const;

  mutable LogStream* stream_ = nullptr;
  LogStream& (*stream_source_)() = nullptr;
  std::string name_;
  bool named_ = false;
  LogLevels* levels_ = nullptr;
  LogSeverity severity_;
  int verbosity_;
};

// Under the log lock, lowers the global and the default table (LogLevels::lower).
void log_lower_levels(int flags, int n);
// The verbosity the start-up closes the tables at: nothing passes below it.
inline constexpr int kLogStartUpLevel = -2147483647;
// The game's start-up step: closes the global and the default table for every severity
// (log_lower_levels(kLogAll, kLogStartUpLevel)), so only what the settings file opens passes.
void log_close_all_levels();
// Under the log lock, the global table's test.
bool log_test_global(LogSeverity severity, int verbosity);
// A copy of a table: "!" the global one, "*" the default one, else the named one (the default
// one when there is none).
LogLevels log_levels(const std::string& name);
// Returns every table to its state at start (everything passes) and marks the settings file
// as read. Tables that only the settings named (no channel of that name was ever built) are
// dropped, so their number stays bounded. For tests and tools that need a known state.
void log_reset_levels();

// The main log's stream, built on first use.
LogStream& main_log_stream();
// The program's file name without folder and extension (or "_vorna") with ".log" and with
// ".log.ini"; computed once.
const std::string& log_file_name();
const std::string& log_settings_file_name();

// Reads the settings file (log_settings_file_name, through the folder search) into the tables.
void read_log_settings();
// Reads a given settings file into the tables; a missing file changes nothing.
void read_log_settings(const std::string& file_name);
// Reads settings text from a stream buffer into the tables. A reserved operator (a "=" right
// after a "+" or "-" sign) ends the reading there; what was read before stays applied.
void parse_log_settings(std::streambuf& text);

// The process's standard channels, one row each: the accessor, the name (null for an unnamed
// channel of the main log, tested against the default table) and the severity.
#define VORNA_LOG_STANDARD_CHANNELS(X)                              \
  X(io_error, "vorna.io", kLogError) /* file and stream layers */   \
  X(io_warning, "vorna.io", kLogWarning)                            \
  X(io_info, "vorna.io", kLogInformation)                           \
  X(exception, "exception", kLogError) /* the exception reporter */ \
  X(assertion, "assertion", kLogError) /* the assertion report */   \
  X(assertion_info, "assertion", kLogInformation)                   \
  X(path_manager, "TindraWrapper.PathManager", kLogInformation)     \
  X(message_entry, "TindraWrapper.MessageEntry", kLogInformation)   \
  X(screen_system, "ScreenSystem", kLogInformation)                 \
  X(error, nullptr, kLogError)                                      \
  X(warning, nullptr, kLogWarning)                                  \
  X(info, nullptr, kLogInformation)

namespace channel {
#define VORNA_LOG_DECLARE_CHANNEL(accessor, name, flags) LogChannel& accessor();
VORNA_LOG_STANDARD_CHANNELS(VORNA_LOG_DECLARE_CHANNEL)
#undef VORNA_LOG_DECLARE_CHANNEL
LogChannel& object_trace();  // unnamed information channel whose lines go nowhere
}  // namespace channel

}  // namespace vorna

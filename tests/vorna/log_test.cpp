// Log channels, the level tables, the settings grammar and the main log file.
#include "vorna/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/Debugger.h"
#include "support/platform/HeldFile.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/Exception.h"

namespace {

using vorna::LogSeverity;

// One question asked after the settings are read: would a line of this severity and verbosity pass
// on a channel of this name?
struct Probe {
  const char* channel;  // null: an unnamed channel of the main log
  LogSeverity severity;
  int verbosity;
  bool passes;
};

// A settings text together with the probes to check once it has been parsed.
struct SettingsCase {
  const char* label;
  const char* text;
  std::vector<Probe> probes;
  bool start_up = true;  // the start-up's log_lower_levels ran before the settings
};

// Lets gtest name a failing parameter by its label instead of printing the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.label; }

// Turns a severity into its single bit of the channel flag mask: severity number n gives 1 << n.
int flags_of(LogSeverity s) { return 1 << int(s); }

class LogSettings : public testing::TestWithParam<SettingsCase> {
 protected:
  // Captures the log for the test's duration; the probe loop must leave it empty.
  testing_support::LogCapture log_;
};

// As at run time: the channels exist (built at static initialisation with open tables), then
// the start-up closes the global and default tables, then the settings are read.
TEST_P(LogSettings, DecideWhichLinesPass) {
  // A named channel that already exists when the settings are read, like one created at static
  // initialisation; each probe channel is created only afterwards.
  vorna::LogChannel alpha("alpha", 1, 0);
  // Cases with start_up false read their settings over the tables as they were built, skipping the
  // start-up's closing.
  if (GetParam().start_up) vorna::log_close_all_levels();
  std::stringbuf text(GetParam().text);
  vorna::parse_log_settings(text);
  for (const Probe& p : GetParam().probes) {
    const int flags = flags_of(p.severity);
    // Each probe builds its own channel flagged for just the probed severity. Its answer therefore
    // reflects that severity's limit in the table for the name or, for a null name, in the main
    // log's unnamed table.
    std::unique_ptr<vorna::LogChannel> channel =
        p.channel ? std::make_unique<vorna::LogChannel>(p.channel, flags, 0)
                  : std::make_unique<vorna::LogChannel>(flags, 0);
    // active() is asked before anything is streamed into the line, which is why the capture stays
    // empty.
    EXPECT_EQ(channel->line(p.verbosity).active(), p.passes)
        << (p.channel ? p.channel : "(unnamed)") << " severity " << int(p.severity) << " verbosity "
        << p.verbosity;
  }
  EXPECT_EQ(log_.text(), "") << "probing writes nothing";
}

// One-letter names keep the probe lists below short.
constexpr auto E = LogSeverity::error;
constexpr auto W = LogSeverity::warning;
constexpr auto I = LogSeverity::information;

// In the grammar the cases pin down, [!] is the global table, [*] the default and [name] one
// channel. +n admits verbosities up to n, -n closes n and above, = n sets n, and * means every
// level. An optional word, or a prefix of one, limits the change to one severity. Sections apply
// in order, so a later [*] overwrites an earlier [vorna.io]. Comments start at ; or //, and #
// lines are skipped. A reserved operator such as += ends the reading and keeps what came before.
// Numbers saturate at the largest int, and each instance is named by its label.
INSTANTIATE_TEST_SUITE_P(
    Grammar, LogSettings,
    testing::Values(
        SettingsCase{"no_settings", "", {{"vorna.io", E, 0, false}, {nullptr, E, 0, false}}},
        SettingsCase{"global_opens_named_channels_only",
                     "[!] +*",
                     {{"vorna.io", I, 1000, true}, {"alpha", E, 0, true}, {nullptr, E, 0, false}}},
        SettingsCase{"default_then_single_channel",
                     "[!] +*\n[*] -3\n[vorna.io] +5",
                     {{"vorna.io", I, 5, true},
                      {"vorna.io", I, 6, false},
                      {"alpha", I, 2, true},
                      {"alpha", I, 3, false},
                      {nullptr, W, 2, true},
                      {nullptr, W, 3, false}},
                     false},
        SettingsCase{"default_after_single_channel_overwrites_it",
                     "[!] +*\n[vorna.io] +5\n[*] -3",
                     {{"vorna.io", I, 2, true}, {"vorna.io", I, 5, false}},
                     false},
        SettingsCase{"word_limits_the_value",
                     "[!] +*\n[*] -*\n[alpha] info = 0",
                     {{"alpha", I, 0, true}, {"alpha", I, 1, false}, {"alpha", E, 0, false}}},
        SettingsCase{"no_word_sets_all_three",
                     "[!] +*\n[*] -*\n[alpha] = 0",
                     {{"alpha", E, 0, true}, {"alpha", W, 0, true}, {"alpha", I, 1, false}}},
        SettingsCase{"comment_keeps_the_word",
                     "[!] +*\n[*] -*\n[alpha] warning ; a comment +9\n +2",
                     {{"alpha", W, 2, true}, {"alpha", W, 3, false}, {"alpha", E, 0, false}}},
        SettingsCase{"slash_comment_keeps_the_word",
                     "[!] +*\n[*] -*\n[alpha] warning // c\n+2",
                     {{"alpha", W, 2, true}, {"alpha", E, 0, false}}},
        SettingsCase{"lone_slash_is_a_token_and_breaks_the_word",
                     "[!] +*\n[*] -*\n[alpha] warning /x +2",
                     {{"alpha", E, 2, true}, {"alpha", E, 3, false}}},
        SettingsCase{"word_prefixes_count",
                     "[!] +*\n[*] -*\n[alpha] e +*",
                     {{"alpha", E, 2147483647, true}, {"alpha", W, 0, false}}},
        SettingsCase{"quoted_section_with_escape",
                     "[!] +*\n[*] -*\n[ \"alp\\ha\" ] +4",
                     {{"alpha", I, 4, true}, {"alpha", I, 5, false}}},
        SettingsCase{"reserved_operator_stops_and_keeps_what_was_read",
                     "[!] +*\n[*] -*\n[alpha] +3 += 9 [vorna.io] +*",
                     {{"alpha", I, 3, true}, {"alpha", I, 4, false}, {"vorna.io", I, 0, false}}},
        SettingsCase{"directive_line_is_ignored",
                     "# include everything +*\n[!] +*\n[*] -*",
                     {{"alpha", I, 0, false}}},
        SettingsCase{"star_alone_is_plus_star", "[!] *", {{"alpha", E, 5, true}}},
        SettingsCase{"digits_alone_mean_nothing", "[!] 5", {{"alpha", E, 0, false}}},
        SettingsCase{"equals_without_number_is_zero",
                     "[!] +*\n[*] -*\n[alpha] info = .",
                     {{"alpha", I, 0, true}, {"alpha", I, 1, false}}},
        SettingsCase{"sign_without_number_is_a_star",
                     "[!] +*\n[alpha] info - x",
                     {{"alpha", I, 0, false}, {"alpha", E, 99, true}}},
        SettingsCase{"sign_at_end_of_text_ends_the_reading",
                     "[!] +*\n[alpha] info -",
                     {{"alpha", I, 99, true}}},
        SettingsCase{"minus_number_lowers_below_it",
                     "[!] +*\n[alpha] -4",
                     {{"alpha", W, 3, true}, {"alpha", W, 4, false}}},
        SettingsCase{"value_before_any_section_touches_no_channel",
                     "+*",
                     {{"alpha", E, 0, false}, {nullptr, E, 0, false}}},
        SettingsCase{
            "huge_numbers_saturate", "[!] +99999999999", {{"alpha", E, 2147483647, true}}}),
    [](const testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.label); });

// lower(flags, n) sets each flagged severity's limit to n - 1, so lowering warning at 3 leaves it
// at 2 while error keeps the largest int, and any change clears defaulted. Lowering all at
// kLogStartUpLevel drops every limit to the smallest int. raise at 0 then lifts only the error and
// information limits back to 0.
TEST(LogLevels, RaiseAndLowerTouchOnlyTheFlaggedSeverities) {
  vorna::LogLevels t;
  EXPECT_TRUE(t.defaulted);
  t.lower(vorna::kLogWarning, 3);
  EXPECT_FALSE(t.defaulted);
  EXPECT_EQ(t.max_verbosity[0], 2147483647);
  EXPECT_EQ(t.max_verbosity[1], 2);
  t.lower(vorna::kLogAll, vorna::kLogStartUpLevel);
  for (int m : t.max_verbosity) EXPECT_EQ(m, -2147483647 - 1);
  t.raise(vorna::kLogError | vorna::kLogInformation, 0);
  EXPECT_EQ(t.max_verbosity[0], 0);
  EXPECT_EQ(t.max_verbosity[1], -2147483647 - 1);
  EXPECT_EQ(t.max_verbosity[2], 0);
  // A nonzero suspended blocks a line even where its limit admits it: error at verbosity 0 would
  // otherwise pass here.
  t.suspended = 1;
  EXPECT_FALSE(t.passes(LogSeverity::error, 0));
}

TEST(LogLevels, AResetForgetsTheTablesOnlyTheSettingsNamed) {
  testing_support::LogCapture log;
  vorna::LogChannel kept("kept.channel", vorna::kLogError, 0);
  std::string text = "[kept.channel] +5\n";
  // A hundred sections for names that no channel uses, so their tables exist only because of the
  // settings.
  for (int i = 0; i < 100; ++i) text += "[settings.only." + std::to_string(i) + "] +5\n";
  std::stringbuf settings(text);
  vorna::parse_log_settings(settings);
  vorna::log_reset_levels();
  vorna::log_close_all_levels();
  // A forgotten table is looked up as the default one, now closed; a channel's table stays, reset
  // to open.
  EXPECT_EQ(vorna::log_levels("settings.only.7").max_verbosity[0], vorna::kLogStartUpLevel - 1);
  EXPECT_EQ(vorna::log_levels("kept.channel").max_verbosity[0], INT_MAX);
  // A channel built later starts from the default table, as for any name never read.
  vorna::LogChannel late("settings.only.7", vorna::kLogError, 0);
  EXPECT_EQ(vorna::log_levels("settings.only.7").max_verbosity[0], vorna::kLogStartUpLevel - 1);
}

// Every kind of line the main log handles is written once against a settings file, and the result
// is compared with the stored golden log. The kinds are lines the settings filter out, several
// lines flushed in one piece, a line assembled from two pieces, a pending text cut short by
// another severity, and an exception report.
TEST(LogFile, GoldenOutputFromASettingsFile) {
  testing_support::LogCapture log;
  testing_support::TempDir dir;
  // quiet.channel is never named in the settings, so it follows the default table, where '[*]
  // error +*' reopens only errors.
  vorna::LogChannel quiet("quiet.channel", 4, 0);
  vorna::LogChannel c("c", vorna::kLogWarning, 0);
  vorna::log_close_all_levels();
  // CR-LF lines, as the settings file is read in text mode.
  const std::string settings = dir.write(
      "game.log.ini",
      "; developer settings\r\n[!] +*\r\n[*] -*\r\n[*] error +*\r\n"
      "[vorna.io]\r\ninfo +5 ; the file layer's lines\r\n[c] w +1\r\n[exception] e +*\r\n");
  // '[c] w +1' admits warnings of c up to verbosity 1, so c's line at verbosity 2 is dropped;
  // 'info +5' on vorna.io admits verbosity 5 but not 6.
  vorna::read_log_settings(settings);

  vorna::channel::io_info().line(5) << "'saves/user.dat' file opened." << std::endl;
  vorna::channel::io_info().line(6) << "not written: verbosity 6" << std::endl;
  quiet.line() << "not written: information of a closed channel" << std::endl;
  // Two lines written in one piece and sent with flush instead of endl.
  c.line() << "a\nb\n" << std::flush;
  // This piece has no end of line, so it waits in the buffer and the next piece of the same
  // channel continues it.
  c.line() << "first half, ";
  c.line() << "second half" << std::endl;
  c.line(2) << "not written: verbosity 2" << std::endl;
  vorna::channel::error().line() << "unnamed error " << 42 << std::endl;
  vorna::channel::warning().line() << "not written: unnamed warning" << std::endl;
  // Left pending on purpose: the next line has another severity and must first write out this
  // unfinished text.
  c.line() << "pending without end of line";
  vorna::channel::error().line() << "severity change writes the pending text first" << std::endl;
  // The [exception] e +* section lets this report through; it carries the source location given in
  // the braces.
  vorna::report_exception({"src/board.cpp", 7, "petalis::Board::rotate"},
                          std::logic_error("no cell"));

  EXPECT_EQ(log.text(),
            testing_support::TempDir::read(testing_support::test_data("vorna/log/golden.log")));
}

// With every table closed no line passes, and the log file must not exist afterwards, so nothing
// may create it before a line passes.
TEST(LogFile, SilencedLogCreatesNoFile) {
  testing_support::LogCapture log;
  vorna::log_close_all_levels();
  vorna::channel::io_error().line() << "dropped" << std::endl;
  vorna::channel::error().line() << "dropped" << std::endl;
  EXPECT_FALSE(std::filesystem::exists(log.path()));
}

TEST(LogFile, MissingOrMalformedSettingsNeverThrow) {
  // A missing settings file leaves the tables as they are: with the start-up's call every line
  // is filtered out. A reserved operator ends the reading; what came before stays applied.
  testing_support::LogCapture log;
  testing_support::TempDir dir;
  vorna::log_close_all_levels();
  EXPECT_NO_THROW(vorna::read_log_settings(dir.file("missing.log.ini")));
  EXPECT_FALSE(vorna::channel::io_error().line().active());
  // '+=' is the reserved operator. It comes after the [!] +* section, so the global opening stays
  // in force while the default table stays closed.
  EXPECT_NO_THROW(vorna::read_log_settings(dir.write("bad.log.ini", "[!] +*\n[*] +=\n")));
  EXPECT_TRUE(vorna::channel::io_error().line().active()) << "[!] +* was applied";
  EXPECT_FALSE(vorna::channel::error().line().active()) << "the default table stays closed";
}

// Two threads write 200 lines each. Every line must come out whole as '[] ' plus ten letters, a
// bar and ten more letters, 24 characters in all, so a mixed line fails the size check or the
// letter check.
TEST(LogFile, LinesOfThreadsNeverInterleave) {
  testing_support::LogCapture log;
  auto writer = [](char letter) {
    for (int i = 0; i < 200; ++i)
      vorna::channel::info().line()
          << std::string(10, letter) << "|" << std::string(10, letter) << std::endl;
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  std::istringstream lines(log.text());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_EQ(line.size(), 24u);
    // line[3] is the first letter after the unnamed channel's '[] ' header, and the rest of the
    // line must repeat it.
    EXPECT_EQ(line, "[] " + std::string(10, line[3]) + "|" + std::string(10, line[3]));
  }
  EXPECT_EQ(count, 400);
}

// outer keeps the main log's buffer while another thread's line waits for it. A nested line
// started on the holding thread must not wait as well, or the test would hang before outer could
// finish.
TEST(LogFile, ALineMayStartAnotherWhileAThreadWaitsForTheBuffer) {
  testing_support::LogCapture log;
  std::atomic<bool> other_started{false};
  std::thread other;
  {
    vorna::LogLine outer = vorna::channel::info().line();  // holds the main log's buffer
    outer << "outer ";
    other = std::thread([&] {
      other_started = true;
      vorna::channel::warning().line() << "other thread" << std::endl;  // waits for the buffer
    });
    while (!other_started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it reach the buffer
    // A line started while writing one: it must not wait for the other thread.
    vorna::channel::io_info().line() << "nested ";
    outer << "done" << std::endl;
  }
  // Joined only after outer has ended, since the other thread can finish only once the buffer is
  // released.
  other.join();
  const std::string text = log.text();
  EXPECT_NE(text.find("other thread"), std::string::npos);
  EXPECT_NE(text.find("done"), std::string::npos);
}

// HeldByOtherProcess keeps run.log open as a running instance would. The buffer must then write to
// run_1.log, leave run.log's text as it was, and not move it aside to run.prev.log.
TEST(LogFile, AHeldLogFileFallsBackToTheNextNameAndIsNotMovedAside) {
  testing_support::LogCapture capture;
  testing_support::TempDir dir;
  const std::string held = dir.write("run.log", "the other instance's log\n");
  testing_support::HeldByOtherProcess other(held);
  ASSERT_TRUE(other.held());

  vorna::LogFileBuf buffer(false);
  buffer.set_file_name(held, vorna::open_mode::out | vorna::open_mode::trunc);
  vorna::LogStream stream(&buffer);
  // The channel writes through the test's own LogFileBuf rather than the main log.
  vorna::LogChannel channel(stream, vorna::kLogError, 0);
  channel.line() << "second instance" << std::endl;

  EXPECT_EQ(buffer.opened_path(), dir.file("run_1.log"));
  EXPECT_EQ(testing_support::TempDir::read(dir.file("run_1.log")), "[] error: second instance\n");
  EXPECT_EQ(testing_support::TempDir::read(held), "the other instance's log\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.prev.log")));
}

// With nobody holding it, the old run.log is renamed to run.prev.log, replacing the older copy
// there, and a fresh run.log holds only this run.
TEST(LogFile, AnOldLogIsMovedAsideWhenNobodyHoldsIt) {
  testing_support::LogCapture capture;
  testing_support::TempDir dir;
  const std::string path = dir.write("run.log", "last run\n");
  dir.write("run.prev.log", "the run before\n");
  vorna::LogFileBuf buffer(false);
  buffer.set_file_name(path, vorna::open_mode::out | vorna::open_mode::trunc);
  vorna::LogStream stream(&buffer);
  // An information line carries no severity word after the '[] ' header, unlike the error line of
  // the test above.
  vorna::LogChannel(stream, vorna::kLogInformation, 0).line() << "this run" << std::endl;
  EXPECT_EQ(testing_support::TempDir::read(path), "[] this run\n");
  EXPECT_EQ(testing_support::TempDir::read(dir.file("run.prev.log")), "last run\n");
}

// When no file can be opened, the debug sink receives the warning and error lines in order, and
// the information line does not reach it.
TEST(LogFile, WithoutAFileErrorsAndWarningsStillReachTheDebugger) {
  testing_support::LogCapture capture;
  struct Sink : platform::DebugOutputSink {
    std::string text;
    void write(std::string_view t) override { text += t; }
  } sink;
  platform::set_debug_output_sink(&sink);
  testing_support::TempDir dir;
  vorna::LogFileBuf buffer(true);
  // A name too long for any folder: every place of the folder search fails.
  buffer.set_file_name(dir.file(std::string(300, 'n') + ".log"),
                       vorna::open_mode::out | vorna::open_mode::trunc);
  vorna::LogStream stream(&buffer);
  vorna::LogChannel(stream, vorna::kLogWarning, 0).line() << "w" << std::endl;
  vorna::LogChannel(stream, vorna::kLogInformation, 0).line() << "i" << std::endl;
  vorna::LogChannel(stream, vorna::kLogError, 0).line() << "e" << std::endl;
  // The sink is detached before it goes out of scope, so no later line writes into a destroyed
  // object.
  platform::set_debug_output_sink(nullptr);
  EXPECT_EQ(sink.text, "[] warning: w\n[] error: e\n");
  EXPECT_EQ(buffer.file_name(), "") << "the name is dropped after the failed open";
  EXPECT_TRUE(stream.good()) << "with a debugger the lines count as written";
}

// object_trace's stream has no file name, so its lines go nowhere; the test passes if both writes
// return.
TEST(LogFile, NoFileNameAcceptsNothing) {
  testing_support::LogCapture capture;
  vorna::LogChannel& trace = vorna::channel::object_trace();
  trace.line() << "object 1" << std::endl;
  trace.line() << "object 2" << std::endl;  // must not crash or block
  SUCCEED();
}

// line_as writes through own but checks the animationA3d table and puts that name in the header.
// [*] -* closes own, while [animationA3d] +3 admits verbosity 3 but not 4. The settings also show
// that sections may follow each other on one line.
TEST(LogFile, LineAsUsesTheOtherNamesTableAndHeader) {
  testing_support::LogCapture log;
  vorna::LogChannel own("own", vorna::kLogWarning, 0);
  vorna::LogChannel other("animationA3d", vorna::kLogWarning, 0);
  std::stringbuf settings("[*] -* [animationA3d] +3");
  vorna::parse_log_settings(settings);
  EXPECT_FALSE(own.line(0).active());
  own.line_as("animationA3d", 3) << "as another" << std::endl;
  EXPECT_FALSE(own.line_as("animationA3d", 4).active());
  EXPECT_EQ(log.text(), "[animationA3d] warning: as another\n");
}

}  // namespace

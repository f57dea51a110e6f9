// The game screen's whole frame on the data set's busiest levels, software path, 800 x 600: the
// level opened from the adventure map over the game's own data set as the data-set tests open it
// (their screens fixture), then one update of the screens and one frame drawn per iteration,
// while the tests' run-making player turns a run whenever the board is still, so that falls,
// chains, point floats and the level's own figures (buyers, the fairy, butterflies) are drawn.
// The levels, each the busiest of its sort in the data set:
//   star_garden 3: the most cells (the wide 11 x 12 board), the most flower kinds (8) and large
//                  selections, so the longest runs and the most falls at once;
//   lake 4:        the wide board with webs over the cells and three butterflies;
//   brook 4:       the fairy and the first buyers beside the board at once (90 cells).
// Reports the frames' p50/p95 against the 5 ms budget, the peak resident memory while in the
// level, the turns the player made and the frame the level ended at (0: still running). Each
// level and path runs in a process of its own (forked from this one, which opens none), so the
// peak is that path's alone: the child plays the frames and sends their times and figures back,
// and the benchmark reports them as its iterations' times.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameFigures.h"
#include "lark/graphics/DDInterface.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/board/BoardManager.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/Level.h"
#include "platform/WindowMessages.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "support/petalis/session/RunBot.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;

struct BusyLevel {
  const char* location;
  int index;
};
constexpr BusyLevel kLevels[] = {{"star_garden", 3}, {"lake", 4}, {"brook", 4}};

// Where a frame goes: the whole picture drawn into a memory image (the data-set tests' frame, an
// upper bound of the software path), or the game loop's own frame (the screens' changed parts
// drawn into the display, then presented) on the software display or the 3-D one.
enum class Path { memory, software, three_d };
constexpr const char* kPathNames[] = {"memory", "software", "3-D"};

// The data-set tests' level screens, driven by hand outside a test run.
class DataSetLevel : public testing_support::LevelScreensDataSetTest {
 public:
  void TestBody() override {}

  // False, with the reason in `error`, when the data set, the display or the level cannot be
  // opened. Except on the memory path the application makes its window and display as the
  // game's start-up does, the 3-D one with the "acceleration" option: under SDL's dummy driver it
  // draws through Mesa's surfaceless OpenGL.
  bool open(const BusyLevel& which, Path path, std::string* error) {
    SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      *error = "no data set in this build: build the target 'dataset'";
      return false;
    }
    path_ = path;
    if (path != Path::memory) {
      app_->mIs3D = path == Path::three_d;
      app_->CreateMainWindow();
      if (app_->mDDInterface == nullptr || app_->mDDInterface->mIs3D != app_->mIs3D) {
        *error = "the display could not be made here";
        return false;
      }
    }
    try {
      open_level(which.location, which.index);
      // The level's first tutorials read and clicked away, as a player does, before measuring.
      if (!frames_until([this] { return !answer_pop_up() && in_play(); }))
        throw std::runtime_error("the level never came into play");
    } catch (const std::exception& failure) {
      *error = failure.what();
      return false;
    }
    return true;
  }
  void close() { TearDown(); }

  // A tutorial's balloon clicked, the question before turning an ill flower answered yes,
  // as the window's mouse messages reach it. False when no pop-up
  // is on top.
  bool answer_pop_up() {
    using testing_support::top_as;
    vorna::math::Point2<int> at;
    if (auto* tutorial = top_as<TutorialSimpleScreen>(*app_)) {
      if (!tutorial->balloon()) return true;
      at = testing_support::inside_balloon(*tutorial->balloon());
    } else if (auto* bouquets = top_as<TutorialBouquetsScreen>(*app_)) {
      if (!bouquets->balloon()) return true;
      at = testing_support::inside_balloon(*bouquets->balloon());
    } else if (auto* question = top_as<MessageScreen>(*app_)) {
      if (session_->game_screen()->ill_rotation_confirmation() != question) return false;
      at = testing_support::Hands::middle(question->yes_button_control());
    } else {
      return false;
    }
    const auto where = static_cast<int32_t>(static_cast<uint32_t>(at.x & 0xFFFF) |
                                            (static_cast<uint32_t>(at.y & 0xFFFF) << 16));
    app_->screen_system().process_message(platform::WM_MOUSEMOVE, 0, where);
    app_->screen_system().process_message(platform::WM_LBUTTONDOWN, 1, where);
    app_->screen_system().process_message(platform::WM_LBUTTONUP, 0, where);
    return true;
  }
  bool in_play() { return app_->screen_system().top_screen() == session_->game_screen(); }

  struct Figures {
    std::vector<double> frames_ms;
    int turns = 0;
    int ended_at = 0;
  };

  // Plays `count` frames.
  Figures measure(int count) {
    Level& level = *session_->current_level();
    Figures figures;
    std::vector<double>& frames_ms = figures.frames_ms;
    int& turns = figures.turns;
    int& ended_at = figures.ended_at;
    for (int played = 0; played < count; ++played) {
      const bool over = level.is_goal_reached() || level.is_failed();
      if (over && ended_at == 0) ended_at = static_cast<int>(frames_ms.size()) + 1;
      // A pop-up over the level in play (a tutorial, a question) is answered as a player does.
      const bool answered = !over && !in_play() && answer_pop_up();
      BoardManager& board = *level.board_manager();
      if (!over && !answered && in_play() && !level.board_sliding_in() && board.is_settled() &&
          !board_busy(level) && board.rotations_in_progress() == 0) {
        if (testing_support::play_a_run_turn(level) || testing_support::play_any_turn(level))
          ++turns;
      }
      const auto start = std::chrono::steady_clock::now();
      if (path_ != Path::memory) {
        // The game loop's frame: an update, the screens drawn into the display, the present.
        app_->screen_system().calculate();
        app_->mWidgetManager->UpdateOnce();
        app_->mWidgetManager->DrawScreen();
        app_->Redraw(0);
      } else {
        frame();
        benchmark::DoNotOptimize(frame_.GetBits());
      }
      frames_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    return figures;
  }

 private:
  Path path_ = Path::memory;
};

constexpr int kFrames = 1500;

// What the child sends back: a status (0 measured, 1 not), then the reason, or the figures.
struct ChildReport {
  bool measured = false;
  std::string error;
  DataSetLevel::Figures figures;
  double peak_mb = 0;
};

bool write_all(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// In the child: opens the level, plays the frames and writes the report; never returns.
[[noreturn]] void run_child(int fd, const BusyLevel& which, Path path) {
  std::string message;
  DataSetLevel level;
  int32_t status = 1;
  DataSetLevel::Figures figures;
  double peak_mb = 0;
  if (level.open(which, path, &message)) {
    figures = level.measure(kFrames);
    peak_mb = bench_support::peak_rss_mb();
    status = 0;
  }
  level.close();
  bool sent = write_all(fd, &status, sizeof status);
  if (status != 0) {
    sent = sent && write_all(fd, message.data(), message.size());
  } else {
    const int32_t numbers[3] = {figures.turns, figures.ended_at,
                                static_cast<int32_t>(figures.frames_ms.size())};
    sent = sent && write_all(fd, numbers, sizeof numbers) &&
           write_all(fd, &peak_mb, sizeof peak_mb) &&
           write_all(fd, figures.frames_ms.data(), figures.frames_ms.size() * sizeof(double));
  }
  ::close(fd);
  ::_exit(sent ? 0 : 1);
}

ChildReport run_in_child(const BusyLevel& which, Path path) {
  ChildReport report;
  int fds[2];
  if (::pipe(fds) != 0) {
    report.error = "no pipe to a child";
    return report;
  }
  std::fflush(nullptr);  // nothing buffered here is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    run_child(fds[1], which, path);
  }
  ::close(fds[1]);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int exit_status = 0;
  if (child < 0 || ::waitpid(child, &exit_status, 0) != child || !WIFEXITED(exit_status) ||
      bytes.size() < sizeof(int32_t)) {
    report.error = "the child measuring the level failed";
    return report;
  }
  int32_t status = 0;
  std::memcpy(&status, bytes.data(), sizeof status);
  size_t at = sizeof status;
  if (status != 0) {
    report.error = bytes.substr(at);
    return report;
  }
  int32_t numbers[3] = {};
  if (bytes.size() < at + sizeof numbers + sizeof(double)) {
    report.error = "the child's report was cut short";
    return report;
  }
  std::memcpy(numbers, bytes.data() + at, sizeof numbers);
  at += sizeof numbers;
  std::memcpy(&report.peak_mb, bytes.data() + at, sizeof(double));
  at += sizeof(double);
  const size_t frames = static_cast<size_t>(std::max(numbers[2], 0));
  if (bytes.size() != at + frames * sizeof(double)) {
    report.error = "the child's report was cut short";
    return report;
  }
  report.figures.frames_ms.resize(frames);
  std::memcpy(report.figures.frames_ms.data(), bytes.data() + at, frames * sizeof(double));
  report.figures.turns = numbers[0];
  report.figures.ended_at = numbers[1];
  report.measured = true;
  return report;
}

void BM_DataSetLevelFrame(benchmark::State& state) {
  const BusyLevel& which = kLevels[state.range(0)];
  const auto path = static_cast<Path>(state.range(1));
  state.SetLabel(std::string(which.location) + " " + std::to_string(which.index) + " " +
                 kPathNames[state.range(1)]);
  ChildReport report = run_in_child(which, path);
  if (!report.measured || report.figures.frames_ms.empty()) {
    state.SkipWithError(report.error.empty() ? "no frames were measured" : report.error.c_str());
    return;
  }
  // The child's frames stand for the iterations.
  std::vector<double>& frames_ms = report.figures.frames_ms;
  size_t frame = 0;
  for (auto _ : state) state.SetIterationTime(frames_ms[frame++ % frames_ms.size()] / 1000.0);
  state.counters["turns"] = report.figures.turns;
  state.counters["ended_at_frame"] = report.figures.ended_at;
  bench_support::report_frames(state, frames_ms, report.peak_mb);
}
BENCHMARK(BM_DataSetLevelFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kLevels)) - 1, 1),
                   {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kFrames);

}  // namespace

// The console's live status line in process: its text for a run's state,
// drawn below the report's lines and erased before each, made anew only
// every so often; the pretty report that keeps it, with failures shown as
// they happen; and the lines a terminal gets at the end of a run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "os/terminal.hpp"
#include "report/format_reporters.hpp"
#include "report/progress_line.hpp"
#include "report/run_again.hpp"
#include "report_capture.hpp"

namespace harness_tests {
namespace {

using Clock = harness::ProgressState::Clock;
using std::chrono::milliseconds;

constexpr harness::TestEntry first = harness::make_entry("first", "x.cpp", 1, nullptr);
constexpr harness::TestEntry second = harness::make_entry("second\x1b[2J", "x.cpp", 2, nullptr);
constexpr harness::TestEntry wide = harness::make_entry("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "x.cpp", 3, nullptr);

// The width is the terminal's; without a terminal COLUMNS, when it is a
// number, else 80; SIGWINCH says that it changed, once.
TEST(TerminalWidth, IsTheTerminalsElseColumnsElseEighty) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_col = 42;
  size.ws_row = 10;
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  ::setenv("COLUMNS", "77", 1);
  EXPECT_EQ(harness::terminal_columns(terminal), 42u);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  EXPECT_EQ(harness::terminal_columns(pipe_fds[1]), 77u);
  for (const char* columns : {"", "wide", "-3", "0", "12x"}) {
    ::setenv("COLUMNS", columns, 1);
    EXPECT_EQ(harness::terminal_columns(pipe_fds[1]), 80u) << columns;
  }
  ::unsetenv("COLUMNS");
  EXPECT_EQ(harness::terminal_columns(pipe_fds[1]), 80u);

  harness::watch_terminal_size();
  harness::terminal_size_changed();  // whatever came before
  EXPECT_FALSE(harness::terminal_size_changed());
  ASSERT_EQ(::raise(SIGWINCH), 0);
  EXPECT_TRUE(harness::terminal_size_changed());
  EXPECT_FALSE(harness::terminal_size_changed());
  for (const int fd : {pipe_fds[0], pipe_fds[1], terminal, master}) ::close(fd);
}

TEST(ProgressText, ShowsTheRunAsItStands) {
  const Clock::time_point start{};
  struct Case {
    const char* what;
    harness::ProgressState state;
    Clock::duration elapsed;
    std::size_t columns;
    std::string text;
  };
  const auto running = [&](std::vector<harness::ProgressState::Running> tests) { return tests; };
  const std::vector<Case> cases = {
      {"at the start", {.run_start = start, .total = 400}, {}, 100, "[  0.0s] 0/400: 0 passed, 0 failed, 0 ignored"},
      {"counts",
       {.run_start = start, .total = 400, .finished = 120, .passed = 116, .failed = 1, .ignored = 3},
       milliseconds(12'340),
       100,
       "[ 12.3s] 120/400: 116 passed, 1 failed, 3 ignored"},
      {"minutes, and the timed out of an isolated run",
       {.run_start = start, .total = 9, .finished = 2, .failed = 2, .timed_out = 1, .isolate = true},
       std::chrono::seconds(125),
       100,
       "[ 2m05s] 2/9: 0 passed, 2 failed, 0 ignored, 1 timed out"},
      {"the skipped, when there are any",
       {.run_start = start, .total = 9, .finished = 3, .passed = 1, .skipped = 2},
       {},
       100,
       "[  0.0s] 3/9: 1 passed, 0 failed, 0 ignored, 2 skipped"},
      {"hours",
       {.run_start = start, .total = 1},
       std::chrono::seconds(3600 * 2 + 60 * 7),
       100,
       "[ 2h07m] 0/1: 0 passed, 0 failed, 0 ignored"},
      {"running, the longest first, names escaped",
       {.run_start = start, .total = 2, .running = running({{&first, start}, {&second, start + milliseconds(1500)}})},
       milliseconds(2000),
       100,
       "[  2.0s] 0/2: 0 passed, 0 failed, 0 ignored; running 2: first 2.0s, second\\u{1b}[2J 0.5s"},
      {"cut to the width, less the last column",
       {.run_start = start, .total = 2, .running = running({{&first, start}, {&second, start}})},
       milliseconds(2000),
       50,
       "[  2.0s] 0/2: 0 passed, 0 failed, 0 ignored; runn"},
      {"cut by characters, not bytes",
       {.run_start = start, .total = 1, .running = running({{&wide, start}})},
       {},
       59,
       "[  0.0s] 0/1: 0 passed, 0 failed, 0 ignored; running 1: \xc3\xa9\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness::progress_text(c.state, start + c.elapsed, c.columns), c.text) << c.what;
  }
}

// Drawn at the start of the line the next text goes on, or below a line of
// marks with the cursor put back; erased before text; made anew only once
// redraw_interval has passed.
TEST(ProgressLine, DrawsBelowTheTextAndErasesBeforeIt) {
  ::setenv("COLUMNS", "200", 1);  // the descriptor is no terminal
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  harness::ProgressLine line(::fileno(file), false);
  const Clock::time_point start = Clock::now();
  std::string out;
  line.run_started(2, start);
  line.settle(out, 0, start);
  EXPECT_EQ(out, "[  0.0s] 0/2: 0 passed, 0 failed, 0 ignored\r");
  EXPECT_TRUE(line.drawn());

  out.clear();
  line.started(first, start);
  EXPECT_FALSE(line.refresh(out, 0, start + milliseconds(50)));  // not due
  EXPECT_EQ(out, "");
  const harness::TestFinished passed{&first, harness::Outcome::Passed, nullptr, {}};
  line.finished(passed);
  line.lift(out);
  out += "test first ... ok\n";
  line.settle(out, 0, start + milliseconds(60));  // drawn as it was
  EXPECT_EQ(out, "\x1b[Jtest first ... ok\n[  0.0s] 0/2: 0 passed, 0 failed, 0 ignored\r");

  out.clear();
  EXPECT_TRUE(line.refresh(out, 3, start + milliseconds(1200)));  // after three marks
  EXPECT_EQ(out, "\x1b[J\n\r[  1.2s] 1/2: 1 passed, 0 failed, 0 ignored\x1b[A\r\x1b[3C");

  out.clear();
  line.lift(out);
  line.lift(out);  // erased once
  EXPECT_EQ(out, std::string(harness::ProgressLine::erase));
  EXPECT_FALSE(line.drawn());
  std::fclose(file);
}

// Status lines normalized: their times as T.
std::string without_times(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([0-9]+\.[0-9]s)"), "T");
}

const harness::Failure failure{"it broke", "x.cpp", 7};

std::vector<harness::Event> sample_events() {
  using harness::Outcome;
  return {harness::RunStarted{2, std::nullopt},
          harness::TestStarted{&first},
          harness::TestFinished{&first, Outcome::Passed, nullptr, milliseconds(5)},
          harness::TestStarted{&second},
          harness::TestSlow{&second, 120, 60},
          harness::TestFinished{&second, Outcome::Failed, &failure, milliseconds(6)},
          harness::RunFinished{{.passed = 1, .failed = 1}, milliseconds(11)}};
}

std::string console(const harness::ConsoleStyle& style, bool terse = false) {
  return report_text([&](harness::Output& out) { return harness::make_console_reporter(out, terse, style); },
                     sample_events());
}

// The report's lines are those of a report without the status line, each
// after an erase of it; it is erased before the lists at the end and not drawn again.
TEST(ConsoleProgress, KeepsTheLineBelowAndErasesItBeforeTheEnd) {
  ::setenv("COLUMNS", "200", 1);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string plain = console({});
  const std::string live = console({.progress_fd = ::fileno(file)});
  std::fclose(file);
  const std::string status = "[  T] 0/2: 0 passed, 0 failed, 0 ignored\r";
  // Not a fresh line each event: the line is made anew only every so often.
  std::string expected = plain;
  for (const std::string after : {"running 2 tests\n", "first ... ok\n", "s] second\\u{1b}[2J\n", "... FAILED\n"}) {
    const auto at = expected.find(after);
    ASSERT_NE(at, std::string::npos) << after;
    expected.insert(at + after.size(), status + "\x1b[J");
  }
  std::string seen = std::regex_replace(without_times(live), std::regex(R"(\[ *T\] [^\r]*\r)"), status);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(plain.contains("SLOW [> 120 s] second\\u{1b}[2J\n")) << plain;
  EXPECT_FALSE(plain.contains('\x1b')) << plain;
}

// Immediate: the block right after the test's line, and only the names in
// the list of failures; both: in both places; final: as before.
TEST(ConsoleProgress, ShowsFailuresWhereAsked) {
  const std::string block = "\n---- second\\u{1b}[2J ----\nx.cpp:7: it broke\n";
  const std::string line = "test second\\u{1b}[2J ... FAILED\n";
  const std::string names = "\nfailures:\n    second\\u{1b}[2J\n";
  const std::string final_list = "\nfailures:\n" + block + names;
  struct Case {
    const char* what;
    bool immediate;
    bool final;
    std::string shown;
  };
  const std::string immediate_block = line + block;
  for (const Case& c :
       {Case{"immediate", true, false, immediate_block + names}, Case{"final", false, true, line + final_list},
        Case{"both", true, true, immediate_block + final_list}}) {
    const std::string report = console({.immediate_failures = c.immediate, .final_failures = c.final});
    const auto from = report.find(line);
    const auto to = report.find("\ntest result:");
    ASSERT_NE(from, std::string::npos) << report;
    EXPECT_EQ(report.substr(from, to - from), c.shown) << c.what;
  }
}

// A terminal gets, after the summary, the command that runs the failed
// tests again, and for a long run the slowest tests.
TEST(ConsoleProgress, EndsARunWithTheRerunCommandOnATerminal) {
  using harness::Outcome;
  const std::vector<harness::Event> events = {
      harness::RunStarted{3, std::nullopt}, harness::TestFinished{&first, Outcome::Failed, &failure, milliseconds(300)},
      harness::TestFinished{&second, Outcome::Passed, nullptr, milliseconds(6500)},
      harness::TestFinished{&wide, Outcome::Failed, &failure, milliseconds(20)},
      harness::RunFinished{{.passed = 1, .failed = 2}, milliseconds(6900)}};
  const auto report = [&](bool end_of_run, bool isolate) {
    return report_text(
        [&](harness::Output& out) {
          return harness::make_console_reporter(
              out, false, {.isolate = isolate, .end_of_run = end_of_run, .program = "./my tests"});
        },
        events);
  };
  const std::string plain = report(false, false);
  const std::string summary = "finished in 6.90s\n\n";
  ASSERT_TRUE(plain.ends_with(summary)) << plain;
  EXPECT_EQ(report(true, true), plain +
                                    "slowest tests:\n"
                                    "    6.50s  second\\u{1b}[2J\n"
                                    "    0.30s  first\n"
                                    "    0.02s  \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n"
                                    "\n"
                                    "run the failed tests again with:\n"
                                    "    './my tests' --isolate --exact first '\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9'\n\n");
}

TEST(ShellWord, ReadsBackAsOneWord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain_name::x-1.5", "plain_name::x-1.5"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", R"('it'\''s')"},
      {"$HOME;rm *", "'$HOME;rm *'"},
      {"bell\a\x1b[2J'\\", R"($'bell\x07\x1b[2J\x27\x5c')"},
  };
  for (const auto& [word, quoted] : cases) {
    std::string out;
    harness::append_shell_word(out, word);
    EXPECT_EQ(out, quoted) << word;
  }
}

TEST(SlowestTests, KeepsTheLongestInOrder) {
  harness::SlowestTests slowest;
  constexpr harness::TestEntry tests[] = {
      harness::make_entry("t0", "x.cpp", 1, nullptr), harness::make_entry("t1", "x.cpp", 1, nullptr),
      harness::make_entry("t2", "x.cpp", 1, nullptr), harness::make_entry("t3", "x.cpp", 1, nullptr),
      harness::make_entry("t4", "x.cpp", 1, nullptr), harness::make_entry("t5", "x.cpp", 1, nullptr),
      harness::make_entry("t6", "x.cpp", 1, nullptr)};
  const int durations[] = {5, 70, 3, 90, 10, 1, 40};
  for (std::size_t i = 0; i < std::size(tests); ++i) slowest.add(tests[i], milliseconds(durations[i]));
  std::vector<std::string> names;
  for (const auto& test : slowest.longest()) names.emplace_back(test.test->name);
  EXPECT_EQ(names, (std::vector<std::string>{"t3", "t1", "t6", "t4", "t0"}));
}

}  // namespace
}  // namespace harness_tests

// The console report as a person at a terminal sees it: threads_fixture run
// on a pseudo-terminal, its output played on a small screen that does what
// a terminal does with the control sequences the report uses. The status
// line shows the run while it goes and is gone at the end; a pipe, a file
// and TERM=dumb get no status line and no control sequence for it.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

// A screen of lines that scrolls without end: printing, \r, \n, and of the
// control sequences CSI J (erase to the end of the screen), CSI A (up),
// CSI n C (forward) and SGR (colours, ignored). Each line the CSI J erased
// is kept, as what the screen showed there. Any other sequence is noted.
class Screen {
 public:
  void play(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        ++row_;
      } else if (c == '\x1b') {
        i = sequence(bytes, i);
      } else {
        put(c);
      }
    }
  }

  // The screen's lines, their trailing spaces left out.
  std::vector<std::string> lines() const {
    std::vector<std::string> shown;
    for (std::string line : lines_) {
      line.erase(line.find_last_not_of(' ') + 1);
      shown.push_back(line);
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
  }

  const std::vector<std::string>& erased() const { return erased_; }
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  std::string& line() {
    if (lines_.size() <= row_) lines_.resize(row_ + 1);
    return lines_[row_];
  }

  void put(char c) {
    std::string& text = line();
    if (text.size() <= column_) text.resize(column_ + 1, ' ');
    text[column_++] = c;
  }

  // The sequence from `at`, its ESC; returns where it ends.
  std::size_t sequence(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      unknown_.emplace_back("ESC alone");
      return at;
    }
    std::size_t end = at + 2;
    std::size_t number = 0;
    bool has_number = false;
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      if (bytes[end] != ';') {
        number = number * 10 + static_cast<std::size_t>(bytes[end] - '0');
        has_number = true;
      }
      ++end;
    }
    if (end >= bytes.size()) return end;
    switch (bytes[end]) {
      case 'J':
        if (row_ < lines_.size()) {
          if (lines_[row_].size() > column_) {
            std::string rest = lines_[row_].substr(column_);
            rest.erase(rest.find_last_not_of(' ') + 1);
            if (!rest.empty()) erased_.push_back(rest);
          }
          lines_[row_].resize(std::min(lines_[row_].size(), column_));
          for (std::size_t below = row_ + 1; below < lines_.size(); ++below) {
            if (!lines_[below].empty()) erased_.push_back(lines_[below]);
          }
          lines_.resize(row_ + 1);
        }
        break;
      case 'A': row_ -= std::min(row_, has_number ? number : 1); break;
      case 'C': column_ += has_number ? number : 1; break;
      case 'm': break;
      default: unknown_.emplace_back(bytes.substr(at + 1, end - at));
    }
    return end;
  }

  std::vector<std::string> lines_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::vector<std::string> erased_;
  std::vector<std::string> unknown_;
};

// A terminal of 100 columns, where nothing of the environment turns the line off.
ProcessOptions terminal(std::vector<std::pair<std::string, std::optional<std::string>>> more = {}) {
  ProcessOptions options{
      .environment = {{"COLUMNS", "100"}, {"CI", std::nullopt}, {"NO_COLOR", std::nullopt}, {"TERM", "xterm"}},
      .terminal_output = true};
  options.environment.insert(options.environment.end(), more.begin(), more.end());
  return options;
}

const std::vector<std::string> run_args = {"--test-threads", "1",          "--slow",       "0.2",
                                           "--color",        "never",      "--progress",   "always",
                                           "--exact",        "slow_first", "fail_fast_10", "then_quick"};

const std::regex status_line(R"(\[ *[0-9.]+s\] [0-3]/3: [0-3] passed, [01] failed, 0 ignored(; running 1: .*)?)");

// While the run goes the status line shows its counts and the test running
// now; at the end it is gone, the report's lines above it as they were
// printed, the failure both as it happened and at the end, and after the
// summary the command that runs the failed test again.
TEST(ProgressOnTerminal, ShowsTheRunWhileItGoesAndLeavesNoTrace) {
  const ProcessResult run = run_process(THREADS_FIXTURE, run_args, terminal());
  EXPECT_EQ(run.exit_code, 1) << run.out;
  Screen screen;
  screen.play(run.out);
  EXPECT_EQ(screen.unknown(), std::vector<std::string>{}) << run.out;

  ASSERT_FALSE(screen.erased().empty()) << run.out;
  bool showed_running = false;
  for (const std::string& line : screen.erased()) {
    EXPECT_TRUE(std::regex_match(line, status_line)) << line;
    EXPECT_LE(line.size(), 99u) << line;
    showed_running = showed_running || line.contains("; running 1: slow_first ");
  }
  // The test sleeps 0.3 s; the line is made anew every 0.1 s.
  EXPECT_TRUE(showed_running) << run.out;

  const std::vector<std::string> lines = screen.lines();
  for (const std::string& line : lines) EXPECT_FALSE(std::regex_search(line, std::regex(R"(\] [0-3]/3: )"))) << line;
  // In name order on one thread; the failure's block as it happened.
  const std::vector<std::string> expected_start = {"",
                                                   "running 3 tests",
                                                   "test fail_fast_10 ... FAILED",
                                                   "",
                                                   "---- fail_fast_10 ----",
                                                   "crates/harness/tests/threads_fixture.cpp:LINE: the one failure",
                                                   "SLOW [> 0.2 s] slow_first",
                                                   "test slow_first ... ok"};
  ASSERT_GE(lines.size(), expected_start.size()) << run.out;
  std::vector<std::string> start(lines.begin(), lines.begin() + 8);
  start[5] = std::regex_replace(start[5], std::regex(R"(\.cpp:[0-9]+:)"), ".cpp:LINE:");
  EXPECT_EQ(start, expected_start) << run.out;
  const std::string screen_text = [&] {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }();
  EXPECT_TRUE(screen_text.contains("\ntest then_quick ... ok\n\nfailures:\n\n---- fail_fast_10 ----\n")) << screen_text;
  EXPECT_TRUE(screen_text.ends_with("run the failed tests again with:\n    " + std::string(THREADS_FIXTURE) +
                                    " --exact fail_fast_10\n"))
      << screen_text;
}

// Under the terse report's line of marks the status line is drawn on the
// line below and the cursor put back after the last mark, so that the marks
// go on on their line: on the screen they stand together, the line gone.
TEST(ProgressOnTerminal, LeavesTheTerseMarksTogether) {
  const ProcessResult run = run_process(THREADS_FIXTURE,
                                        {"-q", "--test-threads", "1", "--color", "never", "--progress", "always",
                                         "--failure-output", "final", "--exact", "slow_first", "then_quick",
                                         "fail_fast_01", "fail_fast_02"},
                                        terminal());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  Screen screen;
  screen.play(run.out);
  EXPECT_EQ(screen.unknown(), std::vector<std::string>{}) << run.out;
  ASSERT_FALSE(screen.erased().empty()) << run.out;
  for (const std::string& line : screen.erased()) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[ *[0-9.]+s\] [0-4]/4: [0-4] passed, 0 failed, 0 ignored.*)")))
        << line;
  }
  const std::vector<std::string> lines = screen.lines();
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"", "running 4 tests", "....", ""}))
      << run.out;
}

// No status line, and none of its control sequences, where no person
// watches it: a pipe, a --logfile, a dumb terminal, a CI run; and colours
// off on a terminal leave none of any kind.
TEST(ProgressOnTerminal, NeverReachesAPipeAFileOrADumbTerminal) {
  const std::vector<std::string> auto_args = {"--test-threads", "1",          "--slow",       "0.2",
                                              "--exact",        "slow_first", "fail_fast_10", "then_quick"};
  const TemporaryFolder dir("progress_log");
  const std::string log = dir / "log.txt";
  std::vector<std::string> with_log = auto_args;
  with_log.insert(with_log.end(), {"--logfile", log, "--progress", "always"});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    ProcessOptions options;
    bool coloured = true;  // --color auto on a terminal
  };
  std::vector<Case> cases;
  cases.push_back({"pipe", auto_args, {}, false});
  cases.push_back({"dumb terminal", auto_args, terminal({{"TERM", "dumb"}})});
  cases.push_back({"CI", auto_args, terminal({{"CI", "true"}})});
  cases.push_back({"colours off",
                   [&] {
                     std::vector<std::string> args = auto_args;
                     args.insert(args.end(), {"--color", "never"});
                     return args;
                   }(),
                   terminal(), false});
  cases.push_back({"progress never",
                   [&] {
                     std::vector<std::string> args = auto_args;
                     args.insert(args.end(), {"--progress", "never"});
                     return args;
                   }(),
                   terminal()});
  for (const Case& c : cases) {
    const ProcessResult run = run_process(THREADS_FIXTURE, c.args, c.options);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_FALSE(run.out.contains("\x1b[J")) << c.what << "\n" << run.out;
    EXPECT_FALSE(std::regex_search(run.out, std::regex(R"(\] [0-3]/3: )"))) << c.what << "\n" << run.out;
    if (!c.coloured) {
      EXPECT_FALSE(run.out.contains('\x1b')) << c.what << "\n" << run.out;
    }
    EXPECT_TRUE(run.out.contains("SLOW [> 0.2 s] slow_first")) << c.what;
  }
  // The console of a run with a log file is a terminal's: the log has none of it.
  const ProcessResult logged = run_process(THREADS_FIXTURE, with_log, terminal());
  EXPECT_TRUE(logged.out.contains("\x1b[J")) << logged.out;
  const std::string text = read_file(log);
  EXPECT_TRUE(text.contains("test fail_fast_10 ... FAILED\n")) << text;
  EXPECT_FALSE(text.contains('\x1b')) << text;
}

}  // namespace
}  // namespace harness_tests

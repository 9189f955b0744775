// The live status line a console report keeps at the bottom of a terminal
// while tests run:
//   [ 12.3s] 120/400: 116 passed, 1 failed, 3 ignored; running 4: slow_one 8.1s, other 0.2s, ...
// elapsed time, tests finished of those the run reports, the outcomes so far
// (the skipped when there are any; with --isolate, the timed out among the
// failed too) and the tests running
// now, the longest-running first, the whole cut to the terminal's width.
//
// The report's other lines scroll above it: before any text the line is
// erased (lift), after it drawn again (settle) below the cursor, and the
// cursor put back where the text ended, so that the text goes on as if the
// line were not there. The line is made anew at most every redraw_interval;
// in between it is drawn again as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/events.hpp"

namespace harness {

// What the line shows, without the terminal.
struct ProgressState {
  using Clock = std::chrono::steady_clock;

  struct Running {
    const TestEntry* test;
    Clock::time_point start;
  };

  Clock::time_point run_start{};
  std::size_t total = 0;     // the tests the run reports
  std::size_t finished = 0;  // of them, reported
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t skipped = 0;         // shown when there are any
  std::size_t timed_out = 0;       // among the failed
  bool isolate = false;            // the timed out are shown
  std::vector<Running> running{};  // in the order they started
};

// The line for `state` at `now`, at most `columns` - 1 characters wide (a
// character in the last column would wrap on some terminals), without
// control characters: names are escaped as the console report escapes them.
std::string progress_text(const ProgressState& state, ProgressState::Clock::time_point now, std::size_t columns);

class ProgressLine {
 public:
  using Clock = ProgressState::Clock;

  // What erases the line, from where the cursor stands after the text
  // above: the rest of the screen.
  static constexpr std::string_view erase = "\x1b[J";
  static constexpr auto redraw_interval = std::chrono::milliseconds(100);

  // For the terminal on `fd`, whose width it follows (os/terminal.hpp).
  ProgressLine(int fd, bool isolate);

  void run_started(std::size_t total, Clock::time_point now);
  void started(const TestEntry& test, Clock::time_point now);
  void finished(const TestFinished& e);

  // Before text: erases the line when it is drawn.
  void lift(std::string& out);
  // After text that left the cursor in `column` (0: at the start of a line):
  // draws the line below, made anew when it is due.
  void settle(std::string& out, std::size_t column, Clock::time_point now);
  // When no text came for a while: makes the line anew and draws it when it
  // is due. Returns whether it wrote anything.
  bool refresh(std::string& out, std::size_t column, Clock::time_point now);

  bool drawn() const noexcept { return drawn_; }

 private:
  void draw(std::string& out, std::size_t column);

  int fd_;
  std::size_t columns_;
  ProgressState state_;
  std::string text_;  // as last made
  Clock::time_point made_{};
  bool drawn_ = false;
};

}  // namespace harness

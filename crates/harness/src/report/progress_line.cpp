// The status line's text and its drawing below the report's text.
#include "report/progress_line.hpp"

#include <algorithm>

#include "os/terminal.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// "9.5s", "59.9s", "2m05s", "1h02m".
void append_elapsed(std::string& out, std::chrono::nanoseconds elapsed) {
  using std::chrono::duration_cast;
  const auto seconds = duration_cast<std::chrono::seconds>(elapsed).count();
  if (seconds < 60) {
    append_seconds(out, elapsed, 1);
    out += 's';
    return;
  }
  const auto two_digits = [&out](std::uint64_t value) {
    if (value < 10) out += '0';
    append_number(out, value);
  };
  const auto whole = static_cast<std::uint64_t>(seconds);
  if (whole < 3600) {
    append(out, whole / 60, 'm');
    two_digits(whole % 60);
    out += 's';
  } else {
    append(out, whole / 3600, 'h');
    two_digits(whole / 60 % 60);
    out += 'm';
  }
}

// The characters of UTF-8 text: its bytes that start one.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// `text` cut to its first `limit` characters.
void cut(std::string& text, std::size_t limit) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] & 0xC0) == 0x80) continue;
    if (seen++ == limit) {
      text.resize(i);
      return;
    }
  }
}

}  // namespace

std::string progress_text(const ProgressState& state, ProgressState::Clock::time_point now, std::size_t columns) {
  std::string text = "[";
  std::string elapsed;
  append_elapsed(elapsed, now - state.run_start);
  // The counts stay where they are as the time grows to a minute.
  if (elapsed.size() < 6) text.append(6 - elapsed.size(), ' ');
  append(text, elapsed, "] ", state.finished, '/', state.total, ": ", state.passed, " passed, ", state.failed,
         " failed, ", state.ignored, " ignored");
  if (state.skipped > 0) append(text, ", ", state.skipped, " skipped");
  if (state.isolate) append(text, ", ", state.timed_out, " timed out");
  if (!state.running.empty()) {
    append(text, "; running ", state.running.size(), ':');
    // The longest-running first: those that started first.
    for (const ProgressState::Running& running : state.running) {
      text += ' ';
      append_console_line(text, running.test->name);
      append(text, ' ', Seconds{now - running.start, 1}, "s,");
      if (characters(text) >= columns) break;
    }
    text.pop_back();  // the last comma
  }
  const std::size_t width = columns > 1 ? columns - 1 : 1;
  if (characters(text) > width) cut(text, width);
  return text;
}

ProgressLine::ProgressLine(int fd, bool isolate) : fd_(fd), columns_(terminal_columns(fd)) {
  state_.isolate = isolate;
  watch_terminal_size();
}

void ProgressLine::run_started(std::size_t total, Clock::time_point now) {
  state_.run_start = now;
  state_.total = total;
}

void ProgressLine::started(const TestEntry& test, Clock::time_point now) { state_.running.push_back({&test, now}); }

void ProgressLine::finished(const TestFinished& e) {
  ++state_.finished;
  switch (e.outcome) {
    case Outcome::Passed: ++state_.passed; break;
    case Outcome::Failed:
      ++state_.failed;
      if (e.failure != nullptr && e.failure->kind == FailureKind::TimedOut) ++state_.timed_out;
      break;
    case Outcome::Ignored: ++state_.ignored; break;
    case Outcome::Skipped: ++state_.skipped; break;
    case Outcome::NotRun: break;
  }
  // A few tests run at once: the search is short.
  const auto found = std::ranges::find(state_.running, e.test, &ProgressState::Running::test);
  if (found != state_.running.end()) state_.running.erase(found);
}

void ProgressLine::lift(std::string& out) {
  if (!drawn_) return;
  out += erase;
  drawn_ = false;
}

void ProgressLine::settle(std::string& out, std::size_t column, Clock::time_point now) {
  if (text_.empty() || now - made_ >= redraw_interval) {
    if (terminal_size_changed()) columns_ = terminal_columns(fd_);
    text_ = progress_text(state_, now, columns_);
    made_ = now;
  }
  draw(out, column);
}

bool ProgressLine::refresh(std::string& out, std::size_t column, Clock::time_point now) {
  if (now - made_ < redraw_interval) return false;
  lift(out);
  settle(out, column, now);
  return true;
}

void ProgressLine::draw(std::string& out, std::size_t column) {
  if (column == 0) {
    // On the line the next text starts on, the cursor back at its start.
    append(out, text_, '\r');
  } else {
    // On the line below, the cursor back up where the text ended.
    append(out, "\n\r", text_, "\x1b[A\r\x1b[", column, 'C');
  }
  drawn_ = true;
}

}  // namespace harness

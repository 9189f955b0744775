// The lines a console report ends with for a person at a terminal: the
// slowest tests of a long run, and the command that runs the failed tests
// again, ready to paste into a POSIX shell.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "run/events.hpp"

namespace harness {

// Appends `word` as a POSIX shell reads it back as one word: as it is when
// it holds only characters no shell treats specially, else in single quotes
// ('it'\''s'), and with any control character as $'...' with \xNN escapes,
// which bash, zsh and ksh read (a terminal must not be driven by it either).
void append_shell_word(std::string& out, std::string_view word);

// "PROGRAM [--isolate] --exact NAME...": the failed tests by name, alone.
std::string run_again_command(std::string_view program, bool isolate, std::span<const std::string_view> names);

// The few tests that ran longest, as they finish.
class SlowestTests {
 public:
  static constexpr std::size_t kept = 5;

  struct Timed {
    const TestEntry* test = nullptr;
    Duration duration{};
  };

  void add(const TestEntry& test, Duration duration);
  // The longest first.
  std::span<const Timed> longest() const noexcept { return {tests_.data(), count_}; }

 private:
  std::array<Timed, kept> tests_{};
  std::size_t count_ = 0;
};

}  // namespace harness

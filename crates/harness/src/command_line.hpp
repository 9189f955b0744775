// The harness's command line: what a run is asked to do.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan.hpp"
#include "report_format.hpp"

namespace harness {

enum class ColorMode : std::uint8_t { Auto, Always, Never };

// What the command line asks for; every member has an initializer, as in Selection.
struct Options {
  Selection selection{};
  bool list = false;
  bool show_tags = false;                   // --list ends a tagged test's line with its tags
  bool help = false;
  std::optional<std::uint32_t> test_threads{};
  Format format = Format::Pretty;
  ColorMode color = ColorMode::Auto;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed{};
  bool isolate = false;                     // each test in a child process of its own
  bool show_output = false;                 // show captured output of passed tests too
  std::optional<double> timeout_seconds{};  // > 0
  std::optional<std::string> logfile{};     // the format goes here; the console stays pretty
  bool report_time = false;
  bool fail_fast = false;
  bool no_time = false;                     // zero durations, fixed timestamp and hostname

  // Internal: a child process of --isolate runs this one test and writes its
  // result to the descriptor.
  std::optional<std::string> run_one{};
  int result_fd = -1;

  friend bool operator==(const Options&, const Options&) = default;
};

// An argument as an error message shows it: control characters and ill-formed
// UTF-8 escaped, so that the message stays one line and cannot drive the terminal.
//   shown("a\nb") == "a\\nb"
std::string shown(std::string_view argument);

// Reads the arguments after the program name.
std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args);

// The options --help lists, each by its long name followed by its short name,
// if it has one: "--exact", ..., "--quiet", "-q", ... The internal ones are not
// among them.
std::vector<std::string_view> documented_option_names();

// The text that --help prints; `program` is the executable's name.
std::string help_text(std::string_view program);

}  // namespace harness

// The harness's command line and environment: what a run is asked to do.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "isolate/isolation.hpp"
#include "os/environment_variables.hpp"
#include "report/report_format.hpp"
#include "select/plan.hpp"

namespace harness {

// Auto is colour on a terminal; under NO_COLOR the parser makes it Never.
enum class ColorMode : std::uint8_t { Auto, Always, Never };

// What a flaky test, one that passed on a retry, makes of the run's exit status.
enum class FlakyResult : std::uint8_t {
  Pass,  // a pass, as cargo-nextest counts it by default
  Fail,  // a failure: the run exits as one whose tests failed
};

// What an isolated test that leaves processes running makes of its result.
// Either way the processes are ended when the test does.
enum class LeakyResult : std::uint8_t {
  Warn,  // the result the test earned, and a warning on standard error
  Fail,  // a failure, as cargo-nextest's leak-timeout result = "fail"
};

// What a run that selects no test ends with, as cargo-nextest's --no-tests.
enum class NoTests : std::uint8_t {
  Pass,  // success, as a run whose tests all passed
  Warn,  // success, with a warning on standard error
  Fail,  // exit_no_tests
};

enum class GtestOutputFormat : std::uint8_t { Xml, Json };

// The live status line at the bottom of a terminal. Auto is on when standard
// output is a terminal, the report pretty or terse and colours not off
// (--color never, NO_COLOR); under CI or TERM=dumb the parser makes it Never.
enum class ProgressMode : std::uint8_t { Auto, Always, Never };

// When a failed test's block is printed: as the test fails, in the list of
// failures at the end, or both.
enum class FailureOutput : std::uint8_t { Immediate, Final, Both };

// What the GoogleTest flags ask for beyond the options they share with ours.
struct GtestOptions {
  bool dialect = false;                        // a --gtest_* flag or GTEST_OUTPUT: GoogleTest's console report
  bool list_tests = false;                     // list as --gtest_list_tests does, and exit
  bool brief = false;                          // only failures and the summary on the console
  std::optional<std::uint32_t> random_seed{};  // 0: from the clock
  std::optional<GtestOutputFormat> output{};   // --gtest_output=xml[:PATH] or json[:PATH]
  std::string output_path{};                   // PATH as given; empty: GoogleTest's test_detail.xml or .json
  bool break_on_failure = false;               // SIGTRAP at a test's first failure, for a debugger
  bool catch_exceptions = true;                // false: an exception a test throws ends the process where thrown
  bool print_time = true;                      // the console's durations

  friend bool operator==(const GtestOptions&, const GtestOptions&) = default;
};

// How the selected tests run: in which order and how often, each where and
// for how long, and what their outcome makes of the run. run_selected()
// makes the run's RunSettings (run/runner.hpp) of it.
struct RunOptions {
  std::optional<std::uint32_t> test_threads{};  // none: the CPUs this process may use
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed{};
  bool isolate = false;                     // each test in a child process of its own
  std::optional<double> timeout_seconds{};  // > 0
  std::optional<double> slow_seconds{};     // > 0; none: the default threshold
  bool fail_fast = false;
  std::uint32_t retries = 0;  // further tries of a failed test
  FlakyResult flaky_result = FlakyResult::Pass;
  LeakyResult leaky_result = LeakyResult::Warn;
  bool no_time = false;              // zero durations, fixed timestamp and hostname
  NoTests no_tests = NoTests::Pass;  // when the selection holds no test
  std::uint32_t repeat = 1;          // runs of the selection, one after another
  bool capture = true;               // tests' output captured, not written as it comes (--nocapture)

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// What the user asks for: which tests (select_tests()), how they run, how
// they are reported, or what is answered instead. Every member has an
// initializer, as in Selection.
struct Options {
  Selection selection{};
  RunOptions run{};
  bool list = false;
  bool show_tags = false;  // --list ends a tagged test's line with its tags
  bool help = false;
  Format format = Format::Pretty;
  ColorMode color = ColorMode::Auto;
  bool show_output = false;              // show captured output of passed tests too
  std::optional<std::string> logfile{};  // the format goes here; the console stays pretty
  bool report_time = false;
  ProgressMode progress = ProgressMode::Auto;
  std::optional<FailureOutput> failure_output{};  // none: both on a terminal, final elsewhere
  GtestOptions gtest{};
  std::uint32_t tap_version = 14;  // TAP_VERSION: the latest the TAP harness reads, as prove sets it

  friend bool operator==(const Options&, const Options&) = default;
};

// What the test runner asks of a run through the environment beyond the
// options: the files to keep for it and the warnings it is to get. A path is
// empty when its variable is unset or the command line overrides it. Every
// member has an initializer, as in Selection.
struct RunnerRequest {
  std::string junit_file{};               // XML_OUTPUT_FILE, unless --logfile is given
  std::string shard_status_file{};        // TEST_SHARD_STATUS_FILE, when Bazel's shard is honoured
  std::string gtest_shard_status_file{};  // GTEST_SHARD_STATUS_FILE, created whether or not the run shards
  std::string premature_exit_file{};      // TEST_PREMATURE_EXIT_FILE
  std::string warnings_file{};            // TEST_WARNINGS_OUTPUT_FILE
  std::vector<std::string> warnings{};    // of the variables the command line overrides
  // A variable's value is refused, such as shard variables that name no
  // shard. Like GoogleTest, the run is refused rather than run whole or not
  // at all in every shard, which would hide the fault.
  std::optional<std::string> error{};

  friend bool operator==(const RunnerRequest&, const RunnerRequest&) = default;
};

// What the user asks, and, when --isolate executed the harness again for one
// test, the child's request instead.
struct CommandLine {
  Options options{};
  RunnerRequest runner{};
  std::optional<ChildRequest> child{};  // --run-one, --result-fd, --parent-pid
  // One line each for standard error: GoogleTest's flags that are accepted
  // but mean nothing here, and why.
  std::vector<std::string> notes{};

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// Reads the arguments after the program name, then the variables of
// `environment` that they leave to it (variable_table.hpp). A fault in the
// arguments is the error; a refused variable is the runner's error.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           const Environment& environment = {});

// The options --help lists, each by its long name followed by its short name,
// if it has one: "--exact", ..., "--quiet", "-q", ..., then the GoogleTest
// flags: "--gtest_filter", ... The internal ones are not among them.
std::vector<std::string_view> documented_option_names();

// The variables --help lists, each pair's two among them: "GTEST_FILTER", ...
std::vector<std::string_view> documented_variable_names();

// The text that --help prints; `program` is the executable's name.
std::string help_text(std::string_view program);

}  // namespace harness

#include "command_line.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "harness/debug_format.hpp"

namespace harness {
namespace {

template <class Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string invalid_value(std::string_view option, std::string_view value, std::string_view expected) {
  return "invalid value '" + shown(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// Walks the arguments, taking option values written as `--name value` or `--name=value`.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::expected<Options, std::string> run() {
    Options options;
    bool options_ended = false;
    bool saw_ignored = false;
    bool saw_include_ignored = false;
    while (next_ < args_.size()) {
      const std::string_view arg = args_[next_++];
      if (options_ended || !arg.starts_with('-') || arg == "-") {
        options.selection.filters.emplace_back(arg);
        continue;
      }
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      std::string_view name = arg;
      inline_value_.reset();
      if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        inline_value_ = arg.substr(equals + 1);
      }


      // Each option either sets its field or says what is wrong with it.
      std::optional<std::string> error;
      if (name == "-h" || name == "--help") {
        error = flag(name, options.help);
      } else if (name == "--list") {
        error = flag(name, options.list);
      } else if (name == "--exact") {
        error = flag(name, options.selection.exact);
      } else if (name == "--ignored") {
        error = flag(name, saw_ignored);
      } else if (name == "--include-ignored") {
        error = flag(name, saw_include_ignored);
      } else if (name == "--shuffle") {
        error = flag(name, options.shuffle);
      } else if (name == "--isolate") {
        error = flag(name, options.isolate);
      } else if (name == "--show-output") {
        error = flag(name, options.show_output);
      } else if (name == "--report-time") {
        error = flag(name, options.report_time);
      } else if (name == "--fail-fast") {
        error = flag(name, options.fail_fast);
      } else if (name == "--no-time") {
        error = flag(name, options.no_time);
      } else if (name == "--timeout") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          const auto seconds = parse_number<double>(v);
          if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > 1e9) {
            return invalid_value(name, v, "a number of seconds greater than 0, such as 2 or 0.5");
          }
          options.timeout_seconds = *seconds;
          return std::nullopt;
        });
      } else if (name == "--logfile") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          if (v.empty()) return invalid_value(name, v, "a file path");
          options.logfile = std::string(v);
          return std::nullopt;
        });
      } else if (name == "--partition") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          const auto slash = v.find('/');
          const auto k = parse_number<std::uint32_t>(v.substr(0, slash));
          const auto n = slash == std::string_view::npos ? std::nullopt
                                                          : parse_number<std::uint32_t>(v.substr(slash + 1));
          if (!k || !n || *k == 0 || *k > *n) return invalid_value(name, v, "K/N with 1 <= K <= N, such as 2/4");
          options.selection.partition = {*k, *n};
          return std::nullopt;
        });
      } else if (name == "--run-one") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          options.run_one = std::string(v);
          return std::nullopt;
        });
      } else if (name == "--result-fd") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          const auto fd = parse_number<int>(v);
          if (!fd || *fd < 0) return invalid_value(name, v, "a file descriptor");
          options.result_fd = *fd;
          return std::nullopt;
        });
      } else if (name == "-q" || name == "--quiet") {
        bool quiet = false;
        error = flag(name, quiet);
        options.format = Format::Terse;
      } else if (name == "--skip") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          options.selection.skips.emplace_back(v);
          return std::nullopt;
        });
      } else if (name == "--test-threads") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          const auto threads = parse_number<std::uint32_t>(v);
          if (!threads || *threads == 0) return invalid_value(name, v, "a whole number from 1 to 4294967295");
          options.test_threads = *threads;
          return std::nullopt;
        });
      } else if (name == "--shuffle-seed") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          const auto seed = parse_number<std::uint64_t>(v);
          if (!seed) return invalid_value(name, v, "a whole number from 0 to 18446744073709551615");
          options.shuffle_seed = *seed;
          return std::nullopt;
        });
      } else if (name == "--format") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          if (v == "pretty") options.format = Format::Pretty;
          else if (v == "terse") options.format = Format::Terse;
          else if (v == "json") options.format = Format::Json;
          else if (v == "junit") options.format = Format::Junit;
          else return invalid_value(name, v, "pretty, terse, json or junit");
          return std::nullopt;
        });
      } else if (name == "--color") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          if (v == "auto") options.color = ColorMode::Auto;
          else if (v == "always") options.color = ColorMode::Always;
          else if (v == "never") options.color = ColorMode::Never;
          else return invalid_value(name, v, "auto, always or never");
          return std::nullopt;
        });
      } else {
        error = "unrecognized option '" + shown(name) + "'";
      }
      if (error) return std::unexpected(std::move(*error));
    }

    if (saw_ignored && saw_include_ignored) {
      return std::unexpected(std::string("--ignored and --include-ignored cannot be used together"));
    }
    if (saw_ignored) options.selection.ignored = IgnoredTests::Only;
    if (saw_include_ignored) options.selection.ignored = IgnoredTests::Include;
    if (options.shuffle_seed) options.shuffle = true;
    if (options.run_one.has_value() != (options.result_fd >= 0)) {
      return std::unexpected(std::string("--run-one and --result-fd go together"));
    }
    return options;
  }

 private:
  std::optional<std::string> flag(std::string_view name, bool& target) {
    if (inline_value_) return std::string(name) + " takes no value";
    target = true;
    return std::nullopt;
  }

  // Hands the option's value to `apply`, which returns an error or nothing.
  template <class Apply>
  std::optional<std::string> with_value(std::string_view name, Apply apply) {
    if (inline_value_) return apply(*inline_value_);
    if (next_ == args_.size()) return std::string(name) + " needs a value";
    return apply(args_[next_++]);
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  std::optional<std::string_view> inline_value_;
};

}  // namespace

std::string shown(std::string_view argument) {
  const std::string quoted = quote(argument);
  return quoted.substr(1, quoted.size() - 2);
}

std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args) {
  return Parser(args).run();
}

std::string help_text(std::string_view program) {
  std::string text = "Usage: ";
  text += program;
  text += R"( [OPTIONS] [FILTER...]

Runs the tests whose name contains any FILTER (all tests when none is given).

Options:
      --exact             a FILTER must equal the test's name
      --skip PATTERN      leave out tests whose name contains PATTERN (repeatable)
      --partition K/N     run only every N-th selected test, starting with the K-th
                          (1 <= K <= N), in registry order before any shuffling; the
                          others count as filtered out. The N partitions together run
                          every selected test once
      --list              list the selected tests, one 'NAME: test' per line, and exit
      --ignored           run only the ignored tests
      --include-ignored   run the ignored tests too
      --test-threads N    run N tests side by side (default: the CPUs this process may use)
      --isolate           run each test in a process of its own (up to --test-threads
                          at once), so that a crash, abort or exit() fails only that
                          test; its standard output and error are captured and shown
                          for failed tests
      --show-output       with --isolate, show the captured output of passed tests too
      --timeout SECONDS   time limit per test, such as 10 or 0.5: with --isolate a test
                          running longer is killed and fails as timed out; without it,
                          a test running longer is reported once as slow and goes on
      --fail-fast         start no more tests after the first failure; the tests left
                          are reported as not run
      --report-time       show each test's duration in the pretty report
  -q, --quiet             same as --format terse
      --format FORMAT     pretty (default), terse (one character per test), json
                          (one JSON object per line) or junit (JUnit XML)
      --logfile PATH      write the --format report to PATH (replacing the file) and
                          the pretty report to standard output
      --color WHEN        auto (default: on a terminal, unless NO_COLOR is set),
                          always or never
      --shuffle           run the tests in random order; the seed is printed
      --shuffle-seed N    shuffle with seed N, to repeat a shuffled run
      --no-time           report every duration as zero, the JUnit timestamp as
                          1970-01-01T00:00:00 and the hostname as 'localhost', so
                          that reports of the same run compare equal
  -h, --help              print this help and exit

Options take their value as '--name value' or '--name=value'. Given more than
once, FILTER and --skip add up; any other option's last value counts, and a flag
given twice is the same as given once. After '--' every argument is a FILTER.
JUnit timestamps are UTC.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line was not understood
)";
  return text;
}

}  // namespace harness

#include "command_line.hpp"

#include <charconv>
#include <limits>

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
  return "invalid value '" + std::string(value) + "' for " + std::string(option) + ": expected " +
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
        options.filters.emplace_back(arg);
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
        error = flag(name, options.exact);
      } else if (name == "--ignored") {
        error = flag(name, saw_ignored);
      } else if (name == "--include-ignored") {
        error = flag(name, saw_include_ignored);
      } else if (name == "--shuffle") {
        error = flag(name, options.shuffle);
      } else if (name == "-q" || name == "--quiet") {
        bool quiet = false;
        error = flag(name, quiet);
        options.format = Format::Terse;
      } else if (name == "--skip") {
        error = with_value(name, [&](std::string_view v) -> std::optional<std::string> {
          options.skips.emplace_back(v);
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
          else return invalid_value(name, v, "pretty, terse or json");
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
        error = "unrecognized option '" + std::string(name) + "'";
      }
      if (error) return std::unexpected(std::move(*error));
    }

    if (saw_ignored && saw_include_ignored) {
      return std::unexpected(std::string("--ignored and --include-ignored cannot be used together"));
    }
    if (saw_ignored) options.ignored = IgnoredTests::Only;
    if (saw_include_ignored) options.ignored = IgnoredTests::Include;
    if (options.shuffle_seed) options.shuffle = true;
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
      --list              list the selected tests, one 'NAME: test' per line, and exit
      --ignored           run only the ignored tests
      --include-ignored   run the ignored tests too
      --test-threads N    run N tests side by side (default: the CPUs this process may use)
  -q, --quiet             same as --format terse
      --format FORMAT     pretty (default), terse (one character per test) or json
                          (one JSON object per line)
      --color WHEN        auto (default: on a terminal, unless NO_COLOR is set),
                          always or never
      --shuffle           run the tests in random order; the seed is printed
      --shuffle-seed N    shuffle with seed N, to repeat a shuffled run
  -h, --help              print this help and exit

Options take their value as '--name value' or '--name=value'. Given more than
once, FILTER and --skip add up; any other option's last value counts. After
'--' every argument is a FILTER.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line was not understood
)";
  return text;
}

}  // namespace harness

// The command line's one table of options, from which both the parser and
// --help are made: a new option is one row.
#include "command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "harness/debug_format.hpp"

namespace harness {
namespace {

// What the arguments have set so far. The two ignored-test flags are kept
// apart until the end, which refuses them together in either order.
struct Parsed {
  Options options;
  bool ignored = false;
  bool include_ignored = false;
};

// Nothing when a value is taken, else what a valid one looks like, as the
// error message ends: "invalid value 'x' for --name: expected <this>".
using Refusal = std::optional<std::string>;

template <class Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Stores a parsed value, or passes on why it was refused.
template <class Target, class Value>
Refusal store(Target& target, std::expected<Value, std::string> value) {
  if (!value) return std::move(value.error());
  target = std::move(*value);
  return std::nullopt;
}

template <class Number>
std::expected<Number, std::string> whole_number(std::string_view text, Number least) {
  const auto number = parse_number<Number>(text);
  if (!number || *number < least) {
    return std::unexpected("a whole number from " + std::to_string(least) + " to " +
                           std::to_string(std::numeric_limits<Number>::max()));
  }
  return *number;
}

std::expected<double, std::string> seconds(std::string_view text) {
  const auto value = parse_number<double>(text);
  if (!value || !std::isfinite(*value) || *value <= 0 || *value > 1e9) {
    return std::unexpected(std::string("a number of seconds greater than 0, such as 2 or 0.5"));
  }
  return *value;
}

std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> partition(std::string_view text) {
  const std::string expected = "K/N with 1 <= K <= N, such as 2/4";
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::unexpected(expected);
  const auto k = parse_number<std::uint32_t>(text.substr(0, slash));
  const auto n = parse_number<std::uint32_t>(text.substr(slash + 1));
  if (!k || !n || *k == 0 || *k > *n) return std::unexpected(expected);
  return std::pair{*k, *n};
}

std::expected<int, std::string> file_descriptor(std::string_view text) {
  const auto fd = parse_number<int>(text);
  if (!fd || *fd < 0) return std::unexpected(std::string("a file descriptor"));
  return *fd;
}

std::expected<std::string, std::string> file_path(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("a file path"));
  return std::string(text);
}

template <class Enum>
struct Choice {
  std::string_view name;
  Enum value;
};

// One of `choices` by its name; refused, the names are listed as "a, b or c".
template <class Enum, std::size_t count>
std::expected<Enum, std::string> one_of(std::string_view text, const Choice<Enum> (&choices)[count]) {
  for (const Choice<Enum>& choice : choices) {
    if (choice.name == text) return choice.value;
  }
  std::string names;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += choices[i].name;
  }
  return std::unexpected(std::move(names));
}

constexpr Choice<Format> formats[] = {
    {"pretty", Format::Pretty}, {"terse", Format::Terse}, {"json", Format::Json}, {"junit", Format::Junit}};
constexpr Choice<ColorMode> color_modes[] = {
    {"auto", ColorMode::Auto}, {"always", ColorMode::Always}, {"never", ColorMode::Never}};

// One option. A flag has set_flag; an option with a value has a placeholder
// and set_value.
struct OptionRow {
  std::string_view name;          // "--quiet"
  std::string_view short_name{};  // "-q", or none
  std::string_view value{};       // the value's name in --help, such as "N"
  std::string_view help{};        // one paragraph, wrapped by --help
  bool hidden = false;            // internal, left out of --help
  void (*set_flag)(Parsed&) = nullptr;
  Refusal (*set_value)(Parsed&, std::string_view value) = nullptr;
};

// In the order --help lists them.
constexpr OptionRow option_table[] = {
    {.name = "--exact",
     .help = "a FILTER must equal the test's name",
     .set_flag = [](Parsed& p) { p.options.selection.exact = true; }},
    {.name = "--skip",
     .value = "PATTERN",
     .help = "leave out tests whose name contains PATTERN (repeatable)",
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       p.options.selection.skips.emplace_back(v);
       return std::nullopt;
     }},
    {.name = "--partition",
     .value = "K/N",
     .help = "run only every N-th selected test, starting with the K-th (1 <= K <= N), in registry order "
             "before any shuffling; the others count as filtered out. The N partitions together run every "
             "selected test once",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.selection.partition, partition(v)); }},
    {.name = "--list",
     .help = "list the selected tests, one 'NAME: test' per line, and exit",
     .set_flag = [](Parsed& p) { p.options.list = true; }},
    {.name = "--ignored",
     .help = "run only the ignored tests",
     .set_flag = [](Parsed& p) { p.ignored = true; }},
    {.name = "--include-ignored",
     .help = "run the ignored tests too",
     .set_flag = [](Parsed& p) { p.include_ignored = true; }},
    {.name = "--test-threads",
     .value = "N",
     .help = "run N tests side by side (default: the CPUs this process may use)",
     .set_value = [](Parsed& p, std::string_view v) {
       return store(p.options.test_threads, whole_number<std::uint32_t>(v, 1));
     }},
    {.name = "--isolate",
     .help = "run each test in a process of its own (up to --test-threads at once), so that a crash, abort "
             "or exit() fails only that test; its standard output and error are captured and shown for "
             "failed tests",
     .set_flag = [](Parsed& p) { p.options.isolate = true; }},
    {.name = "--show-output",
     .help = "with --isolate, show the captured output of passed tests too",
     .set_flag = [](Parsed& p) { p.options.show_output = true; }},
    {.name = "--timeout",
     .value = "SECONDS",
     .help = "time limit per test, such as 10 or 0.5: with --isolate a test running longer is killed and "
             "fails as timed out; without it, a test running longer is reported once as slow and goes on",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.timeout_seconds, seconds(v)); }},
    {.name = "--fail-fast",
     .help = "start no more tests after the first failure; the tests left are reported as not run",
     .set_flag = [](Parsed& p) { p.options.fail_fast = true; }},
    {.name = "--report-time",
     .help = "show each test's duration in the pretty report",
     .set_flag = [](Parsed& p) { p.options.report_time = true; }},
    {.name = "--quiet",
     .short_name = "-q",
     .help = "same as --format terse",
     .set_flag = [](Parsed& p) { p.options.format = Format::Terse; }},
    {.name = "--format",
     .value = "FORMAT",
     .help = "pretty (default), terse (one character per test), json (one JSON object per line) or junit "
             "(JUnit XML)",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.format, one_of(v, formats)); }},
    {.name = "--logfile",
     .value = "PATH",
     .help = "write the --format report to PATH (replacing the file) and the pretty report to standard "
             "output",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.logfile, file_path(v)); }},
    {.name = "--color",
     .value = "WHEN",
     .help = "auto (default: on a terminal, unless NO_COLOR is set), always or never",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.color, one_of(v, color_modes)); }},
    {.name = "--shuffle",
     .help = "run the tests in random order; the seed is printed",
     .set_flag = [](Parsed& p) { p.options.shuffle = true; }},
    {.name = "--shuffle-seed",
     .value = "N",
     .help = "shuffle with seed N, to repeat a shuffled run",
     .set_value = [](Parsed& p, std::string_view v) {
       return store(p.options.shuffle_seed, whole_number<std::uint64_t>(v, 0));
     }},
    {.name = "--no-time",
     .help = "report every duration as zero, the JUnit timestamp as 1970-01-01T00:00:00 and the hostname as "
             "'localhost', so that reports of the same run compare equal",
     .set_flag = [](Parsed& p) { p.options.no_time = true; }},
    {.name = "--help",
     .short_name = "-h",
     .help = "print this help and exit",
     .set_flag = [](Parsed& p) { p.options.help = true; }},
    {.name = "--run-one",
     .value = "NAME",
     .help = "in a child process of --isolate: run this one test",
     .hidden = true,
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       p.options.run_one = std::string(v);
       return std::nullopt;
     }},
    {.name = "--result-fd",
     .value = "FD",
     .help = "in a child process of --isolate: write the test's result to this descriptor",
     .hidden = true,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.result_fd, file_descriptor(v)); }},
};

// Each row is a flag or takes a value, and no name is given twice.
consteval bool well_formed(std::span<const OptionRow> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionRow& row = table[i];
    const bool flag = row.set_flag != nullptr;
    if (flag == (row.set_value != nullptr) || flag != row.value.empty() || row.help.empty()) return false;
    if (!row.name.starts_with("--") || row.name.size() < 3 || row.name.contains('=')) return false;
    if (!row.short_name.empty() && (row.short_name.size() != 2 || row.short_name[0] != '-')) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (table[j].name == row.name || (!row.short_name.empty() && table[j].short_name == row.short_name)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(well_formed(option_table));

const OptionRow* find_option(std::string_view name) {
  const auto row = std::ranges::find_if(option_table, [name](const OptionRow& option) {
    return option.name == name || (!option.short_name.empty() && option.short_name == name);
  });
  return row == std::end(option_table) ? nullptr : row;
}

std::string invalid_value(std::string_view option, std::string_view value, std::string_view expected) {
  return "invalid value '" + shown(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// "      --timeout SECONDS" or "  -q, --quiet": the option column of --help.
std::string synopsis(const OptionRow& row) {
  std::string text = row.short_name.empty() ? "      " : "  " + std::string(row.short_name) + ", ";
  text += row.name;
  if (!row.value.empty()) {
    text += ' ';
    text += row.value;
  }
  return text;
}

// Appends `words` wrapped to lines of at most `width` columns, each but the
// first indented to `indent`; a word longer than a line stands alone.
void append_wrapped(std::string& out, std::string_view words, std::size_t indent, std::size_t width) {
  std::size_t column = indent;
  bool line_empty = true;
  while (!words.empty()) {
    const std::size_t end = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(std::min(end + 1, words.size()));
    if (word.empty()) continue;
    if (!line_empty && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  out += '\n';
}

}  // namespace

std::string shown(std::string_view argument) {
  const std::string quoted = quote(argument);
  return quoted.substr(1, quoted.size() - 2);
}

// Options take their value as `--name value` or `--name=value`; only long
// names take the second form, and a flag takes neither.
std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args) {
  Parsed parsed;
  bool options_ended = false;
  for (std::size_t next = 0; next < args.size();) {
    const std::string_view arg = args[next++];
    if (options_ended || !arg.starts_with('-') || arg == "-") {
      parsed.options.selection.filters.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* option = find_option(name);
    if (option == nullptr) return std::unexpected("unrecognized option '" + shown(name) + "'");
    if (option->set_flag != nullptr) {
      if (value) return std::unexpected(std::string(name) + " takes no value");
      option->set_flag(parsed);
      continue;
    }
    if (!value) {
      if (next == args.size()) return std::unexpected(std::string(name) + " needs a value");
      value = args[next++];
    }
    if (const Refusal expected = option->set_value(parsed, *value)) {
      return std::unexpected(invalid_value(name, *value, *expected));
    }
  }

  Options& options = parsed.options;
  if (parsed.ignored && parsed.include_ignored) {
    return std::unexpected(std::string("--ignored and --include-ignored cannot be used together"));
  }
  if (parsed.ignored) options.selection.ignored = IgnoredTests::Only;
  if (parsed.include_ignored) options.selection.ignored = IgnoredTests::Include;
  if (options.shuffle_seed) options.shuffle = true;
  if (options.run_one.has_value() != (options.result_fd >= 0)) {
    return std::unexpected(std::string("--run-one and --result-fd go together"));
  }
  return std::move(options);
}

std::vector<std::string_view> documented_option_names() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : option_table) {
    if (row.hidden) continue;
    names.push_back(row.name);
    if (!row.short_name.empty()) names.push_back(row.short_name);
  }
  return names;
}

std::string help_text(std::string_view program) {
  constexpr std::size_t width = 80;  // columns of the options' lines
  std::size_t indent = 0;            // where every option's help starts
  for (const OptionRow& row : option_table) {
    if (!row.hidden) indent = std::max(indent, synopsis(row).size() + 3);
  }

  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTER...]\n\n"
          "Runs the tests whose name contains any FILTER (all tests when none is given).\n\n"
          "Options:\n";
  for (const OptionRow& row : option_table) {
    if (row.hidden) continue;
    const std::string left = synopsis(row);
    text += left;
    text.append(indent - left.size(), ' ');
    append_wrapped(text, row.help, indent, width);
  }
  text += R"(
Options take their value as '--name value' or '--name=value'. Given more than
once, FILTER and --skip add up; any other option's last value counts, and a flag
given twice is the same as given once. After '--' every argument is a FILTER.
JUnit timestamps are UTC.

Without --isolate, a test that calls exit() or quick_exit() or crashes ends
the run: the tests running then fail, the rest are not run, and the report is
completed before the process ends (status 1, or the signal). _exit() and
SIGKILL cannot be seen from inside the process: their report lacks its end
(no summary line, no closing JSON event or JUnit element). --isolate reports
those too.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line was not understood
  3  the report could not be written in full (standard error says why)
)";
  return text;
}

}  // namespace harness

// The command line's one table of options, from which both the parser and
// --help are made: a new option is one row.
#include "command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "environment.hpp"
#include "escape.hpp"
#include "gtest_filter.hpp"
#include "tags.hpp"

namespace harness {
namespace {

// What the arguments have set so far. The ignored-test flags are kept apart
// until the end, which refuses ours together in either order.
struct Parsed {
  // parse_command_line settles the fields that depend on several options once the arguments are
  // read, then moves this out as its result.
  Options options;
  // Kept as a plain fact until the loop over the arguments ends. Writing options.selection.ignored
  // at once would let the later of two flags win without the conflict being noticed.
  bool ignored = false;
  bool include_ignored = false;
  // Unlike include_ignored, this may stand beside ignored, which then wins: the selection becomes
  // IgnoredTests::Only.
  bool also_run_disabled = false;    // --gtest_also_run_disabled_tests
  std::optional<NoTests> no_tests{};  // given: the default no longer depends on the filter
};

// Nothing when a value is taken, else what a valid one looks like, as the
// error message ends: "invalid value 'x' for --name: expected <this>".
using Refusal = std::optional<std::string>;

// Succeeds when std::from_chars both accepts the text and stops at its very end, so "12x", " 12",
// "+12" and "" give nothing, and so does a number too large for the type. An unsigned type refuses
// "-1" instead of wrapping it. The result does not depend on the locale.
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
  // The parameter is a copy of the caller's result, so its error and value may be moved out. On
  // refusal the target keeps what it had, from an earlier option or a variable.
  if (!value) return std::move(value.error());
  target = std::move(*value);
  return std::nullopt;
}

// Overflow, stray characters and a number below `least` all end in the same refusal, which spells
// out the range: for std::uint32_t and a least of 1, "0" gives "a whole number from 1 to
// 4294967295". Where the type is not named in the call, it is that of `least`.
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
  // std::from_chars reads "inf" and "nan" as doubles. NaN compares false with both bounds, so
  // without isfinite it would pass as a time limit. Exactly 1e9 is still accepted.
  if (!value || !std::isfinite(*value) || *value <= 0 || *value > 1e9) {
    return std::unexpected(std::string("a number of seconds greater than 0, such as 2 or 0.5"));
  }
  return *value;
}

std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> partition(std::string_view text) {
  const std::string expected = "K/N with 1 <= K <= N, such as 2/4";
  // The first slash splits the text, so "2/4/8" leaves "4/8" as N, which parse_number refuses.
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::unexpected(expected);
  const auto k = parse_number<std::uint32_t>(text.substr(0, slash));
  const auto n = parse_number<std::uint32_t>(text.substr(slash + 1));
  // N needs no test for 0 of its own: K is at least 1 by then, so an N of 0 is below K and is
  // refused.
  if (!k || !n || *k == 0 || *k > *n) return std::unexpected(expected);
  return std::pair{*k, *n};
}

std::expected<int, std::string> file_descriptor(std::string_view text) {
  const auto fd = parse_number<int>(text);
  // Refusing negative numbers matters beyond this function: parse_command_line takes result_fd >=
  // 0 to mean that --result-fd was given.
  if (!fd || *fd < 0) return std::unexpected(std::string("a file descriptor"));
  return *fd;
}

// A path that looks like an option is refused: most likely the value was
// forgotten, and the next option would become a file name.
std::expected<std::string, std::string> file_path(std::string_view text) {
  // An empty text arrives from "--logfile=", whose value is present but has no characters.
  if (text.empty()) return std::unexpected(std::string("a file path"));
  // A single dash is let through, so "-x" is a file name here; two dashes are taken for a
  // forgotten value, as in "--logfile --quiet".
  if (text.starts_with("--")) {
    return std::unexpected("a file path (write ./" + shown(text) + " for a file whose name starts with '--')");
  }
  return std::string(text);
}

// A tag to select by: exactly one tag as TestEntry::tags would list it.
std::expected<std::string, std::string> tag_name(std::string_view text) {
  std::size_t count = 0;
  std::string_view tag;
  // The splitter that reads a test's tags also reads this value, so a tag that can be selected by
  // is one that a test can have. The callback counts the tags and keeps the last.
  for_each_tag(text, [&](std::string_view each) {
    ++count;
    tag = each;
  });
  // The count refuses a list such as "a,b". Comparing the tag with the whole text refuses a value
  // of which the tag is just a part, such as one with spaces around it.
  if (count != 1 || tag != text) return std::unexpected(std::string("a tag name without commas or spaces around it"));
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
  // The comparison is exact, including case; gtest_color lowers its text before it calls this.
  for (const Choice<Enum>& choice : choices) {
    if (choice.name == text) return choice.value;
  }
  std::string names;
  for (std::size_t i = 0; i < count; ++i) {
    // The last name is joined with " or " and those between with a comma: three choices give
    // "auto, always or never", two would give "a or b", and a single one gets no separator.
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += choices[i].name;
  }
  return std::unexpected(std::move(names));
}

// The order here is the order in which a refusal lists the names.
constexpr Choice<Format> formats[] = {{"pretty", Format::Pretty},
                                      {"terse", Format::Terse},
                                      {"json", Format::Json},
                                      {"junit", Format::Junit},
                                      {"tap", Format::Tap}};
constexpr Choice<ColorMode> color_modes[] = {
    {"auto", ColorMode::Auto}, {"always", ColorMode::Always}, {"never", ColorMode::Never}};
constexpr Choice<NoTests> no_tests_choices[] = {
    {"pass", NoTests::Pass}, {"warn", NoTests::Warn}, {"fail", NoTests::Fail}};
// GoogleTest's words for --gtest_color, of which it takes any case.
constexpr Choice<ColorMode> gtest_colors[] = {{"yes", ColorMode::Always}, {"no", ColorMode::Never},
                                              {"auto", ColorMode::Auto},  {"true", ColorMode::Always},
                                              {"t", ColorMode::Always},   {"1", ColorMode::Always},
                                              {"false", ColorMode::Never}, {"f", ColorMode::Never},
                                              {"0", ColorMode::Never}};

std::expected<ColorMode, std::string> gtest_color(std::string_view text) {
  // one_of compares exactly and the table is in lower case, so "YES" and "Yes" both have to become
  // "yes" first. Just A to Z are mapped, by arithmetic, so the locale has no say in it.
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto mode = one_of(lower, gtest_colors);
  // The nine spellings one_of would list are replaced by the three main words, which keeps the
  // message short.
  if (!mode) return std::unexpected(std::string("yes, no or auto"));
  return *mode;
}

// xml or json, then ':' and a path: a file, or a directory when it ends in '/'.
Refusal set_gtest_output(GtestOptions& gtest, std::string_view text) {
  const std::string expected = "xml[:PATH] or json[:PATH]";
  // Without a colon this is npos, and substr(0, npos) below then takes the whole text as the
  // format. With several, the first one splits: "json:a:b" has the path "a:b".
  const std::size_t colon = text.find(':');
  const std::string_view format = text.substr(0, colon);
  // Held in a local until the path has been checked too, so that a refused value leaves `gtest` as
  // it was.
  GtestOutputFormat output;
  if (format == "xml") output = GtestOutputFormat::Xml;
  else if (format == "json") output = GtestOutputFormat::Json;
  else return expected;
  // "xml" alone is fine and leaves the path to a default, but "xml:" announces a path and gives
  // none.
  if (colon != std::string_view::npos && colon + 1 == text.size()) return expected;
  gtest.output = output;
  // A later value without a path clears the path of an earlier one: GTEST_OUTPUT=xml:a.xml
  // followed by --gtest_output=json leaves an empty path.
  gtest.output_path = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  return std::nullopt;
}

// GoogleTest's reading of a flag's value: false when it starts with 0, f or F.
bool gtest_bool(std::string_view text) noexcept {
  // Whatever does not start with one of the three characters is true, the empty text included:
  // "--gtest_brief=" turns the flag on, and so does "--gtest_brief=no".
  return !(text.starts_with('0') || text.starts_with('f') || text.starts_with('F'));
}

// The order of the enumerators carries meaning: well_formed compares groups with < and demands
// that the table's rows follow it.
enum class OptionGroup : std::uint8_t {
  Harness,   // our own, listed first by --help
  Gtest,     // GoogleTest's, which take a value only after '='
  Internal,  // for the harness's own child processes, left out of --help
};

// One option. A flag has set_flag; an option with a value has a placeholder
// and set_value; a GoogleTest bool flag (--gtest_x, --gtest_x=1, --gtest_x=0)
// has set_bool. `env` names the environment variable that gives the default.
struct OptionRow {
  // Spelled with its dashes, since find_option compares it with the argument as typed, up to any
  // '='.
  std::string_view name;          // "--quiet"
  std::string_view short_name{};  // "-q", or none
  std::string_view value{};       // the value's name in --help, such as "N"
  std::string_view help{};        // one paragraph, wrapped by --help
  OptionGroup group = OptionGroup::Harness;
  std::string_view env{};
  // One of the three setters is set in a row and the other two stay null; callers find out which
  // kind of option they have by testing them. The lambdas in the table capture nothing, so they
  // convert to plain function pointers and the table can be a constant.
  void (*set_flag)(Parsed&) = nullptr;
  void (*set_bool)(Parsed&, bool value) = nullptr;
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
       // Appended, not stored, which is what makes the option repeatable.
       p.options.selection.skips.emplace_back(v);
       return std::nullopt;
     }},
    {.name = "--tag",
     .value = "NAME",
     .help = "of the tests the filters select, run only those tagged NAME (repeatable: any of them)",
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // store() would replace the target, while each --tag adds to a list, so the error is passed
       // on by hand.
       std::expected<std::string, std::string> tag = tag_name(v);
       if (!tag) return std::move(tag.error());
       p.options.selection.required_tags.push_back(std::move(*tag));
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
    {.name = "--show-tags",
     .help = "with --list, end the line of each test that has tags with them: 'NAME: test [slow, db]'",
     .set_flag = [](Parsed& p) { p.options.show_tags = true; }},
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
       // The type is named because the literal 1 would make it int. The least of 1 refuses a run
       // with no threads.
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
     .help = "pretty (default), terse (one character per test), json (one JSON object per line), junit "
             "(JUnit XML) or tap (TAP version 14, or 13 when TAP_VERSION says so, as prove does)",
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
       // Seed 0 is a real seed here, unlike for --gtest_random_seed, where 0 asks for one from the
       // clock.
       return store(p.options.shuffle_seed, whole_number<std::uint64_t>(v, 0));
     }},
    {.name = "--no-time",
     .help = "report every duration as zero, the JUnit timestamp as 1970-01-01T00:00:00 and the hostname as "
             "'localhost', so that reports of the same run compare equal",
     .set_flag = [](Parsed& p) { p.options.no_time = true; }},
    {.name = "--no-tests",
     .value = "WHAT",
     .help = "what a run that selects no test does: pass (default), warn (on standard error) or fail (exit "
             "status 4); the default is fail when --gtest_filter or GTEST_FILTER names tests without wildcards",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.no_tests, one_of(v, no_tests_choices)); }},
    {.name = "--nocapture",
     .help = "accepted for libtest's callers, such as cargo-nextest: a test's output goes to the console as it "
             "is written anyway (with --isolate it is captured and shown for failed tests)",
     .set_flag = [](Parsed&) {}},
    {.name = "--help",
     .short_name = "-h",
     .help = "print this help and exit",
     .set_flag = [](Parsed& p) { p.options.help = true; }},
    {.name = "--gtest_list_tests",
     .help = "list the tests that --gtest_filter matches, in any shard, and exit: a line 'SUITE.', the suite "
             "being this executable's name, then a line per test, its name indented by two spaces",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.list_tests = v; }},
    {.name = "--gtest_filter",
     .value = "FILTER",
     .help = "POSITIVE[-NEGATIVE]: run the tests whose 'SUITE.NAME' matches a ':'-separated glob of POSITIVE "
             "('*' any text, '?' one character) and none of NEGATIVE",
     .group = OptionGroup::Gtest,
     .env = "GTEST_FILTER",
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // Replaces any earlier filter. GTEST_FILTER comes through this setter as well, before the
       // arguments are read, so a --gtest_filter given there takes its place.
       p.options.selection.gtest_filter = std::string(v);
       return std::nullopt;
     }},
    {.name = "--gtest_also_run_disabled_tests",
     .help = "run the ignored tests too",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.also_run_disabled = v; }},
    {.name = "--gtest_output",
     .value = "FORMAT[:PATH]",
     .help = "also write GoogleTest's xml or json report to PATH (default test_detail.xml or .json; a PATH "
             "ending in '/' is a directory, which gets EXECUTABLE.xml or .json)",
     .group = OptionGroup::Gtest,
     .env = "GTEST_OUTPUT",
     .set_value = [](Parsed& p, std::string_view v) { return set_gtest_output(p.options.gtest, v); }},
    {.name = "--gtest_color",
     .value = "WHEN",
     .help = "yes, no or auto, as --color always, never or auto",
     .group = OptionGroup::Gtest,
     .env = "GTEST_COLOR",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.color, gtest_color(v)); }},
    {.name = "--gtest_brief",
     .help = "show only the failed tests and the summary",
     .group = OptionGroup::Gtest,
     .env = "GTEST_BRIEF",
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.brief = v; }},
    {.name = "--gtest_shuffle",
     .help = "run the tests in random order",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.shuffle = v; }},
    {.name = "--gtest_random_seed",
     .value = "N",
     .help = "with --gtest_shuffle, shuffle with seed N (1 to 99999; 0 takes one from the clock)",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // whole_number has no upper bound but the type's, so the limit is checked by hand: 99999
       // passes and 100000 is refused.
       const auto seed = parse_number<std::uint32_t>(v);
       if (!seed || *seed > 99999) return std::string("a whole number from 0 to 99999");
       // A 0 is stored as it is; parse_command_line later treats it like a seed that was not
       // given.
       p.options.gtest.random_seed = *seed;
       return std::nullopt;
     }},
    {.name = "--gtest_repeat",
     .value = "N",
     .help = "run the selected tests N times, one run after the other, a shuffled run with the seed after the "
             "last run's; the exit status tells whether any run failed (-1, forever, is refused)",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.repeat, whole_number<std::uint32_t>(v, 1)); }},
    {.name = "--gtest_fail_fast",
     .help = "as --fail-fast",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.fail_fast = v; }},
    {.name = "--run-one",
     .value = "NAME",
     .help = "in a child process of --isolate: run this one test",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // parse_command_line refuses this without --result-fd, and --result-fd without this.
       p.options.run_one = std::string(v);
       return std::nullopt;
     }},
    {.name = "--result-fd",
     .value = "FD",
     .help = "in a child process of --isolate: write the test's result to this descriptor",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.result_fd, file_descriptor(v)); }},
    {.name = "--parent-pid",
     .value = "PID",
     .help = "in a child process of --isolate: the harness that started it, with which it dies",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.parent_pid, whole_number(v, 1)); }},
};

// Each row is a flag or takes a value, GoogleTest's bool flags are theirs
// alone, the groups stand together in --help's order, and no name is given twice.
consteval bool well_formed(std::span<const OptionRow> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionRow& row = table[i];
    const bool gtest = row.group == OptionGroup::Gtest;
    // Counts the setters: none would leave an option that does nothing when given, and with two
    // the parser would have to choose.
    const int setters = (row.set_flag != nullptr) + (row.set_bool != nullptr) + (row.set_value != nullptr);
    // The second test ties the placeholder to set_value in both directions: an option with a value
    // must name it for --help, and a flag must not.
    if (setters != 1 || (row.set_value == nullptr) != row.value.empty() || row.help.empty()) return false;
    // The parser decides by the group whether a value must follow '=', so the prefix and the group
    // have to agree. set_bool is called in the GoogleTest branch alone and would be passed over in
    // any other group.
    if (gtest != row.name.starts_with("--gtest_") || (row.set_bool != nullptr && !gtest)) return false;
    // read_environment calls set_value on a row that has no set_bool; for a plain flag with a
    // variable that would be a call through a null pointer.
    if (row.set_flag != nullptr && !row.env.empty()) return false;
    if (i > 0 && row.group < table[i - 1].group) return false;
    // The parser cuts a long option at its first '=', so a name containing one could not be found.
    // A name of just "--" would clash with the argument that ends the options.
    if (!row.name.starts_with("--") || row.name.size() < 3 || row.name.contains('=')) return false;
    if (!row.short_name.empty() && (row.short_name.size() != 2 || row.short_name[0] != '-')) return false;
    // Looking back at the earlier rows is enough, since every pair of rows is met once, when the
    // later of the two is checked.
    for (std::size_t j = 0; j < i; ++j) {
      if (table[j].name == row.name || (!row.short_name.empty() && table[j].short_name == row.short_name)) {
        return false;
      }
    }
  }
  return true;
}
// Checked by the compiler, so a malformed row stops the build and the code below can rely on these
// rules without testing them again.
static_assert(well_formed(option_table));

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name;
// parse_command_line turns null into its "unrecognized option" message. An empty short name has to
// be skipped, or an empty `name` would match the first row that lacks one.
const OptionRow* find_option(std::string_view name) {
  const auto row = std::ranges::find_if(option_table, [name](const OptionRow& option) {
    return option.name == name || (!option.short_name.empty() && option.short_name == name);
  });
  return row == std::end(option_table) ? nullptr : row;
}

// `option` is whichever name the user set, the option's or the environment variable's, so that the
// message points to the place to correct.
std::string invalid_value(std::string_view option, std::string_view value, std::string_view expected) {
  return "invalid value '" + shown(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// "      --timeout SECONDS", "  -q, --quiet", "      --gtest_filter=FILTER"
// or "      --gtest_brief[=0|1]": the option column of --help.
std::string synopsis(const OptionRow& row) {
  // The six spaces are as wide as "  -q, ", so the long names start in the same column with or
  // without a short one.
  std::string text = row.short_name.empty() ? "      " : "  " + std::string(row.short_name) + ", ";
  text += row.name;
  if (row.set_bool != nullptr) text += "[=0|1]";
  if (!row.value.empty()) {
    // Shows the form the parser accepts: GoogleTest's options refuse a value given as the next
    // argument.
    text += row.group == OptionGroup::Gtest ? '=' : ' ';
    text += row.value;
  }
  return text;
}

// Sets what the rows' environment variables give, then GoogleTest's sharding:
// GTEST_TOTAL_SHARDS shards, of which this is GTEST_SHARD_INDEX (from 0), as
// --partition INDEX+1/TOTAL.
std::optional<std::string> read_environment(Parsed& parsed, const Environment& environment) {
  // Treats an empty variable like one that is not set, so "GTEST_FILTER=" leaves the default
  // alone. An empty `environment` has no variables at all, and is tested first because it cannot
  // be called.
  const auto variable = [&environment](std::string_view name) -> std::optional<std::string_view> {
    const auto value = environment ? environment(name) : std::nullopt;
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  for (const OptionRow& row : option_table) {
    if (row.env.empty()) continue;
    const auto value = variable(row.env);
    if (!value) continue;
    if (row.set_bool != nullptr) {
      // A bool variable cannot be refused, as gtest_bool gives any text a meaning. A row that
      // reaches the next branch has set_value, which well_formed makes sure of.
      row.set_bool(parsed, gtest_bool(*value));
    } else if (const Refusal expected = row.set_value(parsed, *value)) {
      // The first refused variable ends the reading, and with it the whole parse; the message
      // names the variable, not the option whose setter refused the value.
      return invalid_value(row.env, *value, *expected);
    }
  }

  // A hint from the harness, not a request of the user's: a value that is no
  // number leaves TAP 14.
  if (const auto tap_version = variable("TAP_VERSION")) {
    if (const auto version = parse_number<std::uint32_t>(*tap_version)) parsed.options.tap_version = *version;
  }
  // Stored ahead of the early return below, so that the path is kept for a run without shards too.
  if (const auto status_file = variable("GTEST_SHARD_STATUS_FILE")) {
    parsed.options.shard_status_file = std::string(*status_file);
  }
  const auto total_text = variable("GTEST_TOTAL_SHARDS");
  const auto index_text = variable("GTEST_SHARD_INDEX");
  // Neither variable set is the usual case and no error. One without the other is refused, since
  // neither a total nor an index names a shard by itself.
  if (!total_text && !index_text) return std::nullopt;
  if (!total_text) return std::string("GTEST_SHARD_INDEX is set but GTEST_TOTAL_SHARDS is not");
  if (!index_text) return std::string("GTEST_TOTAL_SHARDS is set but GTEST_SHARD_INDEX is not");
  // The least of 1 also keeps *total - 1 in the message below from wrapping around at 0.
  const auto total = whole_number<std::uint32_t>(*total_text, 1);
  if (!total) return invalid_value("GTEST_TOTAL_SHARDS", *total_text, total.error());
  const auto index = parse_number<std::uint32_t>(*index_text);
  if (!index || *index >= *total) {
    return invalid_value("GTEST_SHARD_INDEX", *index_text,
                         "a whole number from 0 to " + std::to_string(*total - 1) + ", below GTEST_TOTAL_SHARDS");
  }
  // One shard is the whole run, which GoogleTest does not call sharded.
  if (*total > 1) parsed.options.selection.partition = {*index + 1, *total};
  return std::nullopt;
}

// Appends `words` wrapped to lines of at most `width` columns, each but the
// first indented to `indent`; a word longer than a line stands alone.
void append_wrapped(std::string& out, std::string_view words, std::size_t indent, std::size_t width) {
  // The caller must already have brought the last line of `out` to column `indent`; the count
  // starts from there and does not look at `out`. Columns are counted as bytes.
  std::size_t column = indent;
  bool line_empty = true;
  while (!words.empty()) {
    // The last word has no space after it: find gives npos, and the minimum turns that into the
    // rest of the text. The same guard below keeps remove_prefix from going past the end.
    const std::size_t end = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(std::min(end + 1, words.size()));
    // Two spaces in a row yield an empty word; skipping it folds them into one.
    if (word.empty()) continue;
    // The 1 is the space before the word. With a width of 80 and the line at column 74, a word of
    // 5 fits exactly and one of 6 goes to the next line. A word that is too long for any line is
    // put on an empty one, without a blank line before it.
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

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string_view> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy. The
    // view returned points into the process's own environment, so it holds until that variable is
    // changed.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  };
}

// Options take their value as `--name value` or `--name=value`; only long
// names take the second form, and a flag takes neither. GoogleTest's flags
// take theirs only after '=', as GoogleTest does, and its bool flags may take
// one there. A FILTER tag:NAME selects by tag, except after "--", where every
// argument is a name's part.
std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args,
                                                       const Environment& environment) {
  constexpr std::string_view tag_filter = "tag:";
  Parsed parsed;
  // The variables are read before the arguments and through the same setters, which is how options
  // win: GTEST_COLOR=no stores Never, and a later --color always overwrites it.
  if (auto refusal = read_environment(parsed, environment)) return std::unexpected(std::move(*refusal));
  bool options_ended = false;
  // `next` moves inside the body, because an option with a separate value uses up two arguments.
  for (std::size_t next = 0; next < args.size();) {
    const std::string_view arg = args[next++];
    if (!options_ended && arg.starts_with(tag_filter)) {
      std::expected<std::string, std::string> tag = tag_name(arg.substr(tag_filter.size()));
      if (!tag) return std::unexpected("invalid filter '" + shown(arg) + "': expected tag: and " + tag.error());
      parsed.options.selection.filter_tags.push_back(std::move(*tag));
      continue;
    }
    // A lone "-" and an empty argument count as filters too. This test stands before the one for
    // "--", so a second "--" is a filter.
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
    // Splits at the first '=', so the value may contain more: "--gtest_filter=A=B" has the value
    // "A=B". A short name is not split, and "-q=1" is looked up whole and not recognized.
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* option = find_option(name);
    if (option == nullptr) return std::unexpected("unrecognized option '" + shown(name) + "'");
    if (option->group == OptionGroup::Gtest) {
      // Set here and not in the rows' setters, which the variables use as well: GTEST_BRIEF=1
      // alone does not switch the report, while any of the flags does, even "--gtest_brief=0".
      parsed.options.gtest.dialect = true;
      if (option->set_bool != nullptr) {
        // A bare flag means on. The argument after it is left alone, so in "--gtest_brief 0" the 0
        // becomes a FILTER.
        option->set_bool(parsed, !value || gtest_bool(*value));
        continue;
      }
      if (!value) {
        return std::unexpected(std::string(name) + " takes its value after '=', as " + std::string(name) + "=" +
                               std::string(option->value));
      }
    }
    // The bool flags have been dealt with above, so a row that gets past this block has set_value,
    // and the call below needs no test for null.
    if (option->set_flag != nullptr) {
      if (value) return std::unexpected(std::string(name) + " takes no value");
      option->set_flag(parsed);
      continue;
    }
    // The next argument is taken as the value whatever it looks like: "--skip --quiet" skips tests
    // with "--quiet" in their names, while file_path refuses such a value for --logfile. "--name="
    // has a value already, an empty one, and takes nothing more.
    if (!value) {
      if (next == args.size()) return std::unexpected(std::string(name) + " needs a value");
      value = args[next++];
    }
    if (const Refusal expected = option->set_value(parsed, *value)) {
      return std::unexpected(invalid_value(name, *value, *expected));
    }
  }

  Options& options = parsed.options;
  // This and the checks below compare several options, so they wait until all arguments are read;
  // their outcome then does not depend on the order in which the options were given.
  if (parsed.ignored && parsed.include_ignored) {
    return std::unexpected(std::string("--ignored and --include-ignored cannot be used together"));
  }
  if (parsed.ignored) options.selection.ignored = IgnoredTests::Only;
  else if (parsed.include_ignored || parsed.also_run_disabled) options.selection.ignored = IgnoredTests::Include;
  // A seed asks for shuffling by itself, and does so even beside --gtest_shuffle=0.
  if (options.shuffle_seed) options.shuffle = true;
  // GoogleTest's seed counts when the run shuffles anyway and --shuffle-seed is absent:
  // --gtest_shuffle --gtest_random_seed=42 gives seed 42, and without --gtest_shuffle the 42 has
  // no effect. A seed of 0 and none at all both leave shuffle_seed unset.
  if (options.shuffle && !options.shuffle_seed && options.gtest.random_seed.value_or(0) != 0) {
    options.shuffle_seed = options.gtest.random_seed;
  }
  // A ctest entry of gtest_discover_tests names its one test: a run that finds
  // none has lost it, and passing would hide that.
  const bool names_tests = options.selection.gtest_filter && GtestFilter(*options.selection.gtest_filter).names_tests();
  // An explicit --no-tests wins over the default, which can be decided only now that the final
  // filter is known, whether it came from the flag or from GTEST_FILTER.
  options.no_tests = parsed.no_tests.value_or(names_tests ? NoTests::Fail : NoTests::Pass);
  if (options.repeat > 1 && (options.format == Format::Junit || options.format == Format::Tap)) {
    return std::unexpected(std::string("--gtest_repeat cannot repeat a junit or tap report, which holds one run"));
  }
  // True when exactly one of the two is present. This relies on result_fd being negative until
  // --result-fd sets it, and on file_descriptor accepting no negative number.
  if (options.run_one.has_value() != (options.result_fd >= 0)) {
    return std::unexpected(std::string("--run-one and --result-fd go together"));
  }
  // `options` is a reference into `parsed`, not a local object, so without std::move it would be
  // copied.
  return std::move(options);
}

// Gives the names in table order, a short name right after its long one. The views refer to the
// table's string literals, so they outlive the vector.
std::vector<std::string_view> documented_option_names() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : option_table) {
    if (row.group == OptionGroup::Internal) continue;
    names.push_back(row.name);
    if (!row.short_name.empty()) names.push_back(row.short_name);
  }
  return names;
}

std::string help_text(std::string_view program) {
  constexpr std::size_t width = 80;  // columns of the options' lines
  // Our options' help starts in one column, past the longest synopsis;
  // GoogleTest's long flag names have theirs on the lines below, as in
  // GoogleTest's own help.
  std::size_t indent = 0;
  for (const OptionRow& row : option_table) {
    // Three spaces separate the longest synopsis from the help. Here "      --include-ignored" and
    // "      --timeout SECONDS" are the longest with 23 columns, so the help starts after 26; a
    // longer option moves the whole column.
    if (row.group == OptionGroup::Harness) indent = std::max(indent, synopsis(row).size() + 3);
  }
  constexpr std::size_t gtest_indent = 10;
  // Prints one group's rows in table order. It is called for Harness and Gtest, so the Internal
  // rows do not appear in the help.
  const auto append_group = [&](std::string& text, OptionGroup group) {
    for (const OptionRow& row : option_table) {
      if (row.group != group) continue;
      const std::string left = synopsis(row);
      text += left;
      if (group == OptionGroup::Gtest) {
        text += '\n';
        // Puts the line at the column from which append_wrapped starts counting.
        text.append(gtest_indent, ' ');
        append_wrapped(text, row.help, gtest_indent, width);
      } else {
        // The difference is at least 3 and cannot wrap below 0, because `indent` was taken from
        // the longest synopsis of this same group. Another group printed through this branch would
        // have to be counted in as well.
        text.append(indent - left.size(), ' ');
        append_wrapped(text, row.help, indent, width);
      }
    }
  };

  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTER...]\n\n"
          "Runs the tests whose name contains any FILTER (all tests when none is given).\n\n"
          "Options:\n";
  append_group(text, OptionGroup::Harness);
  // The raw string starts with a line break, which leaves an empty line after the options. Its
  // lines are printed as they stand, without append_wrapped, so they have to be kept within the
  // width by hand.
  text += R"(
Options take their value as '--name value' or '--name=value'. Given more than
once, FILTER and --skip add up; any other option's last value counts, and a flag
given twice is the same as given once. After '--' every argument is a FILTER.
JUnit timestamps are UTC.

A FILTER tag:NAME selects the tests tagged NAME besides those the other filters
select; --tag NAME, which adds up as well, keeps only the tests tagged NAME of
those selected. After '--', an argument tag:NAME is part of a name.

GoogleTest compatibility:
)";
  append_group(text, OptionGroup::Gtest);
  text += R"(
Any of these flags switches the console report to GoogleTest's, whose one test
suite is this executable. They take a value only after '='; those marked [=0|1]
are on alone or with =1, off with =0. GTEST_FILTER, GTEST_OUTPUT, GTEST_COLOR
and GTEST_BRIEF give the default of the flag of that name, without switching
the report; GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX (from 0) run one shard, as
--partition INDEX+1/TOTAL; GTEST_SHARD_STATUS_FILE is created to tell that
sharding is supported. Options win over variables.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line, or the environment's shard, was not understood
  4  no test was selected, with --no-tests fail
)";
  text += environment_help();
  return text;
}

}  // namespace harness

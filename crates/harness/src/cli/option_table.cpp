// The options, a row each: their names, the values they take, their help and
// what they set. The rows are checked as they compile.
#include "cli/option_table.hpp"

#include <algorithm>
#include <expected>
#include <utility>

#include "cli/option_values.hpp"

namespace harness {
namespace {

// Stores a parsed value, or passes on why it was refused.
template <class Target, class Value>
Refusal store(Target& target, std::expected<Value, std::string> value) {
  // A refusal leaves target as it was, so a bad value never half-changes Parsed. The error text
  // says what was expected: read_option_defaults hands it to invalid_value beside the variable's
  // name and the text it held. The string is moved out, which is fine because value is this
  // function's own parameter.
  if (!value) return std::move(value.error());
  // Assignment replaces whatever was there, which makes the last value of an option count: after
  // --retries 2 --retries 5 the target holds 5. Options whose values add up, such as --skip and
  // --tag, therefore cannot go through store. Target and Value are separate template parameters,
  // so the target need only be assignable from the parsed type.
  target = std::move(*value);
  return std::nullopt;
}

// The words --format takes. The row's help spells them out by hand, so a word added or renamed
// here has to be changed there too; nothing checks that the two agree. --quiet does not look
// anything up here, it sets Format::Terse directly.
constexpr Choice<Format> formats[] = {{"pretty", Format::Pretty},
                                      {"terse", Format::Terse},
                                      {"json", Format::Json},
                                      {"junit", Format::Junit},
                                      {"tap", Format::Tap}};
// Used by --color alone. --gtest_color has its own words (yes, no, auto) and goes through
// gtest_color, but both options write options.color, so when both are given the later one counts.
constexpr Choice<ColorMode> color_modes[] = {{"auto", ColorMode::Auto},
                                             {"always", ColorMode::Always},
                                             {"never", ColorMode::Never}};
// The result goes to Parsed's own no_tests, not into its options as the other choices do. By the
// help, what holds without this option depends on whether the GoogleTest filter has wildcards.
constexpr Choice<NoTests> no_tests_choices[] = {{"pass", NoTests::Pass},
                                                {"warn", NoTests::Warn},
                                                {"fail", NoTests::Fail}};
constexpr Choice<ProgressMode> progress_modes[] = {{"auto", ProgressMode::Auto},
                                                   {"always", ProgressMode::Always},
                                                   {"never", ProgressMode::Never}};
// Unlike the color and progress modes, this list has no word for the default, which by the help is
// both on a terminal and final elsewhere. Giving the option picks one of the three whatever the
// output is.
constexpr Choice<FailureOutput> failure_outputs[] = {{"immediate", FailureOutput::Immediate},
                                                     {"final", FailureOutput::Final},
                                                     {"both", FailureOutput::Both}};
// The two result lists differ in their harmless word: a flaky test may pass, a leaky one may warn.
// They share only fail, so each needs its own table and enum.
constexpr Choice<FlakyResult> flaky_results[] = {{"pass", FlakyResult::Pass}, {"fail", FlakyResult::Fail}};
constexpr Choice<LeakyResult> leaky_results[] = {{"warn", LeakyResult::Warn}, {"fail", LeakyResult::Fail}};

// In the order --help lists them.
constexpr OptionRow rows[] = {
    {.name = "--exact",
     .help = "a FILTER must equal the test's name",
     .set_flag = [](Parsed& p) { p.options.selection.exact = true; }},
    {.name = "--skip",
     .value = "PATTERN",
     .help = "leave out tests whose name contains PATTERN (repeatable)",
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // Appends instead of assigning, since --skip is repeatable: --skip net --skip slow leaves
       // both patterns in skips. This setter refuses nothing.
       p.options.selection.skips.emplace_back(v);
       return std::nullopt;
     }},
    {.name = "--tag",
     .value = "NAME",
     .help = "of the tests the filters select, run only those tagged NAME (repeatable: any of them)",
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // tag_name checks the name before the list is touched, so a refused tag adds nothing. The
       // work is written out here because store would assign, and with it --tag a --tag b would
       // lose a.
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
     .help = "list the selected tests, one 'NAME: test' per line, and exit; with --format json, libtest's JSON "
             "listing, each test with its file, line and columns",
     .set_flag = [](Parsed& p) { p.options.list = true; }},
    {.name = "--show-tags",
     .help = "with --list, end the line of each test that has tags with them: 'NAME: test [slow, db]'",
     .set_flag = [](Parsed& p) { p.options.show_tags = true; }},
    {.name = "--ignored", .help = "run only the ignored tests", .set_flag = [](Parsed& p) { p.ignored = true; }},
    {.name = "--include-ignored",
     .help = "run the ignored tests too",
     .set_flag = [](Parsed& p) { p.include_ignored = true; }},
    {.name = "--test-threads",
     .value = "N",
     .help = "run N tests side by side (default: the CPUs this process may use)",
     .set_value =
         [](Parsed& p, std::string_view v) {
           // The 1 is the least number accepted, as a run needs at least one thread. --retries and
           // --gtest_repeat pass 0 instead, because zero means something there: no further tries,
           // or no run at all.
           return store(p.options.run.test_threads, whole_number<std::uint32_t>(v, 1));
         }},
    {.name = "--isolate",
     .help = "run each test in a process of its own (up to --test-threads at once), so that a crash, abort "
             "or exit() fails only that test; its standard output and error are captured and shown for "
             "failed tests",
     .set_flag = [](Parsed& p) { p.options.run.isolate = true; }},
    {.name = "--show-output",
     .help = "show the captured output of passed tests too",
     .set_flag = [](Parsed& p) { p.options.show_output = true; }},
    {.name = "--timeout",
     .value = "SECONDS",
     .help = "time limit per test, such as 10 or 0.5: with --isolate a test running longer is killed and "
             "fails as timed out; without it, a test running longer is reported once as slow and goes on, "
             "but the process of a death check it waits for is killed and the test fails as timed out",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.run.timeout_seconds, seconds(v)); }},
    {.name = "--slow",
     .value = "SECONDS",
     .help = "name a test on a line of its own, 'SLOW [> 60 s] NAME', once it has run for SECONDS (default "
             "60) and again at each further multiple, while it runs",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.run.slow_seconds, seconds(v)); }},
    {.name = "--fail-fast",
     .help = "start no more tests after the first failure; the tests left are reported as not run",
     .set_flag = [](Parsed& p) { p.options.run.fail_fast = true; }},
    {.name = "--retries",
     .value = "N",
     .help = "run a test that fails again, up to N more times (default 0); one that then passes is reported "
             "as flaky, with the failures of its earlier tries",
     .set_value = [](Parsed& p,
                     std::string_view v) { return store(p.options.run.retries, whole_number<std::uint32_t>(v, 0)); }},
    {.name = "--flaky-result",
     .value = "WHAT",
     .help = "what a flaky test makes of the run: pass (default) or fail (the exit status of a run whose tests "
             "failed)",
     .set_value = [](Parsed& p,
                     std::string_view v) { return store(p.options.run.flaky_result, one_of(v, flaky_results)); }},
    {.name = "--leaky-result",
     .value = "WHAT",
     .help = "with --isolate, what a test that leaves processes running makes of its result (they are ended "
             "with it either way): warn (default: a warning on standard error) or fail",
     .set_value = [](Parsed& p,
                     std::string_view v) { return store(p.options.run.leaky_result, one_of(v, leaky_results)); }},
    {.name = "--report-time",
     .help = "show each test's duration in the pretty report",
     .set_flag = [](Parsed& p) { p.options.report_time = true; }},
    {.name = "--progress",
     .value = "WHEN",
     .help = "a live status line at the bottom of the terminal under the pretty or terse report: auto "
             "(default: when standard output is a terminal, unless --color is never, CI or NO_COLOR is set or TERM "
             "is dumb), "
             "always or never",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.progress, one_of(v, progress_modes)); }},
    {.name = "--failure-output",
     .value = "WHEN",
     .help = "where the pretty report prints a failed test's block: immediate (as the test fails), final (in "
             "the list of failures at the end) or both (default on a terminal; final elsewhere)",
     .set_value = [](Parsed& p,
                     std::string_view v) { return store(p.options.failure_output, one_of(v, failure_outputs)); }},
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
     .set_flag = [](Parsed& p) { p.options.run.shuffle = true; }},
    {.name = "--shuffle-seed",
     .value = "N",
     .help = "shuffle with seed N, to repeat a shuffled run",
     .set_value =
         [](Parsed& p, std::string_view v) {
           // Sets only the seed and leaves run.shuffle, which --shuffle and --gtest_shuffle set,
           // as it is. The full 64-bit range is taken unchanged, whereas --gtest_random_seed folds
           // its number into 1 to 99999 and keeps it in a field of its own, gtest.random_seed.
           return store(p.options.run.shuffle_seed, whole_number<std::uint64_t>(v, 0));
         }},
    {.name = "--no-time",
     .help = "report every duration as zero, the JUnit timestamp as 1970-01-01T00:00:00 and the hostname as "
             "'localhost', so that reports of the same run compare equal",
     .set_flag = [](Parsed& p) { p.options.run.no_time = true; }},
    {.name = "--no-tests",
     .value = "WHAT",
     .help = "what a run that selects no test does: pass (default), warn (on standard error) or fail (exit "
             "status 4); the default is fail when --gtest_filter or GTEST_FILTER names tests without wildcards",
     .set_value = [](Parsed& p, std::string_view v) { return store(p.no_tests, one_of(v, no_tests_choices)); }},
    {.name = "--nocapture",
     .help = "do not capture what tests write to standard output and error: it goes there as it is written, "
             "mixed into the report (with --isolate it is captured all the same)",
     .set_flag = [](Parsed& p) { p.options.run.capture = false; }},
    {.name = "--help",
     .short_name = "-h",
     .help = "print this help and exit",
     .set_flag = [](Parsed& p) { p.options.help = true; }},
    {.name = "--gtest_list_tests",
     .help = "list the tests that --gtest_filter matches, in any shard, and exit: a line 'SUITE.', the suite "
             "being this executable's name, then a line per test, its name indented by two spaces (an ignored "
             "test's DISABLED_NAME); with --gtest_output, also GoogleTest's listing file, each test with its file "
             "and line",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.list_tests = v; }},
    {.name = "--gtest_filter",
     .value = "FILTER",
     .help = "POSITIVE[-NEGATIVE]: run the tests whose 'SUITE.NAME' matches a ':'-separated glob of POSITIVE "
             "('*' any text, '?' one character) and none of NEGATIVE",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // A later filter replaces an earlier one whole, unlike --skip, because one GoogleTest
       // filter already holds a list of globs. The text is stored as given, without a check of its
       // syntax, so this setter never refuses.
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
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // One value fills two fields here, so store, which has a single target, does not fit. Both
       // are set only after the whole of FORMAT[:PATH] has been accepted.
       std::expected<GtestOutput, std::string> output = gtest_output(v);
       if (!output) return std::move(output.error());
       // Format and path are always replaced together. After --gtest_output=xml:a.xml
       // --gtest_output=json the path is the one gtest_output returned for json, and a.xml is not
       // carried over to the second format.
       p.options.gtest.output = output->format;
       p.options.gtest.output_path = std::move(output->path);
       return std::nullopt;
     }},
    {.name = "--gtest_color",
     .value = "WHEN",
     .help = "yes, no or auto, as --color always, never or auto",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.color, gtest_color(v)); }},
    {.name = "--gtest_brief",
     .help = "show only the failed tests and the summary",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.brief = v; }},
    {.name = "--gtest_shuffle",
     .help = "run the tests in random order",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.run.shuffle = v; }},
    {.name = "--gtest_random_seed",
     .value = "N",
     .help = "with --gtest_shuffle, shuffle with seed N (1 to 99999; 0 takes one from the clock); any other "
             "32-bit N is brought into that range as GoogleTest does, (N - 1) mod 99999 + 1 on its unsigned value",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.options.gtest.random_seed, gtest_seed(v)); }},
    {.name = "--gtest_repeat",
     .value = "N",
     .help = "run the selected tests N times, one run after the other, a shuffled run with the seed after the "
             "last run's; the exit status tells whether any run failed; 0 runs nothing and passes (-1, forever, "
             "is refused)",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p,
                     std::string_view v) { return store(p.options.run.repeat, whole_number<std::uint32_t>(v, 0)); }},
    {.name = "--gtest_fail_fast",
     .help = "as --fail-fast",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.run.fail_fast = v; }},
    {.name = "--gtest_break_on_failure",
     .help = "raise SIGTRAP at a test's first failure, where a debugger stops; without one the process ends by it",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.break_on_failure = v; }},
    {.name = "--gtest_catch_exceptions",
     .help = "=0: an exception that escapes a test is not caught, so that it ends the process where it was thrown, "
             "for a debugger (default 1: the test fails)",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.catch_exceptions = v; }},
    {.name = "--gtest_print_time",
     .help = "=0: no durations on GoogleTest's console (default 1)",
     .group = OptionGroup::Gtest,
     .set_bool = [](Parsed& p, bool v) { p.options.gtest.print_time = v; }},
    {.name = "--gtest_throw_on_failure",
     .help = "accepted with a note: a failed assertion throws here anyway, ending its test",
     .group = OptionGroup::Gtest,
     .set_bool =
         [](Parsed& p, bool v) {
           // Only turning the flag on earns the note; with =0 nothing is recorded. No option
           // changes in either case, since a failed assertion ends its test by throwing whatever
           // this flag says.
           if (v) p.notes.emplace_back("--gtest_throw_on_failure has no effect: a failed assertion ends its test");
         }},
    {.name = "--gtest_death_test_style",
     .value = "STYLE",
     .help = "accepted with a note: a death check always runs its statement in a child process of its own",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view) -> Refusal {
       // The value is left unnamed and unread, so every style is accepted and gets the same note.
       // Notes are appended, which keeps those of other flags given on the same command line.
       p.notes.emplace_back("--gtest_death_test_style has no effect: a death check runs in a child process of its own");
       return std::nullopt;
     }},
    {.name = "--gtest_stack_trace_depth",
     .value = "N",
     .help = "accepted with a note: failures show no stack trace",
     .group = OptionGroup::Gtest,
     .set_value = [](Parsed& p, std::string_view) -> Refusal {
       // As with the death test style, the depth is neither read nor checked, and the note is the
       // only effect.
       p.notes.emplace_back("--gtest_stack_trace_depth has no effect: failures show no stack trace");
       return std::nullopt;
     }},
    {.name = "--run-one",
     .value = "NAME",
     .help = "in a child process of --isolate: run this one test",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) -> Refusal {
       // The child fields are set by this row and the two below it, which together tell a process
       // started by --isolate what to run, where to write the result and whose child it is. They
       // belong to the Internal group, which help_text does not print and documented_option_names
       // leaves out.
       p.child.test = std::string(v);
       return std::nullopt;
     }},
    {.name = "--result-fd",
     .value = "FD",
     .help = "in a child process of --isolate: write the test's result to this descriptor",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.child.result_fd, file_descriptor(v)); }},
    {.name = "--parent-pid",
     .value = "PID",
     .help = "in a child process of --isolate: the harness that started it, with which it dies",
     .group = OptionGroup::Internal,
     .set_value = [](Parsed& p, std::string_view v) { return store(p.child.parent_pid, whole_number(v, 1)); }},
};

// Each row is a flag or takes a value, GoogleTest's bool flags are theirs
// alone, the groups stand together in --help's order, and no name is given twice.
consteval bool well_formed(std::span<const OptionRow> table) {
  // Runs in the compiler only, so comparing each row with all the rows before it costs nothing at
  // run time.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionRow& row = table[i];
    const bool gtest = row.group == OptionGroup::Gtest;
    // Each comparison counts as 0 or 1, and the sum must be exactly 1. A row with no setter could
    // do nothing, and one with two would leave open which of them to call.
    const int setters = (row.set_flag != nullptr) + (row.set_bool != nullptr) + (row.set_value != nullptr);
    // The middle test demands a value name exactly when there is a set_value. For --exact both
    // sides are true and it passes; a row with set_value but no .value gives false against true
    // and is refused, as synopsis would print it like a flag.
    if (setters != 1 || (row.set_value == nullptr) != row.value.empty() || row.help.empty()) return false;
    // The prefix and the group must agree both ways, because synopsis writes '=' or a space before
    // the value by the group alone. A set_bool is kept to this group since its text is read by
    // gtest_bool.
    if (gtest != row.name.starts_with("--gtest_") || (row.set_bool != nullptr && !gtest)) return false;
    // Relies on the order in which OptionGroup declares its enumerators: Harness, Gtest, Internal,
    // as the rows stand. Comparing neighbours is enough to order the whole table, and i > 0 keeps
    // the first row from looking at one before it. An option of our own added below the --gtest_
    // rows stops the build.
    if (i > 0 && row.group < table[i - 1].group) return false;
    // The length test rules out a bare '--', which on the command line marks the start of the
    // filters. A name with '=' is ruled out because '--name=value' is divided there.
    if (!row.name.starts_with("--") || row.name.size() < 3 || row.name.contains('=')) return false;
    // A short name is a dash and one character: -q passes, while q and -qq do not. An empty one
    // means that the row has none.
    if (!row.short_name.empty() && (row.short_name.size() != 2 || row.short_name[0] != '-')) return false;
    for (std::size_t j = 0; j < i; ++j) {
      // find_option returns the first match, so a second row of the same name could never be
      // reached. Short names are compared only when this row has one, since otherwise any two rows
      // without one would count as duplicates. A long name cannot equal a short one: it has at
      // least three characters, a short one two.
      if (table[j].name == row.name || (!row.short_name.empty() && table[j].short_name == row.short_name)) {
        return false;
      }
    }
  }
  return true;
}
// A malformed row fails the build, so the functions below use the table without checking it again:
// set_option, for one, tests a single setter and infers the other.
static_assert(well_formed(rows));

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it, its
// rows and pointers to them.
std::span<const OptionRow> option_table() noexcept { return rows; }

// The whole name must match, dashes included: -q finds --quiet, but --time does not find
// --timeout. The caller cuts off any '=value' first, as '--timeout=5' equals no name. The pointer
// leads into the table, is not to be freed, and is null when no row matches.
const OptionRow* find_option(std::string_view name) {
  const auto row = std::ranges::find_if(rows, [name](const OptionRow& option) {
    // Without the test for an empty short name, an empty argument would match the first row that
    // has none, which is --exact.
    return option.name == name || (!option.short_name.empty() && option.short_name == name);
  });
  return row == std::ranges::end(rows) ? nullptr : &*row;
}

// For rows that take a value or are GoogleTest bool flags. A row with set_flag has neither setter,
// so the caller must call set_flag itself and not come here. When a value is refused, the result
// says what was expected and parsed is unchanged, as each set_value checks before it stores.
Refusal set_option(const OptionRow& option, Parsed& parsed, std::string_view value) {
  if (option.set_bool == nullptr) return option.set_value(parsed, value);
  // A bool flag is never refused, because gtest_bool makes a bool of whatever text it gets. A bare
  // --gtest_brief has no text of its own, so the caller chooses what to pass, and it has to read
  // as on. read_option_defaults makes the same choice between the two setters for variables, so a
  // new kind of setter must be added in both places.
  option.set_bool(parsed, gtest_bool(value));
  return std::nullopt;
}

}  // namespace harness

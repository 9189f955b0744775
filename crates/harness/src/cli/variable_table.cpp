// The variables, a row each: their names, the options that win over them,
// their help and what they set. The rows are checked as they compile.
#include "cli/variable_table.hpp"

#include "cli/option_values.hpp"

namespace harness {
namespace {

using Shard = std::pair<std::uint32_t, std::uint32_t>;  // K of N, as --partition has it

// The readers below are lambdas: under the sanitizers GCC cannot compare a
// function's address with null while compiling, as well_formed() does, but
// it can a lambda's.

// Stores the value as the path of the runner's file `file`.
template <std::string RunnerRequest::*file>
constexpr auto runner_file = [](Parsed& p, std::string_view value) -> Refusal {
  p.runner.*file = value;
  return std::nullopt;
};

// Bazel exports GoogleTest's pair too, with the same values, and that pair is
// read first: the shard they both name is Bazel's as well.
constexpr auto bazel_shard = [](Parsed& p, Shard shard) {
  if (p.options.selection.partition && *p.options.selection.partition != shard) {
    p.runner.warnings.emplace_back(
        "TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX name another "
        "shard");
    return;
  }
  p.options.selection.partition = shard;
  p.runner_shard = true;
};

// A FILTER, as an argument that is no option gives it.
constexpr auto add_filter = [](Parsed& p, std::string_view filter) -> Refusal {
  p.options.selection.filters.emplace_back(filter);
  return std::nullopt;
};

// In the order they are read: GoogleTest's pair before Bazel's, which may
// repeat it, Bazel's status file after the shard it depends on, and NO_COLOR
// after GTEST_COLOR, whose auto it turns off.
constexpr VariableRow rows[] = {
    {.name = "GTEST_FILTER", .option = "--gtest_filter", .help = "as --gtest_filter"},
    // A driver that asks for GoogleTest's report file reads GoogleTest's
    // console as well, as a --gtest_* flag does: lit takes a failed test's
    // output from between its "[ RUN      ]" and "[  FAILED  ]" lines.
    {.name = "GTEST_OUTPUT",
     .overridden_by = "--gtest_output",
     .help = "as --gtest_output, and switches the console report to GoogleTest's, as a tool that asks for "
             "GoogleTest's report file reads its console as well (lit does)",
     .read =
         [](Parsed& p, std::string_view v) {
           p.options.gtest.dialect = true;
           return set_option(*find_option("--gtest_output"), p, v);
         }},
    {.name = "GTEST_COLOR",
     .option = "--gtest_color",
     .overridden_by = "--color",
     .help = "as --gtest_color or --color"},
    {.name = "GTEST_BRIEF", .option = "--gtest_brief", .help = "as --gtest_brief"},
    {.name = "GTEST_ALSO_RUN_DISABLED_TESTS",
     .option = "--gtest_also_run_disabled_tests",
     .overridden_by = "--ignored --include-ignored",
     .help = "as --gtest_also_run_disabled_tests, unless --ignored or --include-ignored is given"},
    {.name = "GTEST_REPEAT", .option = "--gtest_repeat", .help = "as --gtest_repeat"},
    {.name = "GTEST_SHUFFLE",
     .option = "--gtest_shuffle",
     .overridden_by = "--shuffle",
     .help = "as --gtest_shuffle, unless --shuffle is given"},
    {.name = "GTEST_RANDOM_SEED",
     .option = "--gtest_random_seed",
     .overridden_by = "--shuffle-seed",
     .help = "as --gtest_random_seed, unless --shuffle-seed is given"},
    {.name = "GTEST_FAIL_FAST",
     .option = "--gtest_fail_fast",
     .overridden_by = "--fail-fast",
     .help = "as --gtest_fail_fast, unless --fail-fast is given"},
    {.name = "GTEST_BREAK_ON_FAILURE", .option = "--gtest_break_on_failure", .help = "as --gtest_break_on_failure"},
    {.name = "GTEST_CATCH_EXCEPTIONS", .option = "--gtest_catch_exceptions", .help = "as --gtest_catch_exceptions"},
    {.name = "GTEST_PRINT_TIME", .option = "--gtest_print_time", .help = "as --gtest_print_time"},
    {.name = "GTEST_TOTAL_SHARDS",
     .partner = "GTEST_SHARD_INDEX",
     .overridden_by = "--partition",
     .help = "run shard INDEX (from 0) of TOTAL, as --partition INDEX+1/TOTAL; one shard is the whole run",
     // One shard is the whole run, which GoogleTest does not call sharded.
     .read_shard =
         [](Parsed& p, Shard shard) {
           if (shard.second > 1) p.options.selection.partition = shard;
         }},
    // Made whether or not the run shards, as GoogleTest makes it: the file
    // says the executable could.
    {.name = "GTEST_SHARD_STATUS_FILE",
     .help = "created to tell that sharding is supported",
     .read = runner_file<&RunnerRequest::gtest_shard_status_file>},
    {.name = "TEST_TOTAL_SHARDS",
     .partner = "TEST_SHARD_INDEX",
     .overridden_by = "--partition",
     .help = "Bazel's shard, as --partition INDEX+1/TOTAL too, unless GoogleTest's pair names another",
     .read_shard = bazel_shard},
    {.name = "TEST_SHARD_STATUS_FILE",
     .help = "touched when Bazel's shard is honoured",
     .read = [](Parsed& p, std::string_view v) -> Refusal {
       if (p.runner_shard) p.runner.shard_status_file = v;
       return std::nullopt;
     }},
    {.name = "TESTBRIDGE_TEST_ONLY",
     .overridden_by = "FILTER",
     .help = "as a FILTER: Bazel's --test_filter",
     .read = add_filter},
    {.name = "XML_OUTPUT_FILE",
     .overridden_by = "--logfile",
     .help = "as --logfile PATH for a JUnit report; the console's stays as it is",
     .read = runner_file<&RunnerRequest::junit_file>},
    {.name = "TEST_PREMATURE_EXIT_FILE",
     .help = "created at the start, removed when the run ends in order, so that a runner can tell a run that died",
     .read = runner_file<&RunnerRequest::premature_exit_file>},
    {.name = "TEST_WARNINGS_OUTPUT_FILE",
     .help = "warnings and errors about these variables are added there too",
     .read = runner_file<&RunnerRequest::warnings_file>},
    // A hint from the TAP harness, not a request of the user's: a value
    // that is no number leaves TAP 14.
    {.name = "TAP_VERSION",
     .help = "13 makes --format tap write TAP 13, as prove asks",
     .read = [](Parsed& p, std::string_view v) -> Refusal {
       if (const auto version = parse_number<std::uint32_t>(v)) p.options.tap_version = *version;
       return std::nullopt;
     }},
    {.name = "NO_COLOR",
     .help = "no colour under --color auto",
     .read = [](Parsed& p, std::string_view) -> Refusal {
       if (p.options.color == ColorMode::Auto) p.options.color = ColorMode::Never;
       return std::nullopt;
     }},
    // Hints about where the report is read, as NO_COLOR is.
    {.name = "CI",
     .help = "no status line under --progress auto",
     .read = [](Parsed& p, std::string_view) -> Refusal {
       if (p.options.progress == ProgressMode::Auto) p.options.progress = ProgressMode::Never;
       return std::nullopt;
     }},
    {.name = "TERM",
     .help = "dumb: no status line under --progress auto",
     .read = [](Parsed& p, std::string_view v) -> Refusal {
       if (v == "dumb" && p.options.progress == ProgressMode::Auto) p.options.progress = ProgressMode::Never;
       return std::nullopt;
     }},
};

// Each row is read one way, a pair's by read_shard, has help, and no name is
// given twice.
consteval bool well_formed(std::span<const VariableRow> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const VariableRow& row = table[i];
    const int readers = !row.option.empty() + (row.read != nullptr) + (row.read_shard != nullptr);
    if (readers != 1 || row.partner.empty() != (row.read_shard == nullptr)) return false;
    if (row.name.empty() || row.help.empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      for (const std::string_view name : {table[j].name, table[j].partner}) {
        if (name == row.name || (!row.partner.empty() && name == row.partner)) return false;
      }
    }
  }
  return true;
}
static_assert(well_formed(rows));

}  // namespace

std::span<const VariableRow> variable_table() noexcept { return rows; }

}  // namespace harness

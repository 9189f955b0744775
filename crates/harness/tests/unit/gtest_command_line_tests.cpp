// GoogleTest's command line and environment variables, parsed in process:
// what each flag and variable sets, that flags win over variables, that only
// a flag switches the console dialect, and the command line's refusals (the
// variables' are in command_line_environment_tests.cpp).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "fixture_run.hpp"

namespace harness_tests {
namespace {

using harness::ColorMode;
using harness::GtestOutputFormat;
using harness::IgnoredTests;
using harness::NoTests;
using harness::Options;

using Variables = std::map<std::string, std::string, std::less<>>;

std::expected<Options, std::string> parse(const std::vector<std::string>& args, const Variables& variables = {}) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  const auto command_line =
      harness::parse_command_line(views, [&variables](std::string_view name) -> std::optional<std::string_view> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
      });
  if (!command_line) return std::unexpected(command_line.error());
  return command_line->options;
}

struct GtestCase {
  std::vector<std::string> args;
  Variables variables;
  Options options;
};

void PrintTo(const GtestCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.args) << " with " << testing::PrintToString(c.variables);
}

class GtestParses : public testing::TestWithParam<GtestCase> {};

TEST_P(GtestParses, ToTheseOptions) {
  const auto options = parse(GetParam().args, GetParam().variables);
  ASSERT_TRUE(options.has_value()) << options.error();
  EXPECT_TRUE(*options == GetParam().options);
}

// Options as any --gtest_* flag leaves them: in GoogleTest's dialect.
Options dialect(Options options) {
  options.gtest.dialect = true;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, GtestParses,
    testing::Values(
        GtestCase{{"--gtest_list_tests"}, {}, dialect({.gtest = {.list_tests = true}})},
        // Bool flags: alone or with a value that does not start with 0, f or F.
        GtestCase{{"--gtest_list_tests=0"}, {}, dialect({})},
        GtestCase{{"--gtest_brief=1"}, {}, dialect({.gtest = {.brief = true}})},
        GtestCase{{"--gtest_brief", "--gtest_brief=false"}, {}, dialect({})},
        GtestCase{{"--gtest_brief=F"}, {}, dialect({})},
        GtestCase{{"--gtest_brief=yes"}, {}, dialect({.gtest = {.brief = true}})},
        GtestCase{{"--gtest_fail_fast", "--gtest_shuffle"}, {}, dialect({.run = {.shuffle = true, .fail_fast = true}})},
        // Ignored tests are GoogleTest's disabled ones; --ignored still asks for them alone.
        GtestCase{{"--gtest_also_run_disabled_tests"}, {}, dialect({.selection = {.ignored = IgnoredTests::Include}})},
        GtestCase{{"--gtest_also_run_disabled_tests", "--ignored"},
                  {},
                  dialect({.selection = {.ignored = IgnoredTests::Only}})},
        // A filter that names tests defaults to failing when it selects none; one with wildcards does not.
        GtestCase{{"--gtest_filter=s.a:s.b"},
                  {},
                  dialect({.selection = {.gtest_filter = "s.a:s.b"}, .run = {.no_tests = NoTests::Fail}})},
        GtestCase{{"--gtest_filter=s.*"}, {}, dialect({.selection = {.gtest_filter = "s.*"}})},
        GtestCase{{"--gtest_filter=-s.a"}, {}, dialect({.selection = {.gtest_filter = "-s.a"}})},
        GtestCase{{"--gtest_filter=s.a", "--no-tests", "warn"},
                  {},
                  dialect({.selection = {.gtest_filter = "s.a"}, .run = {.no_tests = NoTests::Warn}})},
        // The value is everything after the first '=', ':' and '=' included.
        GtestCase{{"--gtest_filter=a=b:c*"}, {}, dialect({.selection = {.gtest_filter = "a=b:c*"}})},
        GtestCase{{"--gtest_output=xml"}, {}, dialect({.gtest = {.output = GtestOutputFormat::Xml}})},
        GtestCase{{"--gtest_output=json:out/"},
                  {},
                  dialect({.gtest = {.output = GtestOutputFormat::Json, .output_path = "out/"}})},
        GtestCase{{"--gtest_output=xml:C:/r.xml"},
                  {},
                  dialect({.gtest = {.output = GtestOutputFormat::Xml, .output_path = "C:/r.xml"}})},
        GtestCase{{"--gtest_color=no"}, {}, dialect({.color = ColorMode::Never})},
        GtestCase{{"--gtest_color=YES"}, {}, dialect({.color = ColorMode::Always})},
        GtestCase{{"--gtest_color=auto", "--color", "never"}, {}, dialect({.color = ColorMode::Never})},
        // The seed shuffles only with --gtest_shuffle, and 0 leaves the seed to the clock.
        GtestCase{{"--gtest_random_seed=42"}, {}, dialect({.gtest = {.random_seed = 42u}})},
        GtestCase{{"--gtest_random_seed=42", "--gtest_shuffle"},
                  {},
                  dialect({.run = {.shuffle = true, .shuffle_seed = 42u}, .gtest = {.random_seed = 42u}})},
        GtestCase{{"--gtest_shuffle", "--gtest_random_seed=0"},
                  {},
                  dialect({.run = {.shuffle = true}, .gtest = {.random_seed = 0u}})},
        GtestCase{{"--gtest_repeat=3"}, {}, dialect({.run = {.repeat = 3}})},
        // GoogleTest runs nothing, and passes, for --gtest_repeat=0.
        GtestCase{{"--gtest_repeat=0"}, {}, dialect({.run = {.repeat = 0}})},
        // Any other 32-bit seed is wrapped into 1 to 99999 as GoogleTest wraps it: (N - 1) mod 99999 + 1.
        GtestCase{{"--gtest_random_seed=99999"}, {}, dialect({.gtest = {.random_seed = 99999u}})},
        GtestCase{{"--gtest_random_seed=100000"}, {}, dialect({.gtest = {.random_seed = 1u}})},
        GtestCase{{"--gtest_random_seed=2147483647"}, {}, dialect({.gtest = {.random_seed = 5122u}})},
        GtestCase{{"--gtest_random_seed=-1", "--gtest_shuffle"},
                  {},
                  dialect({.run = {.shuffle = true, .shuffle_seed = 10245u}, .gtest = {.random_seed = 10245u}})},
        // What a debugger asks for, and the console's times.
        GtestCase{{"--gtest_break_on_failure"}, {}, dialect({.gtest = {.break_on_failure = true}})},
        GtestCase{{"--gtest_catch_exceptions=0"}, {}, dialect({.gtest = {.catch_exceptions = false}})},
        GtestCase{{"--gtest_catch_exceptions=1"}, {}, dialect({})},
        GtestCase{{"--gtest_print_time=0"}, {}, dialect({.gtest = {.print_time = false}})},
        // Flags that mean nothing here are accepted (with a note on standard error).
        GtestCase{{"--gtest_throw_on_failure", "--gtest_death_test_style=threadsafe", "--gtest_stack_trace_depth=10"},
                  {},
                  dialect({})},
        // libtest's and nextest's words, ours.
        GtestCase{{"--nocapture", "--exact", "a"},
                  {},
                  {.selection = {.filters = {"a"}, .exact = true}, .run = {.capture = false}}},
        GtestCase{{"--no-tests=fail"}, {}, {.run = {.no_tests = NoTests::Fail}}},
        GtestCase{{"--format", "tap"}, {}, {.format = harness::Format::Tap}}),
    [](const testing::TestParamInfo<GtestCase>& param) { return case_name(param.index, param.param.args); });

INSTANTIATE_TEST_SUITE_P(
    Environment, GtestParses,
    testing::Values(
        // Variables set what their flag sets, without switching the dialect;
        // GTEST_OUTPUT switches it too, for the tool that reads the file reads the console.
        GtestCase{
            {}, {{"GTEST_FILTER", "s.a"}}, {.selection = {.gtest_filter = "s.a"}, .run = {.no_tests = NoTests::Fail}}},
        GtestCase{{},
                  {{"GTEST_OUTPUT", "json:r.json"}},
                  dialect({.gtest = {.output = GtestOutputFormat::Json, .output_path = "r.json"}})},
        GtestCase{{}, {{"GTEST_COLOR", "no"}}, {.color = ColorMode::Never}},
        GtestCase{{}, {{"GTEST_BRIEF", "1"}}, {.gtest = {.brief = true}}}, GtestCase{{}, {{"GTEST_BRIEF", "0"}}, {}},
        // Flags win, whatever their order relative to the variable.
        GtestCase{{"--gtest_filter=s.*"}, {{"GTEST_FILTER", "s.a"}}, dialect({.selection = {.gtest_filter = "s.*"}})},
        GtestCase{{"--color", "always"}, {{"GTEST_COLOR", "no"}}, {.color = ColorMode::Always}},
        GtestCase{{"--gtest_brief=0"}, {{"GTEST_BRIEF", "1"}}, dialect({})},
        // An empty variable counts as unset, and variables GoogleTest does not read here are ignored.
        GtestCase{{}, {{"GTEST_FILTER", ""}, {"GTEST_OUTPUT", ""}, {"GTEST_SHUFFLE", ""}, {"GTEST_FLAGFILE", "f"}}, {}},
        // The variables GoogleTest reads for its flags, each as its flag.
        GtestCase{{}, {{"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}, {.selection = {.ignored = IgnoredTests::Include}}},
        GtestCase{{}, {{"GTEST_REPEAT", "2"}}, {.run = {.repeat = 2}}},
        GtestCase{{},
                  {{"GTEST_SHUFFLE", "1"}, {"GTEST_RANDOM_SEED", "7"}},
                  {.run = {.shuffle = true, .shuffle_seed = 7u}, .gtest = {.random_seed = 7u}}},
        GtestCase{{}, {{"GTEST_RANDOM_SEED", "100001"}}, {.gtest = {.random_seed = 2u}}},
        GtestCase{{}, {{"GTEST_FAIL_FAST", "1"}}, {.run = {.fail_fast = true}}},
        GtestCase{{}, {{"GTEST_FAIL_FAST", "0"}}, {}},
        GtestCase{{}, {{"GTEST_BREAK_ON_FAILURE", "1"}}, {.gtest = {.break_on_failure = true}}},
        GtestCase{{}, {{"GTEST_CATCH_EXCEPTIONS", "0"}}, {.gtest = {.catch_exceptions = false}}},
        GtestCase{{}, {{"GTEST_PRINT_TIME", "0"}}, {.gtest = {.print_time = false}}},
        // Our own flags win over them.
        GtestCase{{"--shuffle-seed", "5"},
                  {{"GTEST_SHUFFLE", "1"}, {"GTEST_RANDOM_SEED", "7"}},
                  {.run = {.shuffle = true, .shuffle_seed = 5u}}},
        GtestCase{
            {"--ignored"}, {{"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}, {.selection = {.ignored = IgnoredTests::Only}}},
        // Shards count from 0 and become the partition INDEX+1/TOTAL; one shard is no sharding.
        GtestCase{
            {}, {{"GTEST_TOTAL_SHARDS", "4"}, {"GTEST_SHARD_INDEX", "0"}}, {.selection = {.partition = {{1, 4}}}}},
        GtestCase{
            {}, {{"GTEST_TOTAL_SHARDS", "4"}, {"GTEST_SHARD_INDEX", "3"}}, {.selection = {.partition = {{4, 4}}}}},
        GtestCase{{}, {{"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}}, {}},
        GtestCase{{"--partition", "1/2"},
                  {{"GTEST_TOTAL_SHARDS", "3"}, {"GTEST_SHARD_INDEX", "2"}},
                  {.selection = {.partition = {{1, 2}}}}},
        // prove's TAP::Parser tells its tests the latest TAP it reads; a value that is no number is no hint.
        GtestCase{{"--format", "tap"}, {{"TAP_VERSION", "13"}}, {.format = harness::Format::Tap, .tap_version = 13}},
        GtestCase{{}, {{"TAP_VERSION", "thirteen"}}, {}}),
    [](const testing::TestParamInfo<GtestCase>& param) {
      std::vector<std::string> words = param.param.args;
      for (const auto& [name, value] : param.param.variables) words.push_back(name + value);
      return case_name(param.index, words);
    });

struct GtestRefusal {
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const GtestRefusal& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class GtestRefuses : public testing::TestWithParam<GtestRefusal> {};

TEST_P(GtestRefuses, WithThisError) {
  const auto options = parse(GetParam().args);
  ASSERT_FALSE(options.has_value());
  EXPECT_EQ(options.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, GtestRefuses,
    testing::Values(
        // Unknown GoogleTest flags are unknown options, and values come only after '='.
        GtestRefusal{{"--gtest_list_test"}, "unrecognized option '--gtest_list_test'"},
        GtestRefusal{{"--gtest_filter", "s.a"}, "--gtest_filter takes its value after '=', as --gtest_filter=FILTER"},
        GtestRefusal{{"--gtest_output=yaml"},
                     "invalid value 'yaml' for --gtest_output: expected xml[:PATH] or json[:PATH]"},
        GtestRefusal{{"--gtest_output=xml:"},
                     "invalid value 'xml:' for --gtest_output: expected xml[:PATH] or json[:PATH]"},
        GtestRefusal{{"--gtest_color=maybe"}, "invalid value 'maybe' for --gtest_color: expected yes, no or auto"},
        GtestRefusal{{"--gtest_repeat=-1"},
                     "invalid value '-1' for --gtest_repeat: expected a whole number from 0 to 4294967295"},
        // GoogleTest's flag is a 32-bit integer.
        GtestRefusal{{"--gtest_random_seed=2147483648"},
                     "invalid value '2147483648' for --gtest_random_seed: expected a 32-bit integer: 1 to 99999, 0 "
                     "for a seed from the clock"},
        GtestRefusal{{"--gtest_death_test_style"},
                     "--gtest_death_test_style takes its value after '=', as --gtest_death_test_style=STYLE"},
        GtestRefusal{{"--gtest_repeat=2", "--format", "tap"},
                     "--gtest_repeat cannot repeat a junit or tap report, which holds one run"},
        GtestRefusal{{"--no-tests", "maybe"}, "invalid value 'maybe' for --no-tests: expected pass, warn or fail"},
        GtestRefusal{{"--nocapture=1"}, "--nocapture takes no value"}),
    [](const testing::TestParamInfo<GtestRefusal>& param) { return case_name(param.index, param.param.args); });

}  // namespace
}  // namespace harness_tests

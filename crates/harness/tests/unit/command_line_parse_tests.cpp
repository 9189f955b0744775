// The command-line parser called in process: what each accepted command line
// sets, and which error the first fault of a refused one gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "fixture_run.hpp"

namespace harness_tests {
namespace {

using harness::ColorMode;
using harness::Format;
using harness::IgnoredTests;
using harness::Options;

std::expected<harness::CommandLine, std::string> parse(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return harness::parse_command_line(views);
}

struct ParseCase {
  std::vector<std::string> args;
  Options options;
  std::optional<harness::ChildRequest> child{};  // the child's flags are none of the user's options
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class Parses : public testing::TestWithParam<ParseCase> {};

TEST_P(Parses, ToTheseOptions) {
  const auto command_line = parse(GetParam().args);
  ASSERT_TRUE(command_line.has_value()) << command_line.error();
  EXPECT_TRUE(command_line->options == GetParam().options);
  EXPECT_EQ(command_line->child, GetParam().child);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Parses,
    testing::Values(
        ParseCase{{}, {}},
        // A lone '-' is a filter, and after '--' so is everything.
        ParseCase{{"a", "-", "--", "--list", "-q", "--"}, {.selection = {.filters = {"a", "-", "--list", "-q", "--"}}}},
        ParseCase{{"--exact", "--", "--timeout"}, {.selection = {.filters = {"--timeout"}, .exact = true}}},
        // Filters and skips add up, in the order given, around the options.
        ParseCase{{"f", "--skip", "x", "--skip=y", "g"}, {.selection = {.filters = {"f", "g"}, .skips = {"x", "y"}}}},
        // A separate value is taken as written, even when it looks like an option.
        ParseCase{{"--skip", "--list", "--skip", ""}, {.selection = {.skips = {"--list", ""}}}},
        ParseCase{{"--exact", "--exact"}, {.selection = {.exact = true}}},
        ParseCase{{"--ignored", "--ignored"}, {.selection = {.ignored = IgnoredTests::Only}}},
        ParseCase{{"--include-ignored"}, {.selection = {.ignored = IgnoredTests::Include}}},
        ParseCase{{"--partition", "2/4"}, {.selection = {.partition = {{2, 4}}}}},
        ParseCase{{"--partition=4294967295/4294967295", "--partition", "1/1"}, {.selection = {.partition = {{1, 1}}}}},
        ParseCase{{"--list", "-h"}, {.list = true, .help = true}}, ParseCase{{"--help"}, {.help = true}},
        ParseCase{{"--test-threads", "3", "--test-threads=4294967295"}, {.run = {.test_threads = 4294967295u}}},
        // -q and --format set the same thing: the last one given counts.
        ParseCase{{"--format", "json", "-q"}, {.format = Format::Terse}},
        ParseCase{{"-q", "--format=junit"}, {.format = Format::Junit}},
        ParseCase{{"--quiet", "--format", "pretty"}, {.format = Format::Pretty}},
        ParseCase{{"--color", "never", "--color=always"}, {.color = ColorMode::Always}},
        ParseCase{{"--color=auto"}, {.color = ColorMode::Auto}},
        // A seed implies shuffling.
        ParseCase{{"--shuffle-seed", "18446744073709551615"},
                  {.run = {.shuffle = true, .shuffle_seed = 18446744073709551615u}}},
        ParseCase{{"--shuffle"}, {.run = {.shuffle = true}}},
        ParseCase{
            {"--isolate", "--show-output", "--report-time", "--fail-fast", "--no-time"},
            {.run = {.isolate = true, .fail_fast = true, .no_time = true}, .show_output = true, .report_time = true}},
        ParseCase{{"--timeout=0.5"}, {.run = {.timeout_seconds = 0.5}}},
        ParseCase{{"--timeout", "1e9"}, {.run = {.timeout_seconds = 1e9}}},
        // Only the first '=' ends the name.
        ParseCase{{"--logfile=a=b"}, {.logfile = "a=b"}},
        // A path may start with one dash; one that starts with two is written with a directory.
        ParseCase{{"--logfile", "-", "--logfile", "-log"}, {.logfile = "-log"}},
        ParseCase{{"--logfile", "./--format"}, {.logfile = "./--format"}},
        ParseCase{{"--run-one", "x", "--result-fd", "3"}, {}, {{.test = "x", .result_fd = 3}}},
        ParseCase{{"--result-fd=0", "--run-one="}, {}, {{.test = "", .result_fd = 0}}},
        ParseCase{{"--run-one", "x", "--result-fd", "3", "--parent-pid", "2147483647"},
                  {},
                  {{.test = "x", .result_fd = 3, .parent_pid = 2147483647}}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return case_name(param.index, param.param.args); });

struct RefusalCase {
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class Refuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refuses, WithThisError) {
  const auto command_line = parse(GetParam().args);
  ASSERT_FALSE(command_line.has_value());
  EXPECT_EQ(command_line.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Refuses,
    testing::Values(
        // Only a long option takes '=value'.
        RefusalCase{{"-q=1"}, "unrecognized option '-q=1'"}, RefusalCase{{"-h=x"}, "unrecognized option '-h=x'"},
        RefusalCase{{"--quiet=1"}, "--quiet takes no value"}, RefusalCase{{"--help="}, "--help takes no value"},
        RefusalCase{{"--=x"}, "unrecognized option '--'"}, RefusalCase{{"---"}, "unrecognized option '---'"},
        RefusalCase{{"--skip"}, "--skip needs a value"}, RefusalCase{{"--run-one"}, "--run-one needs a value"},
        RefusalCase{{"--logfile="}, "invalid value '' for --logfile: expected a file path"},
        // A forgotten value: the next option is not taken for the file's name.
        RefusalCase{{"--logfile", "--format", "junit"},
                    "invalid value '--format' for --logfile: expected a file path (write ./--format for a file "
                    "whose name starts with '--')"},
        RefusalCase{{"--logfile=--", "x"},
                    "invalid value '--' for --logfile: expected a file path (write ./-- for a file whose name "
                    "starts with '--')"},
        RefusalCase{{"--timeout", "0"},
                    "invalid value '0' for --timeout: expected a number of seconds greater than 0, such as 2 or 0.5"},
        RefusalCase{{"--timeout=nan"},
                    "invalid value 'nan' for --timeout: expected a number of seconds greater than 0, such as 2 or 0.5"},
        RefusalCase{{"--partition", "1/"},
                    "invalid value '1/' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        RefusalCase{{"--result-fd", "-1", "--run-one", "x"},
                    "invalid value '-1' for --result-fd: expected a file descriptor"},
        RefusalCase{{"--parent-pid", "0", "--run-one", "x", "--result-fd", "3"},
                    "invalid value '0' for --parent-pid: expected a whole number from 1 to 2147483647"},
        RefusalCase{{"--color", "Always"}, "invalid value 'Always' for --color: expected auto, always or never"},
        RefusalCase{{"--run-one", "x"}, "--run-one and --result-fd go together"},
        RefusalCase{{"--result-fd", "3"}, "--run-one and --result-fd go together"},
        // The first fault counts: one in the arguments before those of the whole line.
        RefusalCase{{"--ignored", "--include-ignored", "--bogus", "--format", "xml"}, "unrecognized option '--bogus'"},
        RefusalCase{{"--format", "xml", "--bogus"},
                    "invalid value 'xml' for --format: expected pretty, terse, json, junit or tap"},
        RefusalCase{{"--run-one", "x", "--ignored", "--include-ignored"},
                    "--ignored and --include-ignored cannot be used together"}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return case_name(param.index, param.param.args); });

}  // namespace
}  // namespace harness_tests

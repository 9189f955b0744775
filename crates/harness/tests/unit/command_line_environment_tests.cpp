// The environment read with the command line, in process: what the test
// runners' variables set in the options and in the runner's request, that an
// option given wins over its variables with a warning, and the refusals, one
// wording for GoogleTest's shard and Bazel's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/command_line.hpp"
#include "fixture_run.hpp"

namespace harness_tests {
namespace {

using harness::ColorMode;
using harness::CommandLine;
using harness::GtestOutputFormat;

using Variables = std::map<std::string, std::string, std::less<>>;

// Puts a map in the place of the process environment, so a case neither changes nor sees the real
// one. A name missing from the map is reported as std::nullopt and an empty value as an empty
// string; what an empty value means is left to the parser.
std::expected<CommandLine, std::string> parse(const std::vector<std::string>& args, const Variables& variables) {
  // The views point into `args`, and those returned by the lambda into `variables`, so both must
  // stay unchanged while the parser runs.
  const std::vector<std::string_view> views(args.begin(), args.end());
  return harness::parse_command_line(views, [&variables](std::string_view name) -> std::optional<std::string_view> {
    // The map's std::less<> lets find take the view directly, without a std::string made for each
    // lookup.
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

// The members default to empty, so a case writes down only what differs from a run with no
// arguments and no variables. That bare run is a case of its own, "nothing set".
struct ReadCase {
  const char* what;
  Variables variables{};
  std::vector<std::string> args{};
  CommandLine command_line{};
};

// GoogleTest finds this function by argument-dependent lookup and shows a failing case by its
// description rather than by its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, IntoTheOptionsAndTheRunnersRequest) {
  const ReadCase& c = GetParam();
  const auto command_line = parse(c.args, c.variables);
  ASSERT_TRUE(command_line.has_value()) << command_line.error();
  // The error and the warnings are compared on their own first, so that a mismatch shows their
  // text; the comparison of the whole command line can only say true or false.
  EXPECT_EQ(command_line->runner.error, c.command_line.runner.error);
  EXPECT_EQ(command_line->runner.warnings, c.command_line.runner.warnings);
  EXPECT_TRUE(*command_line == c.command_line);
}

// The index counts from 0 but a partition from 1, so index 1 of 3 is expected as {2, 3}.
const Variables bazel_shard = {
    {"TEST_TOTAL_SHARDS", "3"},          {"TEST_SHARD_INDEX", "1"},     {"TEST_SHARD_STATUS_FILE", "/s"},
    {"TESTBRIDGE_TEST_ONLY", "adds_up"}, {"XML_OUTPUT_FILE", "/x.xml"}, {"TEST_PREMATURE_EXIT_FILE", "/p"},
    {"TEST_WARNINGS_OUTPUT_FILE", "/w"},
};

// insert leaves a key that is already present alone, so where both maps name a variable, the value
// in `variables` wins. The overriding values therefore go first: GTEST_TOTAL_SHARDS at 2, joined
// with both_shards, stays 2 and does not become 3.
Variables with(Variables variables, const Variables& more) {
  variables.insert(more.begin(), more.end());
  return variables;
}

// Whatever a case leaves out of its command line is expected at its default, so "empty values"
// demands that empty variables act as unset ones, without a warning. The largest shard turns index
// 4294967294 into partition 4294967295, the top of the 32-bit range. Where the command line wins,
// the shard's status file goes with the shard and the JUnit file with XML_OUTPUT_FILE, while the
// premature exit file and the warnings file are kept.
INSTANTIATE_TEST_SUITE_P(
    Bazel, Reads,
    testing::Values(
        ReadCase{.what = "nothing set"},
        ReadCase{.what = "a Bazel shard",
                 .variables = bazel_shard,
                 .command_line = {.options = {.selection = {.filters = {"adds_up"}, .partition = {{2, 3}}}},
                                  .runner = {.junit_file = "/x.xml",
                                             .shard_status_file = "/s",
                                             .premature_exit_file = "/p",
                                             .warnings_file = "/w"}}},
        ReadCase{.what = "the last shard",
                 .variables = {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
                 .command_line = {.options = {.selection = {.partition = {{3, 3}}}}}},
        ReadCase{.what = "the largest shard",
                 .variables = {{"TEST_TOTAL_SHARDS", "4294967295"}, {"TEST_SHARD_INDEX", "4294967294"}},
                 .command_line = {.options = {.selection = {.partition = {{4294967295u, 4294967295u}}}}}},
        // Bazel's status file is touched only for its shard; GoogleTest's is
        // created whether or not the run shards.
        ReadCase{.what = "the status files alone",
                 .variables = {{"TEST_SHARD_STATUS_FILE", "/s"}, {"GTEST_SHARD_STATUS_FILE", "/g"}},
                 .command_line = {.runner = {.gtest_shard_status_file = "/g"}}},
        ReadCase{.what = "empty values",
                 .variables = {{"TEST_TOTAL_SHARDS", ""},
                               {"TEST_SHARD_INDEX", ""},
                               {"TESTBRIDGE_TEST_ONLY", ""},
                               {"XML_OUTPUT_FILE", ""},
                               {"TEST_PREMATURE_EXIT_FILE", ""}}},
        ReadCase{.what = "the filter with --exact",
                 .variables = {{"TESTBRIDGE_TEST_ONLY", "adds_up"}},
                 .args = {"--exact", "--skip", "x"},
                 .command_line = {.options = {.selection = {.filters = {"adds_up"}, .exact = true, .skips = {"x"}}}}},
        ReadCase{.what = "the command line wins",
                 .variables = bazel_shard,
                 .args = {"--partition", "1/2", "fails", "--logfile", "/l.xml"},
                 .command_line = {.options = {.selection = {.filters = {"fails"}, .partition = {{1, 2}}},
                                              .logfile = "/l.xml"},
                                  .runner = {.premature_exit_file = "/p",
                                             .warnings_file = "/w",
                                             .warnings = {"TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: "
                                                          "--partition is given",
                                                          "TESTBRIDGE_TEST_ONLY is ignored: a FILTER is given",
                                                          "XML_OUTPUT_FILE is ignored: --logfile is given"}}}},
        // Overridden, the shard variables are not checked either.
        ReadCase{.what = "--partition over a malformed shard",
                 .variables = {{"TEST_SHARD_INDEX", "x"}},
                 .args = {"--partition", "2/2"},
                 .command_line =
                     {.options = {.selection = {.partition = {{2, 2}}}},
                      .runner = {.warnings = {"TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is "
                                              "given"}}}}),
    [](const testing::TestParamInfo<ReadCase>& param) { return case_name(param.index, {param.param.what}); });

// Bazel exports its shard as GoogleTest's pair too: the two are one shard.
const Variables both_shards = {{"GTEST_TOTAL_SHARDS", "3"},
                               {"GTEST_SHARD_INDEX", "1"},
                               {"TEST_TOTAL_SHARDS", "3"},
                               {"TEST_SHARD_INDEX", "1"},
                               {"TEST_SHARD_STATUS_FILE", "/s"}};

// When both pairs name the same shard, nothing is warned about and Bazel's status file is kept.
// When they differ, GoogleTest's pair wins: index 0 of 2 gives {1, 2}, Bazel's {2, 3} is dropped
// with a warning, and so is its status file. A --partition overrides both pairs and so brings two
// warnings. The warnings are compared as a vector, so their order counts too.
INSTANTIATE_TEST_SUITE_P(
    BothProtocols, Reads,
    testing::Values(
        ReadCase{.what = "the same shard twice",
                 .variables = both_shards,
                 .command_line = {.options = {.selection = {.partition = {{2, 3}}}},
                                  .runner = {.shard_status_file = "/s"}}},
        ReadCase{.what = "GoogleTest's shard over another of Bazel's",
                 .variables = with({{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "0"}}, both_shards),
                 .command_line = {.options = {.selection = {.partition = {{1, 2}}}},
                                  .runner = {.warnings = {"TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: "
                                                          "GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX name another "
                                                          "shard"}}}},
        // GoogleTest's one shard is no sharding; Bazel's is its shard 1/1.
        ReadCase{.what = "one shard",
                 .variables = {{"GTEST_TOTAL_SHARDS", "1"},
                               {"GTEST_SHARD_INDEX", "0"},
                               {"TEST_TOTAL_SHARDS", "1"},
                               {"TEST_SHARD_INDEX", "0"},
                               {"TEST_SHARD_STATUS_FILE", "/s"}},
                 .command_line = {.options = {.selection = {.partition = {{1, 1}}}},
                                  .runner = {.shard_status_file = "/s"}}},
        // GoogleTest's flags win over their variables as --partition does over
        // a shard, and what they override is not read: GTEST_OUTPUT's value is
        // no format.
        ReadCase{.what = "flags over GoogleTest's variables",
                 .variables = with(
                     {{"GTEST_FILTER", "s.a"}, {"GTEST_OUTPUT", "yaml"}, {"GTEST_COLOR", "no"}, {"GTEST_BRIEF", "1"}},
                     both_shards),
                 .args = {"--gtest_filter=s.*", "--gtest_output=xml", "--color", "always", "--gtest_brief=0",
                          "--partition", "1/2"},
                 .command_line = {.options = {.selection = {.partition = {{1, 2}}, .gtest_filter = "s.*"},
                                              .color = ColorMode::Always,
                                              .gtest = {.dialect = true, .output = GtestOutputFormat::Xml}},
                                  .runner =
                                      {.warnings =
                                           {
                                               "GTEST_FILTER is ignored: --gtest_filter is given",
                                               "GTEST_OUTPUT is ignored: --gtest_output is given",
                                               "GTEST_COLOR is ignored: --color is given",
                                               "GTEST_BRIEF is ignored: --gtest_brief is given",
                                               "GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX are ignored: --partition "
                                               "is given",
                                               "TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is "
                                               "given",
                                           }}}},
        // NO_COLOR turns off only auto, whether the command line or GTEST_COLOR
        // chose it, and is no option's variable: nothing overrides it.
        ReadCase{.what = "NO_COLOR under --color auto",
                 .variables = {{"NO_COLOR", "1"}},
                 .args = {"--color", "auto"},
                 .command_line = {.options = {.color = ColorMode::Never}}},
        ReadCase{.what = "NO_COLOR under GTEST_COLOR auto",
                 .variables = {{"NO_COLOR", "1"}, {"GTEST_COLOR", "auto"}},
                 .command_line = {.options = {.color = ColorMode::Never}}},
        ReadCase{.what = "NO_COLOR under GTEST_COLOR yes",
                 .variables = {{"NO_COLOR", "1"}, {"GTEST_COLOR", "yes"}},
                 .command_line = {.options = {.color = ColorMode::Always}}}),
    [](const testing::TestParamInfo<ReadCase>& param) { return case_name(param.index, {param.param.what}); });

// A shard's refusal, for either protocol's pair: {total} and {index} in the
// error stand for the pair's names.
struct ShardRefusal {
  // std::nullopt leaves the variable out of the map, while "" sets it to nothing. The cases below
  // expect an empty index to be refused in the same words as a missing one.
  std::optional<std::string> total;
  std::optional<std::string> index;
  std::string error;
};

// Holds the names of one protocol's two variables, not their values.
struct Pair {
  std::string total;
  std::string index;
};

class RefusesShard : public testing::TestWithParam<std::tuple<Pair, ShardRefusal>> {};

// Fills in the pair's names, so that one expected text serves both protocols. For Bazel's pair,
// "{index} is set, to '1', but {total} is not" becomes "TEST_SHARD_INDEX is set, to '1', but
// TEST_TOTAL_SHARDS is not".
std::string named(std::string text, const Pair& pair) {
  for (const auto& [placeholder, name] : {std::pair{"{total}", pair.total}, std::pair{"{index}", pair.index}}) {
    // Each search starts again from the beginning, and the loop ends because the names put in hold
    // no placeholder themselves.
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
      text.replace(at, std::string_view(placeholder).size(), name);
    }
  }
  return text;
}

TEST_P(RefusesShard, WithOneWordingForBothProtocols) {
  const auto& [pair, refusal] = GetParam();
  // The status file is named in every case, so the empty shard_status_file expected at the end
  // shows that a refused shard drops the request, not that there was none.
  Variables variables = {{"TEST_SHARD_STATUS_FILE", "/s"}};
  if (refusal.total) variables[pair.total] = *refusal.total;
  if (refusal.index) variables[pair.index] = *refusal.index;
  const auto command_line = parse({}, variables);
  ASSERT_TRUE(command_line.has_value()) << command_line.error();
  EXPECT_EQ(command_line->runner.error, named(refusal.error, pair));
  EXPECT_FALSE(command_line->options.selection.partition);
  EXPECT_EQ(command_line->runner.shard_status_file, "");
}

// `shown` is the value as the error prints it, which can differ from the value that was set: a
// line break appears as a backslash and an n. The upper limit itself is accepted, as "the largest
// shard" above shows, so 4294967296 is the first total too large.
std::string bad_total(const std::string& shown) {
  return "invalid value '" + shown + "' for {total}: expected a whole number from 1 to 4294967295";
}
// `last` is the total less one, the highest index there is: "2" for a total of 3, and "0" for a
// total of 1, where no other index is left.
std::string bad_index(const std::string& shown, const std::string& last) {
  return "invalid value '" + shown + "' for {index}: expected a whole number from 0 to " + last + ", below {total}";
}

// Combine runs every refusal with both pairs, so a wording that differed between the protocols
// would fail for one of them. The first three refusals lack one half of the pair, the next ones
// have a bad total beside the index 0, and the last ones a bad index beside a good total, so a
// single variable is at fault each time. Signs, blanks, a fraction and a hexadecimal prefix are
// all refused, though C's number parsing functions would let several of them pass.
INSTANTIATE_TEST_SUITE_P(
    Shards, RefusesShard,
    testing::Combine(
        testing::Values(Pair{"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}, Pair{"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX"}),
        testing::Values(ShardRefusal{std::nullopt, "1", "{index} is set, to '1', but {total} is not"},
                        ShardRefusal{"3", "", "{total} is set, to '3', but {index} is not"},
                        ShardRefusal{"2", std::nullopt, "{total} is set, to '2', but {index} is not"},
                        ShardRefusal{"0", "0", bad_total("0")}, ShardRefusal{"x", "0", bad_total("x")},
                        ShardRefusal{"-1", "0", bad_total("-1")}, ShardRefusal{"+3", "0", bad_total("+3")},
                        ShardRefusal{" 3", "0", bad_total(" 3")}, ShardRefusal{"3 ", "0", bad_total("3 ")},
                        ShardRefusal{"3.0", "0", bad_total("3.0")},
                        ShardRefusal{"4294967296", "0", bad_total("4294967296")},
                        ShardRefusal{"3\n", "0", bad_total("3\\n")},  // shown escaped, on one line
                        ShardRefusal{"3", "3", bad_index("3", "2")}, ShardRefusal{"3", "-1", bad_index("-1", "2")},
                        ShardRefusal{"3", "0x1", bad_index("0x1", "2")}, ShardRefusal{"2", "2", bad_index("2", "1")},
                        ShardRefusal{"2", "-1", bad_index("-1", "1")}, ShardRefusal{"1", "1", bad_index("1", "0")})),
    [](const testing::TestParamInfo<std::tuple<Pair, ShardRefusal>>& param) {
      const ShardRefusal& refusal = std::get<1>(param.param);
      // The total's name tells the two protocols apart in the test name, and "unset" tells a
      // missing variable from an empty one. The index goes along because GoogleTest needs the
      // names within a suite to be unique.
      return case_name(param.index, {std::get<0>(param.param).total, refusal.total.value_or("unset"),
                                     refusal.index.value_or("unset")});
    });

// `warnings_file` stays empty for the cases that do not set TEST_WARNINGS_OUTPUT_FILE, and is then
// expected to be empty in the result as well.
struct VariableRefusal {
  Variables variables;
  std::string error;
  std::string warnings_file{};
};

void PrintTo(const VariableRefusal& c, std::ostream* out) { *out << testing::PrintToString(c.variables); }

class RefusesVariable : public testing::TestWithParam<VariableRefusal> {};

// A refused value is the runner's error, not the command line's: the first
// one counts, and the variables after it are read still, so that the error
// reaches the warnings file.
TEST_P(RefusesVariable, AsTheRunnersError) {
  const auto command_line = parse({}, GetParam().variables);
  ASSERT_TRUE(command_line.has_value()) << command_line.error();
  EXPECT_EQ(command_line->runner.error, GetParam().error);
  EXPECT_EQ(command_line->runner.warnings_file, GetParam().warnings_file);
}

// The last case holds two mistakes, a bad color and a shard index without a total. Only the
// color's error is expected, and the warnings file must be filled in all the same.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesVariable,
    testing::Values(
        VariableRefusal{{{"GTEST_COLOR", "maybe"}}, "invalid value 'maybe' for GTEST_COLOR: expected yes, no or auto"},
        VariableRefusal{{{"GTEST_OUTPUT", "xml:"}},
                        "invalid value 'xml:' for GTEST_OUTPUT: expected xml[:PATH] or json[:PATH]"},
        VariableRefusal{{{"GTEST_COLOR", "maybe"}, {"TEST_SHARD_INDEX", "1"}, {"TEST_WARNINGS_OUTPUT_FILE", "/w"}},
                        "invalid value 'maybe' for GTEST_COLOR: expected yes, no or auto",
                        "/w"}),
    [](const testing::TestParamInfo<VariableRefusal>& param) {
      std::vector<std::string> words;
      // Name and value are joined into one word, such as GTEST_COLORmaybe. The map is walked in
      // the order of its keys, so the words do not depend on the order in which a case lists its
      // variables.
      for (const auto& [name, value] : param.param.variables) words.push_back(name + value);
      return case_name(param.index, words);
    });

}  // namespace
}  // namespace harness_tests

// The report formats: terse, colours and the JSON lines, whose every line
// must parse and round-trip the valid characters of names and messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "fixture_run.hpp"
#include "hostile_text.hpp"

namespace harness_tests {
namespace {

// Replaces the run time, such as "finished in 0.12s", by a fixed word, so that summaries of two
// separate runs can be compared as text. The pattern needs digits on both sides of the point and a
// closing "s"; a time printed in another form stays and makes the comparisons differ.
std::string without_times(const std::string& report) {
  return std::regex_replace(report, std::regex("finished in [0-9]+\\.[0-9]+s"), "finished in <time>");
}

// Runs the fixture twice, terse and pretty, on one thread so that the order of the marks is fixed.
// The pretty report serves as the reference for the failures and the summary, so a change made to
// both formats alike passes here.
TEST(TerseFormat, OneCharacterPerTestInRunOrderThenTheFailures) {
  const ProcessResult terse = run_fixture({"--format", "terse", "--test-threads", "1", "--color", "never"});
  const ProcessResult pretty = run_fixture({"--test-threads", "1", "--color", "never"});
  EXPECT_EQ(terse.exit_code, 1);
  std::string marks;
  for (const std::string& name : all_names()) {
    switch (fixture_test(name).outcome) {
      case Expected::Ok: marks += '.'; break;
      case Expected::Failed: marks += 'F'; break;
      case Expected::Ignored: marks += 'i'; break;
    }
  }
  const std::vector<std::string> lines = lines_of(terse.out);
  // Stops before lines[1] to lines[3] are read, which would be out of bounds in a report cut
  // short.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "running " + std::to_string(all_names().size()) + " tests");
  EXPECT_EQ(lines[2], marks);
  EXPECT_EQ(lines[3], "");
  // A terse report must have no per-test result lines; the row of marks stands in for them.
  EXPECT_TRUE(result_lines(terse.out).empty());
  EXPECT_EQ(reported_failures(terse.out), reported_failures(pretty.out));
  // Searching from the end finds the summary even if a test's message above it holds the same
  // words. If no summary was printed, rfind gives npos and substr throws std::out_of_range, which
  // fails the test.
  const std::size_t summary = pretty.out.rfind("\ntest result: ");
  EXPECT_EQ(without_times(terse.out.substr(terse.out.rfind("\ntest result: "))),
            without_times(pretty.out.substr(summary)));
}

TEST(TerseFormat, QuietAndLastFormatGivenAreTheSame) {
  const std::vector<std::string> base{"--test-threads", "1", "--color", "never"};
  // Takes the arguments by value because it appends the common ones to them. The times are already
  // replaced in what it returns, so results compare directly.
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), base.begin(), base.end());
    return without_times(run_fixture(args).out);
  };
  const std::string terse = with({"--format", "terse"});
  // The last two cases put -q after "--format json", and -q must win. The check after the loop
  // turns the order round: "--format pretty" after -q must give the default report again.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-q"}, {"--quiet"}, {"--format=terse"}, {"--format", "json", "-q"}, {"-q", "--format", "json", "-q"}}) {
    EXPECT_EQ(with(args), terse) << args[0];
  }
  EXPECT_EQ(with({"-q", "--format", "pretty"}), with({}));
}

struct ColorCase {
  std::string name;
  std::vector<std::string> args;
  ProcessOptions options;
  bool colored;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColorCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.name; }

class Color : public testing::TestWithParam<ColorCase> {};

TEST_P(Color, PaintsResultsOnlyWhenAsked) {
  const ColorCase& c = GetParam();
  // One test that passes, one that fails and one that is ignored, so a single run shows the three
  // result colours. The failing one is why the exit code is 1 in each case.
  std::vector<std::string> args{"--exact", "pass_assert_condition", "throw_int", "ignored_passes"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProcessResult run = run_fixture(args, c.options);
  EXPECT_EQ(run.exit_code, 1);
  if (c.colored) {
    EXPECT_TRUE(run.out.contains("test pass_assert_condition ... \x1b[32mok\x1b[0m")) << run.out;
    EXPECT_TRUE(run.out.contains("test throw_int ... \x1b[31mFAILED\x1b[0m")) << run.out;
    // The reset comes before the comma: the colour covers the result word and not the reason after
    // it.
    EXPECT_TRUE(run.out.contains("test ignored_passes ... \x1b[33mignored\x1b[0m, needs a network")) << run.out;
    EXPECT_TRUE(run.out.contains("test result: \x1b[31mFAILED\x1b[0m. 1 passed")) << run.out;
  } else {
    // Looks for the escape byte itself, so a colour code anywhere in the output fails the case,
    // not just one around a result.
    EXPECT_FALSE(run.out.contains('\x1b')) << run.out;
    EXPECT_TRUE(run.out.contains("test throw_int ... FAILED")) << run.out;
  }
}

ProcessOptions environment(std::optional<std::string> no_color, bool terminal) {
  return {{{"NO_COLOR", std::move(no_color)}}, terminal};
}

// The cases fix the precedence: an explicit always or never beats both NO_COLOR and the kind of
// output, while auto, also the default, paints on a terminal and not on a pipe, and NO_COLOR=1
// turns that off. The lambda makes each name part of a test name, so names must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, Color,
    testing::Values(ColorCase{"always_on_pipe", {"--color", "always"}, environment(std::nullopt, false), true},
                    ColorCase{"always_beats_no_color", {"--color=always"}, environment("1", false), true},
                    ColorCase{"never_on_terminal", {"--color", "never"}, environment(std::nullopt, true), false},
                    ColorCase{"auto_on_pipe", {}, environment(std::nullopt, false), false},
                    ColorCase{"auto_on_terminal", {"--color", "auto"}, environment(std::nullopt, true), true},
                    ColorCase{"no_color_on_terminal", {}, environment("1", true), false},
                    ColorCase{"empty_no_color_on_terminal", {}, environment("", true), true}),
    [](const testing::TestParamInfo<ColorCase>& param) { return param.param.name; });

// A plain TEST can share the name Color with the fixture class because the parameterised tests are
// registered under Modes/Color. Each mark carries its own colour and reset, and the row's newline
// stays outside them.
TEST(Color, TerseMarksArePainted) {
  const ProcessResult run = run_fixture(
      {"-q", "--color", "always", "--test-threads", "1", "--exact", "ignored_fails", "pass_expect_value", "throw_int"});
  EXPECT_TRUE(run.out.contains("\n\x1b[33mi\x1b[0m\x1b[32m.\x1b[0m\x1b[31mF\x1b[0m\n")) << run.out;
}

// The valid characters of a name or message, as JSON must carry them: each
// ill-formed UTF-8 subsequence replaced by U+FFFD.
const std::map<std::string_view, std::string_view> json_forms{
    {harness_fixture::hostile_failing_name,
     "hostile \xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8"},
    {harness_fixture::hostile_message,
     "message \"q\" \\ \n\r\t\x01\x1b\x7f \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd ok \xc3\xa9 \xf0\x9f\x98\x80"},
};

// Gives the form in which a name or message appears once the JSON is parsed. Text without an entry
// in json_forms is returned as it is, so a new fixture test with ill-formed UTF-8 needs an entry
// there.
std::string json_form(std::string_view text) {
  const auto found = json_forms.find(text);
  return std::string(found == json_forms.end() ? text : found->second);
}

// Parses the output line by line. A line that fails to parse is reported and left out, so the
// result can be shorter than the output; callers must assert the number of events before they use
// front() or back().
std::vector<nlohmann::json> json_events(const ProcessResult& run) {
  EXPECT_TRUE(run.out.ends_with('\n'));
  std::vector<nlohmann::json> events;
  for (const std::string& line : lines_of(run.out)) {
    // The cast matters where char is signed: the bytes of a UTF-8 character such as 0xc3 would be
    // negative there and fail the comparison.
    for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "raw control byte in " << line;
    try {
      events.push_back(nlohmann::json::parse(line));
    } catch (const nlohmann::json::exception& error) {
      ADD_FAILURE() << error.what() << " in line: " << line;
    }
  }
  return events;
}

TEST(JsonFormat, EveryLineParsesAndEventsFollowTheRun) {
  // With four threads the events of different tests may interleave, so the checks below rely on
  // the order within one test and not between tests. Colour is asked for to show that it stays out
  // of JSON: an escape byte is below 0x20 and fails in json_events.
  const ProcessResult run = run_fixture({"--format", "json", "--test-threads", "4", "--color", "always"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  const std::vector<nlohmann::json> events = json_events(run);
  ASSERT_EQ(events.size(), 2 + fixture_tests().size() * 2);  // ignored tests start too, as in libtest

  // Compares the whole object, so an additional key, such as a shuffle seed when none was given,
  // fails too. The count is written out and must be changed when the fixture gains or loses a
  // test.
  EXPECT_EQ(events.front(), (nlohmann::json{{"type", "suite"}, {"event", "started"}, {"test_count", 27}}));
  std::set<std::string> started;
  std::set<std::string> finished;
  std::map<std::string, int> counts;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    const nlohmann::json& e = events[i];
    ASSERT_EQ(e.at("type"), "test") << e;
    const std::string name = e.at("name");
    const std::string event = e.at("event");
    // Checked before the event is sorted into started or finished, so it catches both a late start
    // and a second end.
    EXPECT_FALSE(finished.contains(name)) << "event after the end of " << name;
    if (event == "started") {
      EXPECT_TRUE(started.insert(name).second) << "started twice: " << name;
      EXPECT_EQ(e.size(), 3u) << e;
      continue;
    }
    finished.insert(name);
    ++counts[event];
    const FixtureTest* test = nullptr;
    for (const FixtureTest& t : fixture_tests()) {
      // The event holds the name as JSON carries it, so the fixture's raw name has to go through
      // json_form before the two can be equal.
      if (json_form(t.name) == name) test = &t;
    }
    ASSERT_NE(test, nullptr) << "unknown test " << name;
    EXPECT_GE(e.at("exec_time").get<double>(), 0.0);
    switch (test->outcome) {
      case Expected::Ok:
        EXPECT_EQ(event, "ok") << name;
        EXPECT_TRUE(started.contains(name)) << name;
        // Four keys are type, name, event and exec_time: a passing test must carry no message or
        // location.
        EXPECT_EQ(e.size(), 4u) << e;
        break;
      case Expected::Failed: {
        EXPECT_EQ(event, "failed") << name;
        EXPECT_TRUE(started.contains(name)) << name;
        EXPECT_EQ(e.at("message"), json_form(test->message)) << name;
        // A failure is located at the test's marker if it has one, otherwise at the place found by
        // the test's own name.
        const std::string location = location_of(test->marker.empty() ? test->name : test->marker);
        EXPECT_EQ(e.at("file").get<std::string>() + ":" + std::to_string(e.at("line").get<int>()), location);
        break;
      }
      case Expected::Ignored:
        EXPECT_EQ(event, "ignored") << name;
        EXPECT_TRUE(started.contains(name)) << name;
        if (name == "ignored_passes") {
          EXPECT_EQ(e.at("message"), "needs a network");
        } else {
          EXPECT_FALSE(e.contains("message")) << e;
        }
        break;
    }
  }
  EXPECT_EQ(finished.size(), fixture_tests().size());

  const nlohmann::json& last = events.back();
  EXPECT_EQ(last.at("type"), "suite");
  EXPECT_EQ(last.at("event"), "failed");
  // The totals are compared with the tally of the events above, so the summary must agree with
  // what the same run reported. An outcome that did not occur counts as 0, since operator[]
  // creates the entry.
  EXPECT_EQ(last.at("passed"), counts["ok"]);
  EXPECT_EQ(last.at("failed"), counts["failed"]);
  EXPECT_EQ(last.at("ignored"), counts["ignored"]);
  EXPECT_EQ(last.at("measured"), 0);
  EXPECT_EQ(last.at("filtered_out"), 0);
  EXPECT_GE(last.at("exec_time").get<double>(), 0.0);
}

TEST(JsonFormat, PassingSelectionAndShuffleSeed) {
  // The seed is the largest unsigned 64-bit value, which a signed integer or a double could not
  // carry exactly. The filter "pass_" matches part of a name, but not ignored_passes, where an "e"
  // follows "pass".
  const ProcessResult run = run_fixture({"--format=json", "--shuffle-seed", "18446744073709551615", "pass_"});
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<nlohmann::json> events = json_events(run);
  // Five selected tests with a start and an end each, plus the suite's two events: 5 * 2 + 2 = 12.
  // The 22 filtered out are the rest of the fixture's 27.
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events.front(),
            (nlohmann::json{
                {"type", "suite"}, {"event", "started"}, {"test_count", 5}, {"shuffle_seed", 18446744073709551615u}}));
  EXPECT_EQ(events.back().at("event"), "ok");
  EXPECT_EQ(events.back().at("passed"), 5);
  EXPECT_EQ(events.back().at("filtered_out"), 22);
}

// libtest's JSON listing: each test with where its name stands in its source
// file, which an editor opens at; its ignored mark and message; then the counts.
TEST(JsonFormat, ListingGivesEachTestsPlaceInItsSource) {
  const ProcessResult run = run_fixture({"--list", "--format", "json"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<nlohmann::json> events = json_events(run);
  ASSERT_EQ(events.size(), fixture_tests().size() + 2) << run.out;
  EXPECT_EQ(events.front(), (nlohmann::json{{"type", "suite"}, {"event", "discovery"}}));

  // The unused first element lets a line number serve directly as the index. A file of 100 lines
  // gives 101 elements, so the check of start_line against the size accepts 100 and refuses 101.
  std::vector<std::string> source_lines{""};  // from line 1
  std::ifstream source(HARNESS_FIXTURE_SOURCE);
  for (std::string line; std::getline(source, line);) source_lines.push_back(line);
  std::size_t ignored = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    const nlohmann::json& e = events[i];
    ASSERT_EQ(e.at("type"), "test") << e;
    EXPECT_EQ(e.at("event"), "discovered") << e;
    const std::string name = e.at("name");
    const auto test = std::ranges::find_if(fixture_tests(),
                                           [&](const FixtureTest& t) { return json_form(t.name) == name; });
    ASSERT_NE(test, fixture_tests().end()) << "unknown test " << name;
    const bool ignore = test->outcome == Expected::Ignored;
    ignored += ignore ? 1 : 0;
    EXPECT_EQ(e.at("ignore"), ignore) << e;
    // The key must be present for each listed test, because at() throws without it; a run's
    // ignored event leaves it out when there is no reason to give.
    EXPECT_EQ(e.at("ignore_message"), name == "ignored_passes" ? "needs a network" : "") << e;
    EXPECT_EQ(e.at("source_path"), HARNESS_FIXTURE_SOURCE_RELATIVE) << e;
    const std::size_t line = e.at("start_line");
    ASSERT_LT(line, source_lines.size()) << e;
    EXPECT_EQ(e.at("end_line"), line) << e;
    // A test that HARNESS_TEST defines has its name at the span.
    if (source_lines[line].starts_with("HARNESS_TEST(")) {
      // Columns count from 1 and the end is exclusive. For HARNESS_TEST(throw_int) the name starts
      // at column 14 and ends at 23, so substr(13, 9) yields it. An end one past the line's last
      // character is therefore still valid.
      const std::size_t start = e.at("start_col");
      const std::size_t end = e.at("end_col");
      ASSERT_LE(end, source_lines[line].size() + 1) << e;
      EXPECT_EQ(source_lines[line].substr(start - 1, end - start), name) << e;
    }
  }
  // Leaves out the opening and closing suite events. The same number is expected for tests and
  // total, as the fixture has no benchmarks.
  const std::size_t listed = events.size() - 2;
  EXPECT_EQ(events.back(), (nlohmann::json{{"type", "suite"},
                                           {"event", "completed"},
                                           {"tests", listed},
                                           {"benchmarks", 0},
                                           {"total", listed},
                                           {"ignored", ignored}}));
}

}  // namespace
}  // namespace harness_tests

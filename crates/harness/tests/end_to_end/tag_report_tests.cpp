// Tags end to end: tags_fixture is run as a child process. --list shows tags
// only when asked, tag:NAME and --tag select by them, and the JSON and JUnit
// reports carry them, the JUnit one still valid against junit.xsd.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/format_reporters.hpp"
#include "report_capture.hpp"
#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

// Puts the program's path in front of args and leaves the exit code to the caller, since the tests
// here expect 0, 1 or 2.
ProcessResult run_fixture(std::vector<std::string> args) {
  args.insert(args.begin(), TAGS_FIXTURE_PATH);
  return run_process(args);
}

// Discovery and other tools parse this listing: tags must not appear in it unasked.
TEST(TagReport, ListShowsNoTagsUnlessAsked) {
  const ProcessResult plain = run_fixture({"--list"});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.out,
            "fails_tagged: test\nignored_tagged: test\nloads_catalogue: test\nodd_tag: test\nparses_row: test\n"
            "sized/large: test\nsized/small: test\nuntagged: test\n");
  // With --show-tags the tags follow in brackets in the order they were declared, slow before db,
  // not sorted. The odd tag is printed unescaped, and an untagged test gets no brackets at all.
  const ProcessResult tagged = run_fixture({"--list", "--show-tags"});
  EXPECT_EQ(tagged.exit_code, 0);
  EXPECT_EQ(tagged.out,
            "fails_tagged: test [db]\nignored_tagged: test [slow]\nloads_catalogue: test [slow, db]\n"
            "odd_tag: test [a\"<&>b]\nparses_row: test [fast, parser]\nsized/large: test [table]\n"
            "sized/small: test [table]\nuntagged: test\n");
}

// The names are joined with a newline after each, so an empty listed means that nothing is
// selected.
struct SelectionCase {
  std::vector<std::string> args;
  std::string listed;  // the names, one per line
};

TEST(TagReport, SelectsByTag) {
  // Name filters and tag:NAME filters are joined by "or", and so are repeated --tag options; the
  // two groups are then joined by "and". So parse with --tag db is empty, as parses_row has only
  // fast and parser. --exact binds the name filters alone, --skip removes from the result, and the
  // partition comes last: of sized/large and sized/small, 2/2 is the second.
  const SelectionCase cases[] = {
      {{"tag:db"}, "fails_tagged\nloads_catalogue\n"},
      {{"--tag", "db"}, "fails_tagged\nloads_catalogue\n"},
      // A tag filter adds tests to the other filters' ...
      {{"untagged", "tag:fast"}, "parses_row\nuntagged\n"},
      {{"tag:parser", "tag:table"}, "parses_row\nsized/large\nsized/small\n"},
      // ... --tag keeps only the tagged ones of them.
      {{"parse", "--tag", "fast"}, "parses_row\n"},
      {{"parse", "--tag", "db"}, ""},
      {{"--tag", "fast", "--tag=db"}, "fails_tagged\nloads_catalogue\nparses_row\n"},
      {{"--exact", "loads_catalogue", "tag:fast"}, "loads_catalogue\nparses_row\n"},
      {{"tag:slow", "--skip", "loads"}, "ignored_tagged\n"},
      {{"tag:a\"<&>b"}, "odd_tag\n"},
      // A tag is matched whole, and after "--" tag:NAME is part of a name.
      {{"tag:sl"}, ""},
      {{"--", "tag:db"}, ""},
      {{"--tag", "table", "--partition", "2/2"}, "sized/small\n"},
  };
  for (const SelectionCase& selection : cases) {
    SCOPED_TRACE(testing::PrintToString(selection.args));
    std::vector<std::string> args = selection.args;
    // --list must come first: behind the "--" of one case it would be read as a name, not as an
    // option.
    args.insert(args.begin(), "--list");
    const ProcessResult run = run_fixture(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string names;
    std::istringstream lines(run.out);
    // Cuts the line at the suffix, which leaves the bare name to compare.
    for (std::string line; std::getline(lines, line);) names += line.substr(0, line.find(": test")) + "\n";
    EXPECT_EQ(names, selection.listed);
  }
}

TEST(TagReport, RefusesATagThatNoTestCouldHave) {
  // A comma separates tags where they are declared and the spaces around each are dropped, so no
  // test can have such a tag. The option and the filter word their errors differently. The last
  // case also shows that a newline in the value is written as \n, which keeps the error on one
  // line.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--tag", ""}, "invalid value '' for --tag: expected a tag name without commas or spaces around it"},
      {{"--tag", "slow,db"},
       "invalid value 'slow,db' for --tag: expected a tag name without commas or spaces around it"},
      {{"--tag= slow"}, "invalid value ' slow' for --tag: expected a tag name without commas or spaces around it"},
      {{"tag:"}, "invalid filter 'tag:': expected tag: and a tag name without commas or spaces around it"},
      {{"tag:a\nb,"}, "invalid filter 'tag:a\\nb,': expected tag: and a tag name without commas or spaces around it"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult run = run_fixture(args);
    // A refused argument ends with 2, apart from the 1 of a failed test, and leaves standard
    // output empty, so no listing or report is mistaken for a result.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: " + error + "\nTry 'tags_fixture --help' for more information.\n");
  }
}

// What exact comparison of a whole report needs: times written as zero, one thread so that the
// events of different tests do not interleave, and no colour codes.
const std::vector<std::string> fixed = {"--no-time", "--test-threads", "1", "--color", "never"};

// The fixed options go before the caller's; run_fixture later puts the program's path before both.
std::vector<std::string> with_fixed(std::vector<std::string> args) {
  args.insert(args.begin(), fixed.begin(), fixed.end());
  return args;
}

// Every test event of a tagged test names its tags, just after its name; an
// untagged test's events are as they always were.
TEST(TagReport, JsonTestEventsCarryTheTags) {
  const ProcessResult run = run_fixture(
      with_fixed({"--format", "json", "--exact", "fails_tagged", "ignored_tagged", "odd_tag", "untagged"}));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // Read from the mark in the fixture's source, so the expected report follows the assertion when
  // it moves.
  const int line = marked_lines(TAGS_FIXTURE_SOURCE).at("fails_tagged").at(0);
  // Four of the eight tests are named, so four are filtered out. The ignored test has a started
  // event and its tags too, though its body does not run. In JSON just the quote of the odd tag is
  // escaped; <, & and > stay as they are.
  EXPECT_EQ(run.out,
            R"({"type":"suite","event":"started","test_count":4}
{"type":"test","event":"started","name":"fails_tagged","tags":["db"]}
{"type":"test","event":"failed","name":"fails_tagged","tags":["db"],"exec_time":0.000000,"message":"assertion failed: 1 > 2","file":")" TAGS_FIXTURE_SOURCE_RELATIVE
            R"(","line":)" +
                std::to_string(line) + R"(}
{"type":"test","event":"started","name":"ignored_tagged","tags":["slow"]}
{"type":"test","event":"ignored","name":"ignored_tagged","tags":["slow"],"exec_time":0.000000}
{"type":"test","event":"started","name":"odd_tag","tags":["a\"<&>b"]}
{"type":"test","event":"ok","name":"odd_tag","tags":["a\"<&>b"],"exec_time":0.000000}
{"type":"test","event":"started","name":"untagged"}
{"type":"test","event":"ok","name":"untagged","exec_time":0.000000}
{"type":"suite","event":"failed","passed":2,"failed":1,"ignored":1,"measured":0,"filtered_out":4,"exec_time":0.000000}
)");
  // Each tag as written, less the spaces around it and the empty pieces.
  const std::map<std::string, ReportedTest> tests = reported_tests(run_fixture(with_fixed({"--format", "json"})).out);
  EXPECT_EQ(tests.at("parses_row").tags, (std::vector<std::string>{"fast", "parser"}));
  // The order is that of the declaration, not alphabetical.
  EXPECT_EQ(tests.at("loads_catalogue").tags, (std::vector<std::string>{"slow", "db"}));
  // A tag given to a table test is carried by each of its cases.
  EXPECT_EQ(tests.at("sized/small").tags, std::vector<std::string>{"table"});
}

// A slow test's warning too, which no run can be relied on to send.
TEST(TagReport, JsonSlowEventCarriesTheTags) {
  // The entry needs no body, hence the nullptr: the slow events are handed straight to the
  // reporter and nothing is run.
  constexpr harness::TestEntry tagged = harness::make_entry("waits", sample_file, 1, nullptr, {.tags = "net, slow"});
  const std::string report = report_text([](harness::Output& out) { return harness::make_json_reporter(out); },
                                         {harness::TestSlow{&tagged, 0.5}, harness::TestSlow{&a_passes, 2}});
  // The untagged entry has no tags key rather than an empty array, and the limits are written
  // without trailing zeros, 0.5 and 2.
  EXPECT_EQ(report,
            "{\"type\":\"test\",\"event\":\"slow\",\"name\":\"waits\",\"tags\":[\"net\",\"slow\"],\"limit\":0.5}\n"
            "{\"type\":\"test\",\"event\":\"slow\",\"name\":\"a_passes\",\"limit\":2}\n");
}

// Returns the JUnit report of a run with the fixed options. Standard error must be empty, but the
// exit code is not checked, so args may select a failing test.
std::string junit_of(const std::vector<std::string>& args) {
  std::vector<std::string> all = with_fixed({"--format", "junit"});
  all.insert(all.end(), args.begin(), args.end());
  const ProcessResult run = run_fixture(all);
  EXPECT_EQ(run.err, "");
  return run.out;
}

// xmllint's verdict on `xml` against junit.xsd: empty when it is valid.
std::string schema_errors(const std::string& xml) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tag_report_" + std::to_string(::getpid()) + ".xml")).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint reads it. A named stream would have to be closed first.
  std::ofstream(path) << xml;
  const ProcessResult lint = run_process({XMLLINT, "--noout", "--schema", JUNIT_XSD, path});
  std::filesystem::remove(path);
  // The exit code decides, because xmllint writes to standard error for a valid document too.
  return lint.exit_code == 0 ? "" : lint.err;
}

// Each tag is a property of its testcase, before the failure; the suite's
// properties record the tags the run selected by.
TEST(TagReport, JunitTestcasesCarryTheTagsAsProperties) {
  // The filters match six tests: the four names and, through tag:table, the two sized cases. The
  // --tag options then keep those tagged table or db, which drops odd_tag and untagged and leaves
  // the four testcases below.
  const std::string xml = junit_of({"--exact", "fails_tagged", "loads_catalogue", "odd_tag", "untagged", "tag:table",
                                    "--tag", "table", "--tag", "db"});
  const int line = marked_lines(TAGS_FIXTURE_SOURCE).at("fails_tagged").at(0);
  // The suite's properties repeat the filters as given, including those whose tests were dropped,
  // then exact, then one tag property for each --tag. A testcase has one property for each of its
  // own tags, so loads_catalogue lists slow although the run did not select by it.
  EXPECT_EQ(xml, R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="tags_fixture" tests="4" failures="1" errors="0" time="0.000">
  <testsuite name="tags_fixture" tests="4" failures="1" errors="0" skipped="0" time="0.000" timestamp="1970-01-01T00:00:00" hostname="localhost">
    <properties>
      <property name="filter" value="fails_tagged"/>
      <property name="filter" value="loads_catalogue"/>
      <property name="filter" value="odd_tag"/>
      <property name="filter" value="untagged"/>
      <property name="filter" value="tag:table"/>
      <property name="exact" value="true"/>
      <property name="tag" value="table"/>
      <property name="tag" value="db"/>
    </properties>
    <testcase name="fails_tagged" classname="tags_fixture" time="0.000">
      <properties>
        <property name="tag" value="db"/>
      </properties>
      <failure message="assertion failed: 1 &gt; 2" type="failure">)" TAGS_FIXTURE_SOURCE_RELATIVE ":" +
                     std::to_string(line) + R"(: assertion failed: 1 &gt; 2</failure>
    </testcase>
    <testcase name="loads_catalogue" classname="tags_fixture" time="0.000">
      <properties>
        <property name="tag" value="slow"/>
        <property name="tag" value="db"/>
      </properties>
    </testcase>
    <testcase name="sized/large" classname="tags_fixture" time="0.000">
      <properties>
        <property name="tag" value="table"/>
      </properties>
    </testcase>
    <testcase name="sized/small" classname="tags_fixture" time="0.000">
      <properties>
        <property name="tag" value="table"/>
      </properties>
    </testcase>
  </testsuite>
</testsuites>
)");
  // Equal text only shows that the report is the expected one; the schema shows that properties
  // may stand there, before the failure. Comparing with an empty string prints xmllint's errors
  // when it is not valid.
  EXPECT_EQ(schema_errors(xml), "");
}

TEST(TagReport, JunitOfEveryTestIsValid) {
  // --include-ignored runs ignored_tagged along with the others, so the schema check below covers
  // its testcase as well.
  const std::string xml = junit_of({"--include-ignored"});
  // The odd tag holds a quote, <, & and >, and each must be escaped inside the attribute for the
  // document to stay well formed.
  EXPECT_TRUE(xml.contains("<property name=\"tag\" value=\"a&quot;&lt;&amp;&gt;b\"/>")) << xml;
  // A passing test without tags keeps the short, self-closed form, with no empty properties
  // element.
  EXPECT_TRUE(xml.contains("<testcase name=\"untagged\" classname=\"tags_fixture\" time=\"0.000\"/>")) << xml;
  EXPECT_EQ(schema_errors(xml), "");
}

}  // namespace
}  // namespace harness_tests

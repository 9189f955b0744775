// Printing the tests a run would run.
#include "report/listing.hpp"

#include <string>

#include "harness/main.hpp"
#include "select/gtest_filter.hpp"
#include "select/tags.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// Appends " [slow, db]" for a test with tags, nothing for one without.
void append_tags(std::string& out, std::string_view tags) {
  bool first = true;
  for_each_tag(tags, [&](std::string_view tag) {
    out += first ? " [" : ", ";
    out += tag;
    first = false;
  });
  if (!first) out += ']';
}

}  // namespace

// The tests of one suite in GoogleTest's listing file, as GoogleTest 1.12 writes
// it for --gtest_list_tests with --gtest_output: its run report's elements or
// keys without what a run adds, each test with its file and line. The first
// count is of every test registered, as GoogleTest counts it there; the
// suite's of the tests listed.
std::string gtest_list_file(std::string_view suite, std::size_t registered, std::span<const PlannedTest> tests,
                            bool json) {
  std::string out;
  if (!json) {
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"", registered,
           "\" name=\"AllTests\">\n");
    if (registered > 0) {
      append(out, "  <testsuite", XmlAttribute{"name", suite}, " tests=\"", tests.size(), "\">\n");
      for (const PlannedTest& planned : tests) {
        append(out, "    <testcase", XmlAttribute{"name", gtest_test_name(*planned.test)},
               XmlAttribute{"file", planned.test->source.file}, " line=\"", planned.test->source.start_line, "\" />\n");
      }
      out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
  }
  append(out, "{\n  \"tests\": ", registered, ",\n  \"name\": \"AllTests\",\n  \"testsuites\": [\n");
  if (registered > 0) {
    append(out, "    {\n      \"name\": ", JsonString{suite}, ",\n      \"tests\": ", tests.size(),
           ",\n      \"testsuite\": [\n");
    for (std::size_t i = 0; i < tests.size(); ++i) {
      const TestEntry& test = *tests[i].test;
      append(out, i == 0 ? "" : ",\n", "        {\n          \"name\": ", JsonString{gtest_test_name(test)},
             ",\n          \"file\": ", JsonString{test.source.file}, ",\n          \"line\": ", test.source.start_line,
             "\n        }");
    }
    out += "\n      ]\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

std::string gtest_test_list(std::string_view suite, std::span<const PlannedTest> tests) {
  std::string out;
  if (tests.empty()) return out;
  out += suite;
  out += ".\n";
  for (const PlannedTest& planned : tests) {
    out += "  ";
    append_gtest_test_name(out, *planned.test);
    out += '\n';
  }
  return out;
}

namespace {

// libtest's listing in JSON: a discovery event, one per test with its place
// in the source, and the counts. Tags are ours.
void append_json_listing(std::string& out, const Plan& plan) {
  out += "{\"type\":\"suite\",\"event\":\"discovery\"}\n";
  std::size_t ignored = 0;
  for (const PlannedTest& planned : plan.tests) {
    const TestEntry& test = *planned.test;
    ignored += test.ignored ? 1 : 0;
    append(out, R"({"type":"test","event":"discovered","name":)", JsonString{test.name}, R"(,"ignore":)",
           test.ignored ? "true" : "false", R"(,"ignore_message":)", JsonString{test.ignore_message.value_or("")},
           R"(,"source_path":)", JsonString{test.source.file}, R"(,"start_line":)", test.source.start_line,
           R"(,"start_col":)", test.source.start_column, R"(,"end_line":)", test.source.end_line, R"(,"end_col":)",
           test.source.end_column);
    bool first = true;
    for_each_tag(test.tags, [&](std::string_view tag) {
      append(out, first ? R"(,"tags":[)" : ",", JsonString{tag});
      first = false;
    });
    out += first ? "}\n" : "]}\n";
  }
  append(out, R"({"type":"suite","event":"completed","tests":)", plan.tests.size(), R"(,"benchmarks":0,"total":)",
         plan.tests.size(), R"(,"ignored":)", ignored, "}\n");
}

}  // namespace

int list_tests(const Plan& plan, bool show_tags, bool json, Output& out) {
  if (json) {
    append_json_listing(out.buffer(), plan);
    return close_outputs(exit_success, {&out});
  }
  for (const PlannedTest& planned : plan.tests) {
    append(out.buffer(), ConsoleLine{planned.test->name}, ": test");
    if (show_tags) append_tags(out.buffer(), planned.test->tags);
    out.write("\n");
  }
  return close_outputs(exit_success, {&out});
}

int list_gtest_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view program,
                     Output& out, const GtestListFile& file) {
  Selection matching = selection;
  matching.partition.reset();
  const Plan plan = select_tests(tests, matching, program);
  out.write(gtest_test_list(program, plan.tests));
  if (file.out == nullptr) return close_outputs(exit_success, {&out});
  file.out->write(gtest_list_file(program, tests.size(), plan.tests, file.json));
  return close_outputs(exit_success, {&out, file.out});
}

}  // namespace harness

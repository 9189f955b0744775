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

int list_tests(const Plan& plan, bool show_tags, Output& out) {
  for (const PlannedTest& planned : plan.tests) {
    append(out.buffer(), ConsoleLine{planned.test->name}, ": test");
    if (show_tags) append_tags(out.buffer(), planned.test->tags);
    out.write("\n");
  }
  return close_outputs(exit_success, {&out});
}

int list_gtest_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view program,
                     Output& out) {
  Selection matching = selection;
  matching.partition.reset();
  out.write(gtest_test_list(program, select_tests(tests, matching, program).tests));
  return close_outputs(exit_success, {&out});
}

}  // namespace harness

// A test executable with a passing and a failing test for each kind of
// assertion, with and without notes. assertion_report_tests runs it and checks
// each failure's message, file and line. A line ending in `// at: NAME` is
// where the report for test NAME points.
#include <harness/harness.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ParseError {
  std::string text;
  const char* what() const noexcept { return text.c_str(); }
};

int parse_digit(std::string_view text) {
  if (text.size() != 1) throw std::invalid_argument("not one character");
  if (text[0] < '0' || text[0] > '9') throw ParseError{"not a digit"};
  return text[0] - '0';
}

HARNESS_TEST(pass_compare) {
  HARNESS_ASSERT_NE(1, 2);
  HARNESS_ASSERT_LT(-1, 0u);
  HARNESS_ASSERT_LE(2, 2);
  HARNESS_ASSERT_GT(std::string("b"), "a");
  HARNESS_ASSERT_GE(2.5, 2.5);
}

HARNESS_TEST(fail_ne) {
  HARNESS_ASSERT_NE(std::string("same"), "same");  // at: fail_ne
}

HARNESS_TEST(fail_lt) {
  const std::vector<int> queue(5);
  HARNESS_ASSERT_LT(queue.size(), 3);  // at: fail_lt
}

HARNESS_TEST(fail_le) {
  HARNESS_ASSERT_LE(0u, -1);  // at: fail_le
}

HARNESS_TEST(fail_gt) {
  HARNESS_ASSERT_GT("apple", "banana");  // at: fail_gt
}

HARNESS_TEST(fail_ge) {
  HARNESS_ASSERT_GE(std::nan(""), 0.0);  // at: fail_ge
}

HARNESS_TEST(pass_near) {
  HARNESS_ASSERT_NEAR(0.1 + 0.2, 0.3, 1e-15);
  HARNESS_ASSERT_NEAR(1e9 + 1, 1e9, harness::Tolerance{.rel = 1e-6});
}

HARNESS_TEST(fail_near_abs) {
  HARNESS_ASSERT_NEAR(std::sqrt(2.0), 1.41, 1e-3);  // at: fail_near_abs
}

HARNESS_TEST(fail_near_rel) {
  HARNESS_ASSERT_NEAR(1200.0, 1000.0, harness::Tolerance{.abs = 1, .rel = 0.125});  // at: fail_near_rel
}

HARNESS_TEST(fail_near_nan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  HARNESS_ASSERT_NEAR(nan, nan, 1.0);  // at: fail_near_nan
}

HARNESS_TEST(pass_text) {
  const std::string greeting = "hello there";
  HARNESS_ASSERT_CONTAINS(greeting, "lo th");
  HARNESS_ASSERT_STARTS_WITH(greeting, "hello");
  HARNESS_ASSERT_ENDS_WITH(greeting, 'e');
}

HARNESS_TEST(fail_contains) {
  const std::string greeting = "hello\tthere";
  HARNESS_ASSERT_CONTAINS(greeting, "world");  // at: fail_contains
}

HARNESS_TEST(fail_starts_with) {
  HARNESS_ASSERT_STARTS_WITH(std::string_view("dashboard"), "\"dash");  // at: fail_starts_with
}

HARNESS_TEST(fail_ends_with) {
  HARNESS_ASSERT_ENDS_WITH("line\n", '\r');  // at: fail_ends_with
}

HARNESS_TEST(pass_throws) {
  HARNESS_ASSERT_THROWS(parse_digit(""));
  HARNESS_ASSERT_THROWS_AS(parse_digit("x"), ParseError);
  HARNESS_ASSERT_THROWS_AS(parse_digit("12"), std::logic_error);
  HARNESS_ASSERT_THROWS_WITH(parse_digit("12"), std::invalid_argument, "one char");
  HARNESS_ASSERT_NO_THROW(parse_digit("7"));
}

HARNESS_TEST(fail_throws) {
  HARNESS_ASSERT_THROWS(parse_digit("7"));  // at: fail_throws
}

HARNESS_TEST(fail_throws_as) {
  HARNESS_ASSERT_THROWS_AS(parse_digit("12"), ParseError);  // at: fail_throws_as
}

HARNESS_TEST(fail_throws_with) {
  HARNESS_ASSERT_THROWS_WITH(parse_digit("x"), ParseError, "a number");  // at: fail_throws_with
}

HARNESS_TEST(fail_no_throw) {
  HARNESS_ASSERT_NO_THROW(parse_digit(""));  // at: fail_no_throw
}

int checked_digit(std::string_view text) {
  HARNESS_ASSERT_EQ(text.size(), 1);  // at: fail_assertion_passes_through
  return parse_digit(text);
}

// The inner assertion's failure is the report, not "threw harness::AssertionFailure".
HARNESS_TEST(fail_assertion_passes_through) { HARNESS_ASSERT_THROWS(checked_digit("12")); }

HARNESS_TEST(pass_notes) {
  HARNESS_NOTE("not shown");
  HARNESS_ASSERT(true) << "not shown either";
}

HARNESS_TEST(fail_notes) {
  HARNESS_NOTE("reading ", "config.ini");
  for (int row = 0; row < 3; ++row) {
    const harness::ScopedNote note("row ", row);
    HARNESS_ASSERT(row < 2) << "cell " << 'B' << row;  // at: fail_notes
  }
}

HARNESS_TEST(fail_explicit_with_note) {
  HARNESS_NOTE("step ", 2, " of ", 3);
  harness::fail("gave up");  // at: fail_explicit_with_note
}

}  // namespace

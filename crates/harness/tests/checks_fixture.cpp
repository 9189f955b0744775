// A test executable whose tests use the non-fatal checks: passing, failing
// once, failing several times, then failing an assertion or throwing.
// check_report_tests runs it and checks each test's whole failure. A line
// ending in `// at: NAME` is where a failure of test NAME points, in the order
// the failures come.
#include <harness/harness.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

int parse_digit(std::string_view text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') throw std::invalid_argument("not a digit");
  return text[0] - '0';
}

HARNESS_TEST(pass_checks) {
  const std::string greeting = "hello there";
  HARNESS_CHECK(!greeting.empty());
  HARNESS_CHECK_EQ(greeting.size(), 11u);
  HARNESS_CHECK_NE(greeting, "hello");
  HARNESS_CHECK_LT(1, 2);
  HARNESS_CHECK_LE(2, 2);
  HARNESS_CHECK_GT(-1, -2);
  HARNESS_CHECK_GE(0u, 0);
  HARNESS_CHECK_NEAR(0.1 + 0.2, 0.3, 1e-15);
  HARNESS_CHECK_CONTAINS(greeting, "lo th");
  HARNESS_CHECK_STARTS_WITH(greeting, "hello");
  HARNESS_CHECK_ENDS_WITH(greeting, 'e');
  HARNESS_CHECK_THROWS(parse_digit("x"));
  HARNESS_CHECK_THROWS_AS(parse_digit("x"), std::invalid_argument);
  HARNESS_CHECK_THROWS_WITH(parse_digit("x"), std::logic_error, "digit");
  HARNESS_CHECK_NO_THROW(parse_digit("7"));
}

// One failed check reports exactly as the assertion would have.
HARNESS_TEST(fail_one_check) {
  HARNESS_CHECK_EQ(parse_digit("4"), 5);  // at: fail_one_check
}

// Every kind fails once, and the body runs to its end.
HARNESS_TEST(fail_every_kind) {
  const std::string greeting = "hello";
  HARNESS_CHECK(greeting.empty());                                               // at: fail_every_kind
  HARNESS_CHECK_NE(greeting, "hello");                                           // at: fail_every_kind
  HARNESS_CHECK_LT(2, 1);                                                        // at: fail_every_kind
  HARNESS_CHECK_LE(2, 1);                                                        // at: fail_every_kind
  HARNESS_CHECK_GT(1, 2);                                                        // at: fail_every_kind
  HARNESS_CHECK_GE(1, 2);                                                        // at: fail_every_kind
  HARNESS_CHECK_NEAR(1.5, 1.0, 0.25);                                            // at: fail_every_kind
  HARNESS_CHECK_CONTAINS(greeting, "world");                                     // at: fail_every_kind
  HARNESS_CHECK_STARTS_WITH(greeting, 'x');                                      // at: fail_every_kind
  HARNESS_CHECK_ENDS_WITH(greeting, "hell");                                     // at: fail_every_kind
  HARNESS_CHECK_THROWS(parse_digit("1"));                                        // at: fail_every_kind
  HARNESS_CHECK_THROWS_AS(parse_digit("x"), std::out_of_range);                  // at: fail_every_kind
  HARNESS_CHECK_THROWS_WITH(parse_digit("x"), std::invalid_argument, "letter");  // at: fail_every_kind
  HARNESS_CHECK_NO_THROW(parse_digit(""));                                       // at: fail_every_kind
  HARNESS_CHECK_EQ(greeting, "the end");                                         // at: fail_every_kind
}

// The same line fails twice, each failure with the notes live at the time.
HARNESS_TEST(fail_in_loop_with_notes) {
  HARNESS_NOTE("table ", "squares");
  const std::vector<int> squares = {0, 1, 5, 9, 15};
  for (int i = 0; i < 5; ++i) {
    HARNESS_CHECK_EQ(squares[static_cast<std::size_t>(i)], i * i) << "row " << i;  // at: fail_in_loop_with_notes
  }
}

// A failed assertion after failed checks ends the test and comes last.
HARNESS_TEST(fail_check_then_assertion) {
  HARNESS_CHECK(1 + 1 == 3);   // at: fail_check_then_assertion
  HARNESS_ASSERT(2 + 2 == 5);  // at: fail_check_then_assertion
  HARNESS_CHECK(false);        // never reached
}

// So does an exception, located like any exception at the test's name.
HARNESS_TEST(fail_check_then_throw) {  // at: fail_check_then_throw
  HARNESS_CHECK_LT(3, 2);              // at: fail_check_then_throw
  throw std::runtime_error("disk full");
}

// A failed assertion inside a check's expression still ends the test.
HARNESS_TEST(fail_assertion_inside_check) {
  HARNESS_CHECK_NO_THROW([] { HARNESS_ASSERT_EQ(1, 2); }());  // at: fail_assertion_inside_check
  HARNESS_CHECK(false);                                       // never reached
}

// The expected failure is judged on the whole message.
HARNESS_TEST(pass_expected_failure_of_checks, {.expected_failure = {true, "right: 2"}}) {
  HARNESS_CHECK_EQ(1, 1);
  HARNESS_CHECK_EQ(3, 2);
}

// A check on a thread the test started has no test to fail: the process ends.
// Run it with --isolate --include-ignored.
HARNESS_TEST(check_off_the_test_thread, {.ignored = true, .ignore_message = "aborts: needs --isolate"}) {
  std::thread([] { HARNESS_CHECK_EQ(1, 2); }).join();  // at: check_off_the_test_thread
}

}  // namespace

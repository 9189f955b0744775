// A test executable whose tests have a fixture: one that sets up and tears
// down, one whose set-up fails an assertion or throws, and one whose tear-down
// fails a check. fixture_report_tests runs it and checks each report. A line
// ending in `// at: NAME` is where a failure of test NAME points, in the
// order the failures come.
#include <harness/harness.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Says on standard output when it sets up and tears down, so that the
// isolated report shows the order.
struct Shelf {
  Shelf() : books{"Emma", "Ulysses"} { std::puts("set up"); }
  ~Shelf() { std::puts("torn down"); }
  Shelf(const Shelf&) = delete;
  Shelf& operator=(const Shelf&) = delete;

  std::vector<std::string> books;
};

HARNESS_TEST_F(Shelf, pass_with_fixture) {
  std::puts("body");
  HARNESS_ASSERT_EQ(fixture.books.size(), 2u);
  fixture.books.clear();  // the next test has a shelf of its own
}

HARNESS_TEST_F(Shelf, pass_with_a_fresh_fixture) { HARNESS_ASSERT_EQ(fixture.books.size(), 2u); }

// The tear-down runs after a failed body too.
HARNESS_TEST_F(Shelf, fail_in_body) {
  std::puts("body");
  HARNESS_ASSERT_EQ(fixture.books.front(), "Dubliners");  // at: fail_in_body
}

struct AssertingSetUp {
  AssertingSetUp() {
    HARNESS_ASSERT(std::string("db").empty()) << "opening the database";  // at: fail_set_up_assertion
  }
};

HARNESS_TEST_F(AssertingSetUp, fail_set_up_assertion) { std::puts("body must not run"); }

struct ThrowingSetUp {
  ThrowingSetUp() { throw std::runtime_error("no database"); }
};

HARNESS_TEST_F(ThrowingSetUp, fail_set_up_throws) {  // at: fail_set_up_throws
  std::puts("body must not run");
}

// A destructor cannot throw: the tear-down verifies with checks.
struct CheckedTearDown {
  ~CheckedTearDown() { HARNESS_CHECK_EQ(open_files, 0) << "tear-down"; }  // at: fail_tear_down_check
  int open_files = 0;
};

HARNESS_TEST_F(CheckedTearDown, fail_tear_down_check) {
  HARNESS_CHECK(fixture.open_files == 1);  // at: fail_tear_down_check
  fixture.open_files = 2;
}

// Options come third, as the second argument of HARNESS_TEST.
HARNESS_TEST_F(Shelf, pass_expected_failure_with_fixture, {.expected_failure = {true, "Emma"}}) {
  HARNESS_ASSERT(fixture.books.empty()) << fixture.books.front();
}

}  // namespace

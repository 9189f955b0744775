// The non-fatal checks in process: each reports as its assertion twin, goes
// on after failing, evaluates its arguments once, and records only into the
// running test of its own thread.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "failure_of.hpp"
#include "harness/assert.hpp"
#include "run/current_test.hpp"

namespace harness_tests {
namespace {

// The failure the checks in `statement` leave, as a running test would.
std::optional<harness::Failure> recorded_by(const std::function<void()>& statement) {
  // The context has to exist before the statement runs, since the checks record into the one
  // living on this thread. Passing std::nullopt to finish means that the body itself ended without
  // a failure, so the result is empty unless a check failed.
  harness::TestContext context;
  statement();
  return context.finish(std::nullopt);
}

int parse_digit(const std::string& text) {
  // Exactly one character from 0 to 9 is accepted: "1" returns 1, while "x" and "" throw. The
  // twins about exceptions need both outcomes.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') throw std::invalid_argument("not a digit");
  return text[0] - '0';
}

// One false claim written both ways; `kind` names the pair in the trace when the two reports
// differ.
struct Twins {
  const char* kind;
  std::function<void()> assertion;
  std::function<void()> check;
};

// Each pair fails: the check's record must equal the assertion's report.
const std::vector<Twins>& failing_twins() {
  // Being static, `text` can be used in the lambdas without a capture, and it lives as long as the
  // list that is returned by reference.
  static const std::string text = "hello";
  static const std::vector<Twins> twins{
      {"condition", [] { HARNESS_ASSERT(text.empty()); }, [] { HARNESS_CHECK(text.empty()); }},
      {"eq", [] { HARNESS_ASSERT_EQ(text, "help"); }, [] { HARNESS_CHECK_EQ(text, "help"); }},
      {"ne", [] { HARNESS_ASSERT_NE(text.size(), 5); }, [] { HARNESS_CHECK_NE(text.size(), 5); }},
      {"lt", [] { HARNESS_ASSERT_LT(-1, -2); }, [] { HARNESS_CHECK_LT(-1, -2); }},
      {"le", [] { HARNESS_ASSERT_LE(0u, -1); }, [] { HARNESS_CHECK_LE(0u, -1); }},
      {"gt", [] { HARNESS_ASSERT_GT("a", "b"); }, [] { HARNESS_CHECK_GT("a", "b"); }},
      {"ge", [] { HARNESS_ASSERT_GE(1.5, 2); }, [] { HARNESS_CHECK_GE(1.5, 2); }},
      {"near", [] { HARNESS_ASSERT_NEAR(1.0, 1.1, harness::Tolerance{.rel = 0.01}); },
       [] { HARNESS_CHECK_NEAR(1.0, 1.1, harness::Tolerance{.rel = 0.01}); }},
      {"contains", [] { HARNESS_ASSERT_CONTAINS(text, "lol"); }, [] { HARNESS_CHECK_CONTAINS(text, "lol"); }},
      {"starts with", [] { HARNESS_ASSERT_STARTS_WITH(text, "el"); }, [] { HARNESS_CHECK_STARTS_WITH(text, "el"); }},
      {"ends with", [] { HARNESS_ASSERT_ENDS_WITH(text, '\n'); }, [] { HARNESS_CHECK_ENDS_WITH(text, '\n'); }},
      {"throws", [] { HARNESS_ASSERT_THROWS(parse_digit("1")); }, [] { HARNESS_CHECK_THROWS(parse_digit("1")); }},
      {"throws as", [] { HARNESS_ASSERT_THROWS_AS(parse_digit("x"), std::domain_error); },
       [] { HARNESS_CHECK_THROWS_AS(parse_digit("x"), std::domain_error); }},
      {"throws with", [] { HARNESS_ASSERT_THROWS_WITH(parse_digit("x"), std::invalid_argument, "digits"); },
       [] { HARNESS_CHECK_THROWS_WITH(parse_digit("x"), std::invalid_argument, "digits"); }},
      {"no throw", [] { HARNESS_ASSERT_NO_THROW(parse_digit("")); }, [] { HARNESS_CHECK_NO_THROW(parse_digit("")); }},
      {"streamed note", [] { HARNESS_ASSERT(false) << "row " << 3; }, [] { HARNESS_CHECK(false) << "row " << 3; }},
      {"scoped note",
       [] {
         HARNESS_NOTE("file ", text);
         HARNESS_ASSERT_EQ(1, 2);
       },
       [] {
         HARNESS_NOTE("file ", text);
         HARNESS_CHECK_EQ(1, 2);
       }},
  };
  return twins;
}

TEST(Check, RecordsWhatItsAssertionTwinWouldRaise) {
  for (const Twins& twins : failing_twins()) {
    SCOPED_TRACE(twins.kind);
    const std::optional<std::string> raised = failure_of(twins.assertion);
    ASSERT_TRUE(raised.has_value());
    const std::optional<harness::Failure> recorded = recorded_by(twins.check);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->message, *raised);
    // The line is left out of the comparison, as some twins are written on different lines.
    EXPECT_EQ(recorded->file, UNIT_TESTS_RELATIVE "/check_tests.cpp");
  }
}

TEST(Check, GoesOnAfterFailingAndRecordsEachFailureWhereItHappened) {
  int reached = 0;
  // The first check stands two lines below this one and the last failing check three lines after
  // that. The expected message is built from these distances, so a line added in between breaks
  // the test.
  const int first_line = __LINE__ + 2;
  const std::optional<harness::Failure> failure = recorded_by([&] {
    HARNESS_CHECK(reached == 1);
    ++reached;
    HARNESS_CHECK_EQ(reached, 1);  // holds
    HARNESS_CHECK_EQ(reached, 2) << "second";
    ++reached;
  });
  EXPECT_EQ(reached, 2);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->line, first_line);
  // The first failure gives the record its file and line, and its text carries no location. The
  // later one is appended on a new line behind its own file and line. Its left side is 1, since
  // `reached` was raised once between the two.
  EXPECT_EQ(failure->message, "assertion failed: reached == 1\n  with: 0 == 1\n" UNIT_TESTS_RELATIVE
                              "/check_tests.cpp:" +
                                  std::to_string(first_line + 3) +
                                  ": assertion `left == right` failed: reached == 2\n"
                                  "  left: 1\n right: 2\n  note: second");
}

// A check failing while another's note is built is recorded first, each
// failure with its own note.
TEST(Check, AFailureInAnotherCheckNoteKeepsItsOwnNote) {
  const auto part = [] {
    HARNESS_CHECK_EQ(2, 3) << "inner";
    return "outer";
  };
  // Names the next line, where the outer check stands; the two lines must stay together.
  const int line = __LINE__ + 1;
  const auto failure = recorded_by([&] { HARNESS_CHECK(false) << part(); });
  ASSERT_TRUE(failure.has_value());
  // The inner failure, recorded first, stands without a location in the text, and the outer one
  // follows with its file and line.
  EXPECT_EQ(failure->message,
            "assertion `left == right` failed: 2 == 3\n  left: 2\n right: 3\n  note: inner\n" UNIT_TESTS_RELATIVE
            "/check_tests.cpp:" +
                std::to_string(line) + ": assertion failed: false\n  note: outer");
}

TEST(Check, RecordsNothingWhenEveryCheckHolds) {
  // The last check holds for a thrown int, so what is thrown need not derive from std::exception.
  EXPECT_EQ(recorded_by([] {
              HARNESS_CHECK(true);
              HARNESS_CHECK_EQ(1, 1);
              HARNESS_CHECK_THROWS(throw 1);
            }),
            std::nullopt);
}

// A failed assertion inside a check's expression is not the check's to
// record: it ends the statement, as it ends the test.
TEST(Check, LetsAFailedAssertionThrough) {
  harness::TestContext context;
  EXPECT_EQ(failure_of([] { HARNESS_CHECK_NO_THROW([] { HARNESS_ASSERT(1 > 2); }()); }), "assertion failed: 1 > 2");
  // The assertion's failure reached failure_of alone. Had the check recorded it as well, one
  // failure would be reported twice.
  EXPECT_EQ(context.finish(std::nullopt), std::nullopt);
}

TEST(Check, EvaluatesEachArgumentAndItsNoteOnce) {
  // With 1 both checks hold. With 2 both fail, as 1 is not 2 and the distance of 1 is more than
  // the tolerance of 0.5. Either way each argument counter must reach 2, one for each check, while
  // the note is evaluated only on failure: 0 times, then 2.
  for (const int right : {1, 2}) {
    int left_calls = 0, right_calls = 0, note_calls = 0;
    const auto failure = recorded_by([&] {
      // The parentheses make each comma expression a single macro argument, which counts the
      // evaluation and then yields the value.
      HARNESS_CHECK_EQ((++left_calls, 1), (++right_calls, right)) << (++note_calls);
      HARNESS_CHECK_NEAR((++left_calls, 1.0), (++right_calls, right), 0.5) << (++note_calls);
    });
    EXPECT_EQ(failure.has_value(), right == 2);
    EXPECT_EQ(left_calls, 2);
    EXPECT_EQ(right_calls, 2);
    EXPECT_EQ(note_calls, right == 2 ? 2 : 0);
  }
}

// The check is one statement: an `else` after it and a brace-less `if`
// before it bind as they read.
TEST(Check, IsOneStatement) {
  // From 0, the first check fails and its `else` is skipped, the second `if` is false, and the
  // increment gives 1. An 11 would mean that the `else` had run too, and a 0 that the increment
  // had been skipped.
  int branch = 0;
  const auto failure = recorded_by([&] {
    if (branch == 0) HARNESS_CHECK_EQ(branch, 1);
    else branch = 10;
    if (branch == 5) HARNESS_CHECK(false);
    ++branch;
  });
  EXPECT_EQ(branch, 1);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "assertion `left == right` failed: branch == 1\n  left: 0\n right: 1");
}

// A context made while another lives takes the checks until it ends.
TEST(TestContext, InnerContextHidesTheOuterUntilItEnds) {
  // `outer` stays alive while recorded_by makes and ends a context of its own, so its record must
  // hold the first and third checks but not the second. Those two stand two lines apart, and the
  // expected message adds 2 to the recorded line: keep that distance.
  harness::TestContext outer;
  HARNESS_CHECK(1 == 2);  // outer, before
  const std::optional<harness::Failure> inner = recorded_by([] { HARNESS_CHECK(2 == 3); });
  HARNESS_CHECK(3 == 4);  // outer, after
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->message, "assertion failed: 2 == 3");
  const std::optional<harness::Failure> failure = outer.finish(std::nullopt);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "assertion failed: 1 == 2\n" UNIT_TESTS_RELATIVE "/check_tests.cpp:" +
                                  std::to_string(failure->line + 2) + ": assertion failed: 3 == 4");
}

// How the body ended comes after the checks; alone, it is the failure unchanged.
TEST(TestContext, BodysOwnFailureComesLast) {
  {
    // The block ends this context before the next one is made, so the second case starts with
    // nothing recorded.
    harness::TestContext context;
    const std::optional<harness::Failure> failure = context.finish(harness::Failure{"test threw int", "a.cpp", 3});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "test threw int");
    EXPECT_EQ(failure->file, "a.cpp");
    EXPECT_EQ(failure->line, 3);
  }
  harness::TestContext context;
  HARNESS_CHECK(1 == 2);
  const std::optional<harness::Failure> failure = context.finish(
      harness::Failure{"assertion failed: x\n  note: y", "b.cpp", 9});
  ASSERT_TRUE(failure.has_value());
  // The check was recorded first, so the failure takes its place from the check. The body's
  // failure keeps its own place as the prefix "b.cpp:9: ", and its note stays attached to it.
  EXPECT_EQ(failure->file, UNIT_TESTS_RELATIVE "/check_tests.cpp");
  EXPECT_EQ(failure->message, "assertion failed: 1 == 2\nb.cpp:9: assertion failed: x\n  note: y");
}

TEST(CheckDeathTest, OffATestThreadEndsTheProcessWithTheFailure) {
  // No TestContext lives here, and that is what makes the failed check end the process.
  // EXPECT_DEATH runs the statement in a child process and matches what it writes to stderr
  // against a regular expression, hence [0-9]+ for the line number.
  EXPECT_DEATH(HARNESS_CHECK_EQ(1, 2) << "why",
               "error: a check failed on a thread that is running no test; checks belong to the thread that runs "
               "the test\n" UNIT_TESTS_RELATIVE
               "/check_tests.cpp:[0-9]+: assertion `left == right` failed: 1 == 2\n"
               "  left: 1\n right: 2\n  note: why\n");
}

}  // namespace
}  // namespace harness_tests

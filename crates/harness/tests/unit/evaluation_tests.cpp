// Every assertion macro evaluates each argument exactly once, whether its
// check holds or fails, and stands as one statement wherever a statement can.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "failure_of.hpp"
#include "harness/assert.hpp"

namespace harness_tests {
namespace {

// Counts its calls and returns the argument it was given.
struct Probe {
  int calls = 0;
  template <class T>
  T operator()(T value) {
    ++calls;
    return value;
  }
};

// Runs `statement`, which uses each of `probes` once as an argument, and
// expects each probe called exactly once and the statement to hold or fail.
template <class Statement>
void expect_once(Statement statement, bool holds, std::initializer_list<const Probe*> probes) {
  const std::optional<std::string> failure = failure_of(statement);
  EXPECT_EQ(!failure, holds) << failure.value_or("");
  for (const Probe* probe : probes) EXPECT_EQ(probe->calls, 1);
}

TEST(EvaluatesOnce, Condition) {
  for (const bool holds : {true, false}) {
    Probe p;
    expect_once([&] { HARNESS_ASSERT(p(holds)); }, holds, {&p});
  }
}

// A condition that is one comparison shows both values, still evaluating each once.
TEST(EvaluatesOnce, ComparisonInACondition) {
  for (const int right : {1, 2}) {
    Probe a, b;
    expect_once([&] { HARNESS_ASSERT(a(1) == b(right)); }, right == 1, {&a, &b});
    Probe c, d;
    expect_once([&] { HARNESS_ASSERT(c(1) < d(right)); }, right == 2, {&c, &d});
  }
}

TEST(EvaluatesOnce, Comparisons) {
  for (const int right : {1, 2}) {  // 1 == 1 holds, 1 == 2 fails, and the other way round for !=
    const bool same = right == 1;
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_EQ(a(1), b(right)); }, same, {&a, &b});
    }
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_NE(a(1), b(right)); }, !same, {&a, &b});
    }
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_LT(a(1), b(right)); }, !same, {&a, &b});
    }
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_LE(a(right), b(1)); }, same, {&a, &b});
    }
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_GT(a(right), b(1)); }, !same, {&a, &b});
    }
    {
      Probe a, b;
      expect_once([&] { HARNESS_ASSERT_GE(a(1), b(right)); }, same, {&a, &b});
    }
  }
}

TEST(EvaluatesOnce, Near) {
  for (const double right : {1.0, 2.0}) {
    {
      Probe a, b, tolerance;
      expect_once([&] { HARNESS_ASSERT_NEAR(a(1.0), b(right), tolerance(0.5)); }, right == 1.0, {&a, &b, &tolerance});
    }
    {
      Probe a, b, tolerance;
      expect_once([&] { HARNESS_ASSERT_NEAR(a(1.0), b(right), tolerance(harness::Tolerance{.abs = 0.5})); },
                  right == 1.0, {&a, &b, &tolerance});
    }
  }
}

TEST(EvaluatesOnce, TextChecks) {
  for (const std::string part : {"he", "xx"}) {
    const bool found = part == "he";
    {
      Probe text, wanted;
      expect_once([&] { HARNESS_ASSERT_CONTAINS(text(std::string("hello")), wanted(part)); }, found, {&text, &wanted});
    }
    {
      Probe text, wanted;
      expect_once([&] { HARNESS_ASSERT_STARTS_WITH(text(std::string("hello")), wanted(part)); }, found,
                  {&text, &wanted});
    }
    {
      Probe text, wanted;
      expect_once([&] { HARNESS_ASSERT_ENDS_WITH(text(std::string("ohe")), wanted(part)); }, found, {&text, &wanted});
    }
  }
}

int throw_if(bool yes) {
  if (yes) throw std::runtime_error("thrown");
  return 0;
}

TEST(EvaluatesOnce, ExceptionChecks) {
  for (const bool throws : {true, false}) {
    {
      Probe p;
      expect_once([&] { HARNESS_ASSERT_THROWS(throw_if(p(throws))); }, throws, {&p});
    }
    {
      Probe p;
      expect_once([&] { HARNESS_ASSERT_THROWS_AS(throw_if(p(throws)), std::runtime_error); }, throws, {&p});
    }
    {
      Probe p, part;
      expect_once([&] { HARNESS_ASSERT_THROWS_WITH(throw_if(p(throws)), std::runtime_error, part("thr")); }, throws,
                  {&p, &part});
    }
    {
      Probe p;
      expect_once([&] { HARNESS_ASSERT_NO_THROW(throw_if(p(throws))); }, !throws, {&p});
    }
  }
}

// One statement: an `else` after a macro belongs to the `if` before it, and a
// macro is the whole body of a brace-less `if`, loop or case.
TEST(Statement, BindsAsItReads) {
  int branch = 0;
  for (const bool condition : {true, false}) {
    if (condition) HARNESS_ASSERT(condition);
    else branch = 1;
  }
  EXPECT_EQ(branch, 1);

  int checked = 0;
  for (int i = 0; i < 3; ++i) HARNESS_ASSERT_LT(checked++, 3);
  EXPECT_EQ(checked, 3);

  switch (checked) {
    case 3: HARNESS_ASSERT_EQ(checked, 3) << "in a case"; break;
    default: ADD_FAILURE();
  }

  if (checked == 0) HARNESS_ASSERT(false);  // a brace-less `if` with no `else`
}

// A check inside another's argument, as in a lambda, neither shadows nor clashes.
TEST(Statement, NestsInsideAnotherAssertion) {
  EXPECT_EQ(failure_of([] {
              HARNESS_ASSERT_THROWS_AS([] { HARNESS_ASSERT_EQ(1, 2) << "inner"; }(), harness::AssertionFailure);
              HARNESS_ASSERT_EQ(
                  [] {
                    HARNESS_ASSERT(true);
                    return 1;
                  }(),
                  2);
            }),
            "assertion `left == right` failed: [] { HARNESS_ASSERT(true); return 1; }() == 2\n  left: 1\n right: 2");
}

}  // namespace
}  // namespace harness_tests

// The comparing assertions in process: which pairs each comparison lets
// through and the exact report of those it does not; nearness at its edges
// (equal, infinite, NaN, relative to the larger magnitude); text containment.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "failure_of.hpp"
#include "harness/assert.hpp"

namespace harness_tests {
namespace {

using namespace std::string_literals;

// The display_name overload sits in the enumeration's own namespace, and its return values, Red
// and Green, are the debug forms that the enumeration case below expects in a report.
enum class Light : std::uint8_t { Red, Green };
constexpr std::string_view display_name(Light light) { return light == Light::Red ? "Red" : "Green"; }

// How `a` relates to `b`, and which of ==, !=, <, <=, >, >= hold for it.
enum class Relation { Less, Same, Greater, Unordered };
// A row is picked by casting a Relation to its number, so the rows must stay in the order of the
// enumerators; the columns follow the indexes 0 to 5 that expect_relation passes. Unordered is
// what a NaN gives: of the six comparisons, != alone holds.
constexpr std::array<std::array<bool, 6>, 4> holding{{
    {false, true, true, true, false, false},    // Less
    {true, false, false, true, false, true},    // Same
    {false, true, false, false, true, true},    // Greater
    {false, true, false, false, false, false},  // Unordered
}};

// Runs all six comparisons on `a` and `b`: those that hold pass, the others
// fail with the report showing `left` and `right` as the debug forms.
template <class A, class B>
void expect_relation(const A& a, const B& b, Relation relation, const std::string& left, const std::string& right) {
  const std::array<bool, 6>& row = holding[static_cast<std::size_t>(relation)];
  // Checks one comparison: `index` is its column in the row and `failure` the captured report, or
  // nullopt when the assertion passed. For 1 and 2 with Less, column 0 is false, so == must fail
  // with "a == b", left 1 and right 2, while column 2 is true, so < must give nullopt.
  const auto expect = [&](std::size_t index, const std::string& symbol, const std::optional<std::string>& failure) {
    SCOPED_TRACE(symbol);
    if (row[index]) {
      EXPECT_EQ(failure, std::nullopt);
    } else {
      // The report quotes the argument expressions, and inside this template those are the
      // parameter names a and b, whatever the caller passed. The values therefore show up in the
      // left and right lines alone.
      EXPECT_EQ(failure, "assertion `left " + symbol + " right` failed: a " + symbol + " b\n  left: " + left +
                             "\n right: " + right);
    }
  };
  // Each assertion is a macro with its operator built in, so the six are spelled out rather than
  // looped over. The index, the symbol and the macro on a line must agree, or the wrong column of
  // the table is checked.
  expect(0, "==", failure_of([&] { HARNESS_ASSERT_EQ(a, b); }));
  expect(1, "!=", failure_of([&] { HARNESS_ASSERT_NE(a, b); }));
  expect(2, "<", failure_of([&] { HARNESS_ASSERT_LT(a, b); }));
  expect(3, "<=", failure_of([&] { HARNESS_ASSERT_LE(a, b); }));
  expect(4, ">", failure_of([&] { HARNESS_ASSERT_GT(a, b); }));
  expect(5, ">=", failure_of([&] { HARNESS_ASSERT_GE(a, b); }));
}

TEST(Compare, NumbersAndEnumerations) {
  using enum Relation;
  expect_relation(1, 2, Less, "1", "2");
  expect_relation(2, 2, Same, "2", "2");
  expect_relation(3, 2, Greater, "3", "2");
  expect_relation(0.5, 1.5, Less, "0.5", "1.5");
  // The two zeros compare equal yet print differently, so the reports of the failing !=, < and >
  // must show -0 on the left and 0 on the right.
  expect_relation(-0.0, 0.0, Same, "-0", "0");
  // NaN is tried on each side, since an implementation that derives >= from "not less", for
  // instance, would wrongly let the pair through.
  expect_relation(std::numeric_limits<double>::quiet_NaN(), 1.0, Unordered, "nan", "1");
  expect_relation(1.0, std::numeric_limits<double>::quiet_NaN(), Unordered, "1", "nan");
  expect_relation(Light::Red, Light::Green, Less, "Red", "Green");
  // A single character is shown like text, in double quotes, not as a number.
  expect_relation('a', 'b', Less, "\"a\"", "\"b\"");
  expect_relation(true, false, Greater, "true", "false");
}

// By value, not by the usual arithmetic conversions, which make -1 == UINT_MAX.
TEST(Compare, IntegersOfMixedSignednessByValue) {
  using enum Relation;
  expect_relation(-1, 0u, Less, "-1", "0");
  // Converted to unsigned, -1 would become 4294967295 and the pair would count as Same; by value
  // it is Less.
  expect_relation(-1, UINT_MAX, Less, "-1", "4294967295");
  expect_relation(std::numeric_limits<std::uint64_t>::max(), std::int64_t{-1}, Greater, "18446744073709551615", "-1");
  expect_relation(std::size_t{3}, 3, Same, "3", "3");
  // Both 8-bit values have the same bit pattern, 0x80, but mean -128 and 128. The expected forms
  // also pin that 8-bit integers are printed as numbers and not as characters.
  expect_relation(std::int8_t{-128}, std::uint8_t{128}, Less, "-128", "128");
}

TEST(Compare, TextAsTextWhereverItIsStored) {
  using enum Relation;
  // The same text is held in two separate places, so a comparison of addresses would find the
  // operands different; Same requires that the characters are compared.
  const std::string copy = "same";
  const char buffer[] = "same";
  expect_relation(buffer, copy.c_str(), Same, "\"same\"", "\"same\"");
  expect_relation("abc", std::string("abd"), Less, "\"abc\"", "\"abd\"");
  expect_relation(std::string_view("ab"), "a", Greater, "\"ab\"", "\"a\"");
  // The length is given because a view built from the literal alone would stop at the NUL: both
  // sides would be "a" and compare equal. The differing byte comes after the NUL, so the
  // comparison has to read past it.
  expect_relation(std::string_view("a\0b", 3), std::string_view("a\0c", 3), Less, R"("a\0b")", R"("a\0c")");
  // Bytes compare as unsigned: 0xc3 is above 'e' (0x65), though as a signed char it would be
  // negative and sort before it. The well-formed UTF-8 character is shown as it is, whereas the
  // newline is escaped.
  expect_relation("\xc3\xa9", "e\n", Greater, "\"\xc3\xa9\"", R"("e\n")");
}

// A null character pointer holds no text: equal only to another, before any text.
TEST(Compare, NullCharacterPointerIsNoText) {
  using enum Relation;
  const char* none = nullptr;
  const char* other_none = nullptr;
  char* mutable_none = nullptr;
  expect_relation(none, other_none, Same, "nullptr", "nullptr");
  // Null and the empty text are distinct, and null comes first; its form is the bare word nullptr,
  // without quotes.
  expect_relation(none, "", Less, "nullptr", "\"\"");
  expect_relation(std::string("x"), mutable_none, Greater, "\"x\"", "nullptr");
}

#define COMPARE_TESTS_SIX 6
// Braces, unlike parentheses, do not shield a comma from the preprocessor. Once this macro is
// expanded, handing the result on to another macro as a single parameter would split it into two
// arguments.
#define COMPARE_TESTS_PAIR \
  std::pair { 1, 2 }

// In the report the arguments stand as written, macros unexpanded; an argument
// expanding to a comma is still one argument.
TEST(Compare, ArgumentsAsWritten) {
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_EQ(COMPARE_TESTS_SIX, 7); }),
            "assertion `left == right` failed: COMPARE_TESTS_SIX == 7\n  left: 6\n right: 7");
  // The plain assertion shows both sides of the condition as well: the first line keeps the source
  // text, and the `with` line has the values, 6 == 7.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT(COMPARE_TESTS_SIX == 7); }),
            "assertion failed: COMPARE_TESTS_SIX == 7\n  with: 6 == 7");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(COMPARE_TESTS_SIX, 7, 0.5); }),
            "assertion `left near right` failed: COMPARE_TESTS_SIX near 7 within 0.5\n"
            "  left: 6\n right: 7\n  diff: 1\n limit: 0.5");
  // The condition 6 == 6 selects "x", which "five" does not contain, so the assertion fails and
  // the report shows the whole conditional expression beside the value it gave.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_CONTAINS("five", COMPARE_TESTS_SIX == 6 ? "x" : "y"); }),
            "assertion `text contains part` failed: \"five\" contains COMPARE_TESTS_SIX == 6 ? \"x\" : \"y\"\n"
            "  text: \"five\"\n  part: \"x\"");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_EQ(COMPARE_TESTS_PAIR, std::pair(1, 2)); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NE(COMPARE_TESTS_PAIR, std::pair(1, 2)); }),
            "assertion `left != right` failed: COMPARE_TESTS_PAIR != std::pair(1, 2)\n"
            "  left: (1, 2)\n right: (1, 2)");
}

// One row of the table below; `near` is the expected verdict, true when the assertion must pass.
struct NearCase {
  double left;
  double right;
  double abs;
  bool near;
};

TEST(Near, AbsoluteTolerance) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // Equal infinities need a check for equality first, since inf - inf is NaN and no limit admits
  // that. For inf and 1e308 the difference is inf, and a bare `difference <= limit` with an
  // infinite limit would accept it. The 0.5 edge is exact because 1.0 and 1.5 have exact binary
  // forms.
  const NearCase cases[] =
      {
          {1.0, 1.0 + 1e-10, 1e-9, true}, {1.0 + 1e-10, 1.0, 1e-9, true},
          {1.0, 1.5, 0.5, true},  // a difference equal to the tolerance is near
          {1.0, 1.5, 0.4999, false},      {-1.0, 1.0, 1.5, false},
          {2.0, 2.0, -1.0, true},  // equal whatever the tolerance
          {2.0, 2.5, -1.0, false},        {inf, inf, 0.0, true},
          {-inf, -inf, 0.0, true},        {inf, -inf, inf, false},
          {inf, 1e308, inf, false},  // a finite number is near no infinity
          {nan, nan, inf, false},         {nan, 1.0, inf, false},
          {1.0, 1.1, nan, false},
      };
  for (const NearCase& c : cases) {
    // std::to_string prints six decimals, so 1.0 + 1e-10 appears as 1.000000 and a tolerance of
    // 1e-9 as 0.000000; tell such rows apart by their order in the table.
    SCOPED_TRACE(std::to_string(c.left) + " near " + std::to_string(c.right) + " within " + std::to_string(c.abs));
    const std::optional<std::string> failure = failure_of([&] { HARNESS_ASSERT_NEAR(c.left, c.right, c.abs); });
    EXPECT_EQ(!failure, c.near) << failure.value_or("");
  }
}

TEST(Near, RelativeToTheLargerMagnitude) {
  struct Case {
    double left;
    double right;
    harness::Tolerance tolerance;
    bool near;
  };
  // The limit is the larger of abs and rel times the larger magnitude. For 1e9 + 1 and 1e9 the
  // difference is 1: rel 1e-6 allows about 1000, but rel 1e-12 allows 0.001, which leaves abs 0.5
  // as the limit, and that is too small. In the last row both the difference and the limit
  // overflow to infinity, and the pair must still not be near.
  const Case cases[] = {
      {100.0, 101.0, {.rel = 0.01}, true},  // 1 <= 0.01 * 101
      {101.0, 100.0, {.rel = 0.01}, true},  // the same either way round
      {100.0, 102.0, {.rel = 0.01}, false},
      {-100.0, -101.0, {.rel = 0.01}, true},
      {0.0, 1e-300, {.rel = 0.5}, false},  // nothing but zero is relatively near zero
      {0.0, 1e-300, {.abs = 1e-299, .rel = 0.5}, true},
      {1e9 + 1, 1e9, {.abs = 0.5, .rel = 1e-6}, true},  // the larger of the two limits
      {1e9 + 1, 1e9, {.abs = 0.5, .rel = 1e-12}, false},
      {std::numeric_limits<double>::infinity(), 1.0, {.rel = 1.0}, false},
      {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), {.rel = 3.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " near " + std::to_string(c.right));
    const std::optional<std::string> failure = failure_of([&] { HARNESS_ASSERT_NEAR(c.left, c.right, c.tolerance); });
    EXPECT_EQ(!failure, c.near) << failure.value_or("");
  }
}

// Each number keeps its own debug form; the difference and limit are in the common type.
TEST(Near, OtherArithmeticTypes) {
  // 0.1f differs from the double 0.1 by about 1.5e-9, so the pair is not equal but lies well
  // within 1e-7.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(0.1f, 0.1, 1e-7); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(3, 5, 2); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(1.0L, 1.0L + 1e-12L, 1e-11); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(0.5f, 0.75f, 0.125f); }),
            "assertion `left near right` failed: 0.5f near 0.75f within 0.125f\n"
            "  left: 0.5\n right: 0.75\n  diff: 0.25\n limit: 0.125");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NEAR(3, 6, 2); }),
            "assertion `left near right` failed: 3 near 6 within 2\n  left: 3\n right: 6\n  diff: 3\n limit: 2");
}

// Selects the macro for a table row, as a macro cannot be stored in the table itself.
enum class Find { Contains, StartsWith, EndsWith };

TEST(TextChecks, FindThePartWhereTheyLook) {
  struct Case {
    Find find;
    const char* text;
    std::string_view part;
    bool found;
  };
  using enum Find;
  // A null text fails even for the empty part, while the empty text contains it: no text is not
  // the same as empty text.
  const Case cases[] = {
      {Contains, "hello", "ell", true},   {Contains, "hello", "hello", true}, {Contains, "hello", "", true},
      {Contains, "", "", true},           {Contains, "hello", "lol", false},  {Contains, "hello", "hello!", false},
      {Contains, nullptr, "", false},     {StartsWith, "hello", "he", true},  {StartsWith, "hello", "", true},
      {StartsWith, "hello", "el", false}, {StartsWith, "he", "hello", false}, {StartsWith, nullptr, "", false},
      {EndsWith, "hello", "lo", true},    {EndsWith, "hello", "", true},      {EndsWith, "hello", "he", false},
      {EndsWith, "lo", "hello", false},   {EndsWith, nullptr, "", false},
  };
  for (const Case& c : cases) {
    // Building a std::string from a null pointer is undefined, so the trace puts a word in its
    // place.
    SCOPED_TRACE(std::string(c.text ? c.text : "nullptr") + " / " + std::string(c.part));
    const std::optional<std::string> failure = failure_of([&] {
      switch (c.find) {
        case Contains: HARNESS_ASSERT_CONTAINS(c.text, c.part); break;
        case StartsWith: HARNESS_ASSERT_STARTS_WITH(c.text, c.part); break;
        case EndsWith: HARNESS_ASSERT_ENDS_WITH(c.text, c.part); break;
      }
    });
    EXPECT_EQ(!failure, c.found) << failure.value_or("");
  }
}

TEST(TextChecks, ReportBothTextsQuotedAndEscaped) {
  const std::string_view with_nul("a\0b", 3);
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_CONTAINS(with_nul, std::string_view("\0b", 2)); }), std::nullopt);
  // The part may be a single character: the first line keeps 'c' as written in the source, and the
  // part line shows it as the text "c".
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_CONTAINS(with_nul, 'c'); }),
            "assertion `text contains part` failed: with_nul contains 'c'\n"
            R"(  text: "a\0b")"
            "\n"
            R"(  part: "c")");
  const char* none = nullptr;
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_STARTS_WITH(none, ""); }),
            "assertion `text starts with part` failed: none starts with \"\"\n  text: nullptr\n  part: \"\"");
  // The first line repeats the source spelling, hence the doubled backslashes in the expected
  // string. In the part line, the byte 0xff, which cannot occur in UTF-8, comes out as an escape.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_ENDS_WITH(std::string("tab\t"), "\xff"); }),
            "assertion `text ends with part` failed: std::string(\"tab\\t\") ends with \"\\xff\"\n"
            R"(  text: "tab\t")"
            "\n"
            R"(  part: "\xff")");
}

}  // namespace
}  // namespace harness_tests

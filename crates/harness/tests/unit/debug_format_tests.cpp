// The debug form of values of every kind, the values a plain condition shows,
// where compared texts, ranges and maps differ, and the comparison in units in
// the last place.
#include <gtest/gtest.h>
#include <harness/debug_format.hpp>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "failure_of.hpp"
#include "harness/assert.hpp"

namespace shapes {
// Has no display_name and no operator<<, so its debug form is the qualified type name with the
// number: Square gives "shapes::Corner(1)". The named namespace is part of that expected text, and
// the one-byte underlying type must still print as a number, not as a character.
enum class Corner : std::uint8_t { Round, Square };
// Unscoped, so it converts to int by itself. The expected "shapes::Plain(3)" makes sure it is
// still shown as an enum and not as a bare 3.
enum Plain { first = 3 };
}  // namespace shapes

namespace harness_tests {
namespace {

enum class Light : std::uint8_t { Red, Green };
// Must stay in the namespace of Light: debug_string is declared before it and can find it only by
// argument-dependent lookup. Its text is used as it is, without quotes or type name, also for the
// elements of a range.
constexpr std::string_view display_name(Light light) { return light == Light::Red ? "Red" : "Green"; }

// Neither a range nor printable, so only its bytes can be shown. The two 16-bit members leave no
// padding. On a little-endian machine 0x0102 is stored as 02 01 and 0xA0FF as FF A0, which gives
// "<02 01 FF A0>"; the expected text depends on that byte order.
struct Pair16 {
  std::uint16_t a;
  std::uint16_t b;
};

// A range with its own operator<<, which wins over printing the elements.
struct Bag {
  std::vector<int> items;
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};
std::ostream& operator<<(std::ostream& out, const Bag& bag) { return out << "bag of " << bag.items.size(); }

// One row of a table: both texts are ready once the array is built, so the loop after it only
// compares, and one mismatch does not hide the later rows.
struct Shown {
  std::string shown;
  std::string expected;
};

TEST(DebugForm, EveryKindOfValue) {
  using namespace std::chrono_literals;
  // Longer than what is printed of a range: the form stops after the first 16 elements, 0 to 15,
  // and gives the full count. Each element equals its index, so the text also shows which elements
  // were taken.
  std::vector<int> hundred(100);
  for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<int>(i);
  const int array[] = {4, 5};
  // A char is shown as a text of one letter. A duration whose period has no suffix of its own
  // gives the period in brackets, so two thirds of a second is "2[1/3]s". A double gets enough
  // digits to tell it from its neighbours: 0.1 + 0.2 must not read as 0.3. Null pointers, smart or
  // raw, all read "nullptr".
  const Shown cases[] = {
      {harness::debug_string(std::vector<int>{1, 2, 3}), "{1, 2, 3}"},
      {harness::debug_string(std::vector<int>{}), "{}"},
      {harness::debug_string(hundred), "{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ...} (100 elements)"},
      {harness::debug_string(std::vector<std::string>{"a", "b\n"}), R"({"a", "b\n"})"},
      {harness::debug_string(array), "{4, 5}"},
      {harness::debug_string(std::set<char>{'x', 'y'}), R"({"x", "y"})"},
      {harness::debug_string(std::map<std::string, int>{{"a", 1}, {"b", 2}}), R"({"a": 1, "b": 2})"},
      {harness::debug_string(std::pair(1, "one")), R"((1, "one"))"},
      {harness::debug_string(std::tuple(1, 2.5, std::vector<int>{7})), "(1, 2.5, {7})"},
      {harness::debug_string(std::tuple<>()), "()"},
      {harness::debug_string(std::optional<int>()), "nullopt"},
      {harness::debug_string(std::optional<std::string>("x")), R"(optional("x"))"},
      {harness::debug_string(std::expected<int, std::string>(4)), "expected(4)"},
      {harness::debug_string(std::expected<int, std::string>(std::unexpected("bad"))), R"(unexpected("bad"))"},
      {harness::debug_string(std::expected<void, int>()), "expected()"},
      {harness::debug_string(std::variant<int, std::string>("v")), R"(variant<1>("v"))"},
      {harness::debug_string(nullptr), "nullptr"},
      {harness::debug_string(static_cast<const int*>(nullptr)), "nullptr"},
      {harness::debug_string(std::unique_ptr<int>()), "nullptr"},
      {harness::debug_string(std::shared_ptr<int>()), "nullptr"},
      {harness::debug_string(std::make_error_code(std::errc::invalid_argument)), "generic:22 (Invalid argument)"},
      {harness::debug_string(1500ms), "1500ms"},
      {harness::debug_string(2s), "2s"},
      {harness::debug_string(3min), "3min"},
      {harness::debug_string(std::chrono::duration<int, std::ratio<1, 3>>(2)), "2[1/3]s"},
      {harness::debug_string(std::chrono::duration<double, std::ratio<60>>(0.5)), "0.5min"},
      {harness::debug_string(std::filesystem::path("a/b c.txt")), R"("a/b c.txt")"},
      {harness::debug_string(std::u8string(u8"gr\u00fc\u00dfe\n")),
       "\"gr\xc3\xbc\xc3\x9f"
       "e\\n\""},
      {harness::debug_string(u8"caf\u00e9"), "\"caf\xc3\xa9\""},
      {harness::debug_string(static_cast<const char8_t*>(nullptr)), "nullptr"},
      {harness::debug_string(shapes::Corner::Square), "shapes::Corner(1)"},
      {harness::debug_string(shapes::first), "shapes::Plain(3)"},
      {harness::debug_string(Light::Green), "Green"},
      {harness::debug_string(std::vector<Light>{Light::Red}), "{Red}"},
      {harness::debug_string(Bag{{1, 2}}), "bag of 2"},
      {harness::debug_string(Pair16{0x0102, 0xA0FF}), "4-byte object <02 01 FF A0>"},
      {harness::debug_string(0.1 + 0.2), "0.30000000000000004"},
      {harness::debug_string(std::uint64_t{18446744073709551615U}), "18446744073709551615"},
      {harness::debug_string(INT64_MIN), "-9223372036854775808"},
  };
  for (const Shown& c : cases) EXPECT_EQ(c.shown, c.expected);
  // An address changes from run to run, so only the 0x that starts it is checked, for a raw
  // pointer and for a smart one.
  const int value = 0;
  EXPECT_TRUE(harness::debug_string(&value).starts_with("0x"));
  EXPECT_EQ(harness::debug_string(std::make_unique<int>(1)).substr(0, 2), "0x");
}

// The plain condition's report, for each comparison it decomposes.
TEST(ConditionValues, EachComparisonShowsBothValues) {
  const int eight = 8;
  // Parentheses, not braces: this makes eight zeros, so size() is 8, where braces would make one
  // element of value 8.
  const std::vector<int> values(8);
  const Shown cases[] = {
      {failure_of([&] { HARNESS_ASSERT(values.size() == 7); }).value_or(""),
       "assertion failed: values.size() == 7\n  with: 8 == 7"},
      {failure_of([&] { HARNESS_ASSERT(eight != 8); }).value_or(""), "assertion failed: eight != 8\n  with: 8 != 8"},
      {failure_of([&] { HARNESS_ASSERT(eight < 2); }).value_or(""), "assertion failed: eight < 2\n  with: 8 < 2"},
      {failure_of([&] { HARNESS_ASSERT(eight <= 2); }).value_or(""), "assertion failed: eight <= 2\n  with: 8 <= 2"},
      {failure_of([&] { HARNESS_ASSERT(eight > 9); }).value_or(""), "assertion failed: eight > 9\n  with: 8 > 9"},
      {failure_of([&] { HARNESS_ASSERT(eight >= 9); }).value_or(""), "assertion failed: eight >= 9\n  with: 8 >= 9"},
      {failure_of([&] { HARNESS_ASSERT(eight + 1 == 2 * 5); }).value_or(""),
       "assertion failed: eight + 1 == 2 * 5\n  with: 9 == 10"},
      // Values that read as the condition does add nothing.
      {failure_of([] { HARNESS_ASSERT(1 > 2); }).value_or(""), "assertion failed: 1 > 2"},
      // A condition of more than one comparison keeps its text alone.
      {failure_of([&] { HARNESS_ASSERT(eight == 8 && eight == 9); }).value_or(""),
       "assertion failed: eight == 8 && eight == 9"},
      {failure_of([&] { HARNESS_ASSERT(eight == 9 || eight < 0); }).value_or(""),
       "assertion failed: eight == 9 || eight < 0"},
      {failure_of([&] { HARNESS_ASSERT(values.empty()); }).value_or(""), "assertion failed: values.empty()"},
      {failure_of([&] { HARNESS_ASSERT((eight & 7) != 0); }).value_or(""),
       "assertion failed: (eight & 7) != 0\n  with: 0 != 0"},
      // Long values go one under the other, and texts say where they differ.
      {failure_of([] { HARNESS_ASSERT(std::string("one\ntwo\n") == "one\nthree\n"); }).value_or(""),
       "assertion failed: std::string(\"one\\ntwo\\n\") == \"one\\nthree\\n\"\n"
       "  left: \"one\\ntwo\\n\"\n right: \"one\\nthree\\n\"\n    at: line 2, column 2\n"
       "  diff: -left +right\n  @@ -1,2 +1,2 @@\n   one\n  -two\n  +three"},
  };
  for (const Shown& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// Integers compare by value in a condition too; bitwise operators and
// conversions to bool work as written.
TEST(ConditionValues, ConditionsHoldAsWritten) {
  const unsigned four = 4;
  const char letter = 'a';
  const std::unique_ptr<int> some = std::make_unique<int>(1);
  // The built-in comparison would turn -1 into 4294967295 and find it greater than 4; by value the
  // condition holds.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(-1 < four); }), std::nullopt);
  // A char operand has to compile and count by its code, which is 97 for 'a' in ASCII.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(letter == 97); }), std::nullopt);
  // The result of a bitwise operator counts as true when it is not zero: 4 & 4 is 4, and 4 | 1 is
  // 5.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(four & 4U); }), std::nullopt);
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(four | 1U); }), std::nullopt);
  // 4 ^ 4 is 0, so this one fails. It holds no comparison, so the report has no "with:" line.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(four ^ 4U); }), "assertion failed: four ^ 4U");
  // The conversion of unique_ptr to bool is explicit, and the pointer cannot be copied, so the
  // macro has to test it in place.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(some); }), std::nullopt);
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(some != nullptr); }), std::nullopt);
  // The conditional operator binds looser than ==, so the comparison is its first operand and has
  // to work as a bool there.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(four == 4 ? true : false); }), std::nullopt);
  // The opposite of the built-in result: there -1 converts to UINT_MAX and the two are equal. By
  // value they differ, and the report shows both numbers.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(-1 == UINT_MAX); }),
            "assertion failed: -1 == UINT_MAX\n  with: -1 == 4294967295");
}

TEST(Differences, TextsByPositionAndLines) {
  // 201 characters on one line, with the b at index 100. The two texts differ only there, and
  // columns count from 1, hence "column 101". The excerpt has the 40 characters before the
  // difference and 40 from it on: the b or X and 39 times c.
  const std::string long_text = std::string(100, 'a') + "b" + std::string(100, 'c');
  std::string other = long_text;
  other[100] = 'X';
  const std::string far_a = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";
  const std::string far_b = "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\nELEVEN\n12\n";
  const Shown cases[] = {
      // A short line: its values say it all.
      {failure_of([] { HARNESS_ASSERT_EQ(std::string("abc"), "abd"); }).value_or(""),
       "assertion `left == right` failed: std::string(\"abc\") == \"abd\"\n  left: \"abc\"\n right: \"abd\""},
      // A long one: the text around the difference and its column.
      {failure_of([&] { HARNESS_ASSERT_EQ(long_text, other); }).value_or(""),
       "assertion `left == right` failed: long_text == other\n"
       "  left: ...\"" +
           std::string(40, 'a') + "b" + std::string(39, 'c') +
           "\"...\n"
           " right: ...\"" +
           std::string(40, 'a') + "X" + std::string(39, 'c') +
           "\"...\n"
           "    at: column 101"},
      // Changes far apart are hunks of their own.
      {failure_of([&] { HARNESS_ASSERT_EQ(far_a, far_b); }).value_or(""),
       "assertion `left == right` failed: far_a == far_b\n"
       "  left: \"1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\\n11\\n12\\n\"\n"
       " right: \"1\\nTWO\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\\nELEVEN\\n12\\n\"\n"
       "    at: line 2, column 1\n  diff: -left +right\n"
       "  @@ -1,5 +1,5 @@\n   1\n  -2\n  +TWO\n   3\n   4\n   5\n"
       "  @@ -8,5 +8,5 @@\n   8\n   9\n   10\n  -11\n  +ELEVEN\n   12"},
      // A line added at the end, and control characters escaped in the diff.
      {failure_of([] { HARNESS_ASSERT_EQ(std::string("a\nb\n"), "a\nb\n\tc\n"); }).value_or(""),
       "assertion `left == right` failed: std::string(\"a\\nb\\n\") == \"a\\nb\\n\\tc\\n\"\n"
       "  left: \"a\\nb\\n\"\n right: \"a\\nb\\n\\tc\\n\"\n    at: line 3, column 1\n  diff: -left +right\n"
       "  @@ -1,2 +1,3 @@\n   a\n   b\n  +\\tc"},
  };
  for (const Shown& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST(Differences, RangesAndMaps) {
  const Shown cases[] = {
      {failure_of([] {
         // The extra parentheses keep the commas inside the braces from splitting the macro's
         // arguments, and they show up in the reported expressions. Only the first difference is
         // given, 2 against 5 at index 1; the fourth element on the right shows only in the sizes.
         HARNESS_ASSERT_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{1, 5, 3, 4}));
       }).value_or(""),
       "assertion `left == right` failed: (std::vector<int>{1, 2, 3}) == (std::vector<int>{1, 5, 3, 4})\n"
       "  left: {1, 2, 3}\n right: {1, 5, 3, 4}\n  size: 3 vs 4\n    at: [1]: 2 vs 5"},
      {failure_of([] {
         // The shorter range is a prefix of the longer one, so the difference lies at index 2,
         // where "end" stands for the side that has run out.
         HARNESS_ASSERT_EQ((std::vector<int>{1, 2}), (std::vector<int>{1, 2, 3}));
       }).value_or(""),
       "assertion `left == right` failed: (std::vector<int>{1, 2}) == (std::vector<int>{1, 2, 3})\n"
       "  left: {1, 2}\n right: {1, 2, 3}\n  size: 2 vs 3\n    at: [2]: end vs 3"},
      {failure_of([] {
         // Equal sizes leave out the size line.
         HARNESS_ASSERT_EQ((std::vector<std::string>{"x", "y"}), (std::vector<std::string>{"x", "z"}));
       }).value_or(""),
       "assertion `left == right` failed: (std::vector<std::string>{\"x\", \"y\"}) == "
       "(std::vector<std::string>{\"x\", \"z\"})\n"
       "  left: {\"x\", \"y\"}\n right: {\"x\", \"z\"}\n    at: [1]: \"y\" vs \"z\""},
      {failure_of([] {
         // Maps are compared by key, not by position: key 2 is in both, with different values,
         // while 1 and 3 are each on one side only. By position the report would set key 1 against
         // key 2.
         HARNESS_ASSERT_EQ((std::map<int, char>{{1, 'a'}, {2, 'b'}}), (std::map<int, char>{{2, 'c'}, {3, 'd'}}));
       }).value_or(""),
       "assertion `left == right` failed: (std::map<int, char>{{1, 'a'}, {2, 'b'}}) == "
       "(std::map<int, char>{{2, 'c'}, {3, 'd'}})\n"
       "  left: {1: \"a\", 2: \"b\"}\n right: {2: \"c\", 3: \"d\"}\n    at: [2]: \"b\" vs \"c\"\n"
       "  keys: only left 1; only right 3"},
  };
  for (const Shown& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// ulps is the limit handed to the assertion, not the real distance; equal says whether the
// assertion should hold.
struct UlpCase {
  double left;
  double right;
  int ulps;
  bool equal;
};

TEST(UlpEqual, ByRepresentationAsGoogleTestDoes) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double max = std::numeric_limits<double>::max();
  // The smallest double above zero. From -tiny to tiny is 2 units, one to zero and one from it,
  // because 0.0 and -0.0 count as the same place.
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  // One unit above 1.0, so it passes with a limit of 1, in either order, and fails with 0.
  const double next = std::nextafter(1.0, 2.0);
  // Infinity sits one unit past the largest double. A NaN equals nothing, not even itself, and no
  // limit helps, not even INT_MAX. A negative limit must not be read as a huge unsigned one, which
  // would let 1.0 and 2.0 pass.
  const UlpCase cases[] = {
      {1.0, 1.0, 0, true},        {1.0, next, 0, false},      {1.0, next, 1, true},  {next, 1.0, 1, true},
      {0.1 + 0.2, 0.3, 1, true},  {0.1 + 0.2, 0.3, 0, false}, {0.0, -0.0, 0, true},  {-tiny, tiny, 2, true},
      {-tiny, tiny, 1, false},    {inf, inf, 0, true},        {-inf, -inf, 0, true}, {max, inf, 1, true},
      {max, inf, 0, false},       {-inf, inf, 4, false},      {nan, nan, 4, false},  {nan, 1.0, 4, false},
      {1.0, nan, INT_MAX, false}, {1.0, 2.0, -1, false},
  };
  for (const UlpCase& c : cases) {
    // The check below compares two bools, so without this trace a failure would not tell which row
    // it came from.
    SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.ulps);
    EXPECT_EQ(!failure_of([&] { HARNESS_ASSERT_ULP_EQ(c.left, c.right, c.ulps); }), c.equal);
  }
  // In a float's precision, 4 units are far finer than in a double's.
  const float one = 1.0F;
  // Two float steps above 1. Measured as doubles the same gap would be 2^30 units, so a limit of 2
  // can hold only if two floats are compared in a float's precision.
  const float near_one = std::nextafter(std::nextafter(1.0F, 2.0F), 2.0F);
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_ULP_EQ(one, near_one, 2); }), std::nullopt);
  // The limit is inclusive: a distance of 2 passes with 2 and fails with 1.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_ULP_EQ(one, near_one, 1); }),
            "assertion `left == right within ulps` failed: one == near_one within 1 ulps\n"
            "  left: 1\n right: 1.0000002\n  ulps: 2\n limit: 1");
  // There is no distance to a NaN, so the report has nan in place of a number of units.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_ULP_EQ(std::nan(""), 1.0, 4); }),
            "assertion `left == right within ulps` failed: std::nan(\"\") == 1.0 within 4 ulps\n"
            "  left: nan\n right: 1\n  ulps: nan\n limit: 4");
  // A float and a double compare in a double's precision.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_ULP_EQ(0.5F, 0.5, 0); }), std::nullopt);
}

}  // namespace
}  // namespace harness_tests

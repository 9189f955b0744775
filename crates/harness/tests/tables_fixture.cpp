// A test executable with table tests: a table whose cases all pass, one with
// a failing case, cases of a struct type with options, and a table written as
// a std::array. table_report_tests runs it and checks how the cases are
// named, listed, selected, sharded and reported. A line ending in
// `// at: NAME` is where a failure of test NAME points.
#include <harness/harness.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace {

constexpr harness::TableCase<int> squares[] = {{"zero", 0}, {"one", 1}, {"three", 3}};

HARNESS_TEST_TABLE(square_is_not_negative, squares) { HARNESS_ASSERT_GE(param * param, 0); }

struct Parse {
  std::string_view text;
  int value;
};

constexpr harness::TableCase<Parse> numbers[] = {
    {"digit", {"7", 7}}, {"two_digits", {"42", 42}}, {"sign", {"-3", 3}},  // wrong on purpose: the case that fails
};

constexpr int parse(std::string_view text) {
  int value = 0;
  bool negative = false;
  for (const char c : text) {
    if (c == '-') negative = true;
    else value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

HARNESS_TEST_TABLE(parses_number, numbers) {
  HARNESS_ASSERT_EQ(parse(param.text), param.value) << "text " << param.text;  // at: parses_number/sign
}

enum class Shape : std::uint8_t { Circle, Square };

constexpr std::array<harness::TableCase<Shape>, 2> shapes = {{{"circle", Shape::Circle}, {"square", Shape::Square}}};

// Every case has the table's options: here each one is ignored.
HARNESS_TEST_TABLE(draws_shape, shapes, {.ignored = true, .ignore_message = "no canvas"}) {
  HARNESS_ASSERT(param == Shape::Circle);
}

// A plain test between the tables' names, to show that cases sort among the others.
HARNESS_TEST(parses_nothing) { HARNESS_ASSERT_EQ(parse(""), 0); }

}  // namespace

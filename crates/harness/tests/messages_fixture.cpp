// A test executable whose tests each fail one assertion of a kind users look
// at most: containers, maps, optional and the standard library's other
// values, a comparison inside a plain condition, long and multi-line texts,
// an enumeration without a display name, mixed signedness, floating point.
// message_golden_tests compares its pretty report with golden/messages.txt.
#include <harness/harness.hpp>

#include <chrono>
#include <climits>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <variant>
#include <vector>

namespace {

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};

enum class Mode { Fast, Slow };

// Only the first character counts: "42" gives 4, and "x" gives the error "not a number: x". The
// empty check comes first, so an empty text is an error too.
std::expected<int, std::string> parse_number(const std::string& text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::unexpected("not a number: " + text);
  return text[0] - '0';
}

HARNESS_TEST(vector_differs_at_an_element) {
  const std::vector<int> values{1, 2, 3, 4, 5, 6, 7, 8};
  // Index 5 holds 6 on the left and 7 on the right. The parentheses around the braced vector keep
  // its commas from splitting the macro's arguments.
  HARNESS_ASSERT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 7, 7, 8}));
}

HARNESS_TEST(long_vector_differs_deep_inside) {
  std::vector<int> values(100);
  for (int i = 0; i < 100; ++i) values[static_cast<std::size_t>(i)] = i;
  std::vector<int> expected = values;
  // The vectors differ twice: at index 57 (57 against -1) and in length (100 against 101).
  expected[57] = -1;
  expected.push_back(100);
  HARNESS_ASSERT_EQ(values, expected);
}

HARNESS_TEST(map_differs_in_keys_and_values) {
  const std::map<std::string, int> scores{{"ann", 3}, {"bob", 5}, {"cy", 1}};
  // One difference of each sort: "bob" has another value, "cy" is only on the left, "dee" only on
  // the right.
  HARNESS_ASSERT_EQ(scores, (std::map<std::string, int>{{"ann", 3}, {"bob", 4}, {"dee", 2}}));
}

HARNESS_TEST(optional_is_empty) {
  const std::optional<int> found;
  HARNESS_ASSERT_EQ(found, std::optional<int>(3));
}

HARNESS_TEST(utf8_text_differs) {
  const std::u8string greeting = u8"grüße";
  // Both texts take seven UTF-8 bytes, as ß needs two like "ss", so they differ in content from
  // byte offset 4 but not in size().
  HARNESS_ASSERT_EQ(greeting, std::u8string(u8"grüsse"));
}

HARNESS_TEST(struct_without_printing) {
  const Point point{1, 2};
  HARNESS_ASSERT_EQ(point, (Point{1, 3}));
}

HARNESS_TEST(size_in_a_plain_condition) {
  const std::vector<int> values(8);
  HARNESS_ASSERT(values.size() == 7);
}

HARNESS_TEST(long_texts_differ_deep_inside) {
  const std::string expected = std::string(150, 'a') + "needle" + std::string(150, 'z');
  std::string text = expected;
  // Offset 152 is the third letter of "needle", making it "nexdle" with 150 letters or more on
  // either side.
  text[152] = 'x';
  HARNESS_ASSERT_EQ(text, expected);
}

HARNESS_TEST(multi_line_texts_differ_at_a_line) {
  const std::string text = "[server]\nhost = a\nport = 80\nuser = me\nmode = fast\nlog = on\n";
  HARNESS_ASSERT_EQ(text, "[server]\nhost = a\nport = 8080\nuser = me\nmode = fast\nlog = on\n");
}

HARNESS_TEST(enumeration_without_display_name) { HARNESS_ASSERT_EQ(Mode::Fast, Mode::Slow); }

// A plain == would convert -1 to unsigned and find the two equal, so this fails only if the
// assertion compares the mathematical values.
HARNESS_TEST(minus_one_is_not_uint_max) { HARNESS_ASSERT_EQ(-1, UINT_MAX); }

HARNESS_TEST(sum_of_tenths) { HARNESS_ASSERT_EQ(0.1 + 0.2, 0.3); }

// Floats just above 1 lie 2^-23 (about 1.19e-7) apart, so adding 1e-6 lands 8 steps away, beyond
// the 4 allowed.
HARNESS_TEST(floats_apart_in_units_in_the_last_place) { HARNESS_ASSERT_ULP_EQ(1.0f + 1e-6f, 1.0f, 4); }

HARNESS_TEST(tuple_differs) { HARNESS_ASSERT_EQ(std::tuple(1, "a", 2.5), std::tuple(1, "b", 2.5)); }

HARNESS_TEST(variant_holds_another_alternative) {
  const std::variant<int, std::string> held = std::string("x");
  // The left side holds the string, the right side the int, so they differ before any value is
  // compared.
  HARNESS_ASSERT_EQ(held, (std::variant<int, std::string>(1)));
}

HARNESS_TEST(expected_holds_an_error) { HARNESS_ASSERT_EQ(parse_number("x"), (std::expected<int, std::string>(7))); }

HARNESS_TEST(null_smart_pointer) {
  const std::unique_ptr<int> made;
  HARNESS_ASSERT(made != nullptr);
}

HARNESS_TEST(error_code_is_set) {
  const std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
  // A default error_code has value 0, which means no error.
  HARNESS_ASSERT_EQ(error, std::error_code());
}

HARNESS_TEST(duration_too_long) {
  using namespace std::chrono_literals;
  const std::chrono::milliseconds elapsed = 1500ms;
  HARNESS_ASSERT_LT(elapsed, 100ms);
}

HARNESS_TEST(path_differs) {
  const std::filesystem::path path = "data/a.txt";
  HARNESS_ASSERT_EQ(path.filename(), std::filesystem::path("b.txt"));
}

}  // namespace

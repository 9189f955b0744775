#include <harness/harness.hpp>

#include <app/app.hpp>
#include <utf8/utf8.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace {

struct Counted {
  std::string_view text;
  std::optional<std::size_t> code_points;
};

constexpr Counted counted[] = {
    {"", 0},
    {"abc", 3},
    {"h\xC3\xA9llo", 5},                 // é takes two bytes
    {"\xE6\x97\xA5\xE6\x9C\xAC", 2},     // 日本, three bytes each
    {"\xF0\x9F\x99\x82", 1},             // 🙂, four bytes
    {"\xC3", std::nullopt},              // a sequence cut short
    {"a\x80", std::nullopt},             // a continuation byte with no lead
    {"\xC0\xAF", std::nullopt},          // '/' written in two bytes
    {"\xE0\x80\xAF", std::nullopt},      // '/' written in three bytes
    {"\xED\xA0\x80", std::nullopt},      // a surrogate, U+D800
    {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
};

}  // namespace

HARNESS_TEST(counts_code_points_not_bytes) {
  for (const auto& [text, code_points] : counted) {
    HARNESS_CHECK_EQ(utf8::count_code_points(text), code_points) << "text of " << text.size() << " bytes";
  }
}

HARNESS_TEST(measures_malformed_text_in_bytes) {
  HARNESS_ASSERT_EQ(app::display_width("h\xC3\xA9llo"), std::size_t{5});
  HARNESS_ASSERT_EQ(app::display_width("a\x80"), std::size_t{2});
}

HARNESS_TEST(pads_to_a_width_in_code_points) {
  HARNESS_ASSERT_EQ(app::pad_right("n\xC3\xA9", 4), "n\xC3\xA9  ");
  HARNESS_ASSERT_EQ(app::pad_right("", 2), "  ");
  HARNESS_ASSERT_EQ(app::pad_right("wide", 2), "wide");
}

// Fails on purpose, to show how a failure reads; ignored in an ordinary run.
// Run it with: my_tests --ignored --exact shows_a_failure
HARNESS_TEST(shows_a_failure, {.ignored = true, .ignore_message = "fails on purpose"}) {
  HARNESS_ASSERT_EQ(app::display_width("n\xC3\xA9"), std::size_t{3});
}

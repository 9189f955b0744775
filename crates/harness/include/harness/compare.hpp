// Assertions that compare values: equality and order, floating-point
// nearness, and text containing a part. Each failure shows the values in their
// debug form, one per line after the expression as written:
//   assertion `left < right` failed: queue.size() < 3
//     left: 5
//    right: 3
// Each argument is evaluated exactly once; a note streamed after the macro
// (HARNESS_ASSERT_LT(a, b) << "row " << i;) only when the check failed.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/debug_format.hpp"
#include "harness/failure.hpp"

namespace harness {

// How far apart two numbers may be and still be near: by at most `abs`, or by
// at most `rel` times the larger of their magnitudes, whichever allows more.
//   HARNESS_ASSERT_NEAR(mean, 2.5, harness::Tolerance{.rel = 1e-9});
struct Tolerance {
  double abs = 0.0;
  double rel = 0.0;
};

namespace detail {

enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// Integers that std::cmp_less and its kin compare by value.
template <class T>
concept plain_integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                        !std::same_as<T, char32_t>;

// Text is compared as text, as the report shows it: two character pointers or
// arrays holding the same text are equal wherever it is stored, and a null
// pointer, which holds no text, equals only another and orders before any
// text. Integers compare by value whatever their signedness (-1 < 0u holds).
template <Comparison op, class L, class R>
constexpr bool holds(const L& left, const R& right) {
  if constexpr (text_like<L> && text_like<R>) {
    return holds<op>(text_of(left), text_of(right));
  } else if constexpr (plain_integer<L> && plain_integer<R>) {
    if constexpr (op == Comparison::Equal) return std::cmp_equal(left, right);
    else if constexpr (op == Comparison::NotEqual) return std::cmp_not_equal(left, right);
    else if constexpr (op == Comparison::Less) return std::cmp_less(left, right);
    else if constexpr (op == Comparison::LessEqual) return std::cmp_less_equal(left, right);
    else if constexpr (op == Comparison::Greater) return std::cmp_greater(left, right);
    else return std::cmp_greater_equal(left, right);
  } else {
    if constexpr (op == Comparison::Equal) return static_cast<bool>(left == right);
    else if constexpr (op == Comparison::NotEqual) return static_cast<bool>(left != right);
    else if constexpr (op == Comparison::Less) return static_cast<bool>(left < right);
    else if constexpr (op == Comparison::LessEqual) return static_cast<bool>(left <= right);
    else if constexpr (op == Comparison::Greater) return static_cast<bool>(left > right);
    else return static_cast<bool>(left >= right);
  }
}

// A failure's report is built apart from the check, so that a test's code
// holds only the comparison and a call.
template <class L, class R>
[[gnu::cold, gnu::noinline]] CheckResult compare_failure(const L& left, const R& right, std::string_view check,
                                                         std::string_view expression) {
  return failure(report(check, expression, {{"left", debug_string(left)}, {"right", debug_string(right)}}));
}

template <Comparison op, class L, class R>
CheckResult compare(const L& left, const R& right, std::string_view check, std::string_view expression) {
  if (holds<op>(left, right)) [[likely]]
    return nullptr;
  return compare_failure(left, right, check, expression);
}

template <class T>
concept number = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// Equal numbers are near, infinities included; NaN is near nothing, and a
// finite number is near no infinity, whatever the tolerance.
template <class L, class R, class Within>
CheckResult check_near(const L& left, const R& right, const Within& tolerance, std::string_view expression) {
  static_assert(number<L> && number<R>, "HARNESS_ASSERT_NEAR compares numbers");
  static_assert(number<Within> || std::same_as<Within, Tolerance>,
                "the tolerance is a number (absolute) or a harness::Tolerance");
  using T = std::common_type_t<L, R, double>;
  const T l = static_cast<T>(left);
  const T r = static_cast<T>(right);
  if (l == r) return nullptr;
  const T diff = l < r ? r - l : l - r;  // NaN when either is NaN
  T limit;
  if constexpr (std::same_as<Within, Tolerance>) {
    const T l_size = l < 0 ? -l : l;
    const T r_size = r < 0 ? -r : r;
    const T by_abs = static_cast<T>(tolerance.abs);
    const T by_rel = static_cast<T>(tolerance.rel) * (l_size < r_size ? r_size : l_size);
    limit = by_abs < by_rel ? by_rel : by_abs;
  } else {
    limit = static_cast<T>(tolerance);
  }
  // Not below infinity: NaN, or a difference with an infinity.
  if (diff < std::numeric_limits<T>::infinity() && diff <= limit) [[likely]]
    return nullptr;
  return failure(report("left near right", expression,
                        {{"left", debug_string(left)},
                         {"right", debug_string(right)},
                         {"diff", debug_string(diff)},
                         {"limit", debug_string(limit)}}));
}

enum class TextCheck : std::uint8_t { Contains, StartsWith, EndsWith };

// A null text contains nothing, not even the empty part.
template <TextCheck kind, class T, class P>
CheckResult check_text(const T& text, const P& part, std::string_view check, std::string_view expression) {
  static_assert(text_like<T>, "the text to search is a string, string view or character pointer");
  static_assert(text_like<P> || std::same_as<P, char>, "the part to find is text or a character");
  const std::optional<std::string_view> whole = text_of(text);
  std::optional<std::string_view> wanted;
  if constexpr (std::same_as<P, char>) {
    wanted = std::string_view(&part, 1);
  } else {
    wanted = text_of(part);
  }
  if (whole && wanted) [[likely]] {
    if constexpr (kind == TextCheck::Contains) {
      if (whole->find(*wanted) != std::string_view::npos) return nullptr;
    } else if constexpr (kind == TextCheck::StartsWith) {
      if (whole->starts_with(*wanted)) return nullptr;
    } else {
      if (whole->ends_with(*wanted)) return nullptr;
    }
  }
  return failure(report(check, expression, {{"text", debug_string(text)}, {"part", debug_string(part)}}));
}

}  // namespace detail
}  // namespace harness

// The public macros stringize their arguments themselves, since one level down
// they would already be macro-expanded, and pass them on parenthesised, so
// that an argument expanding to a braced list with commas stays one argument.
// `fails` is what a failure does: HARNESS_DETAIL_CHECK ends the test,
// HARNESS_DETAIL_RECORD records the failure and goes on.
#define HARNESS_DETAIL_COMPARE(fails, op, symbol, left_text, right_text, left, right)                       \
  fails(::harness::detail::compare<::harness::detail::Comparison::op>(left, right, "left " symbol " right", \
                                                                      left_text " " symbol " " right_text))

// Fail unless `left OP right`, with the report
//   assertion `left OP right` failed: <left as written> OP <right as written>
//     left: <debug form of left>
//    right: <debug form of right>
#define HARNESS_ASSERT_EQ(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, Equal, "==", #left, #right, (left), (right))
#define HARNESS_ASSERT_NE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, NotEqual, "!=", #left, #right, (left), (right))
#define HARNESS_ASSERT_LT(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, Less, "<", #left, #right, (left), (right))
#define HARNESS_ASSERT_LE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, LessEqual, "<=", #left, #right, (left), (right))
#define HARNESS_ASSERT_GT(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, Greater, ">", #left, #right, (left), (right))
#define HARNESS_ASSERT_GE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_CHECK, GreaterEqual, ">=", #left, #right, (left), (right))

// The same comparisons as non-fatal checks (harness/assert.hpp), with the same reports.
#define HARNESS_CHECK_EQ(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, Equal, "==", #left, #right, (left), (right))
#define HARNESS_CHECK_NE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, NotEqual, "!=", #left, #right, (left), (right))
#define HARNESS_CHECK_LT(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, Less, "<", #left, #right, (left), (right))
#define HARNESS_CHECK_LE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, LessEqual, "<=", #left, #right, (left), (right))
#define HARNESS_CHECK_GT(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, Greater, ">", #left, #right, (left), (right))
#define HARNESS_CHECK_GE(left, right) \
  HARNESS_DETAIL_COMPARE(HARNESS_DETAIL_RECORD, GreaterEqual, ">=", #left, #right, (left), (right))

#define HARNESS_DETAIL_NEAR(fails, left_text, right_text, within_text, left, right, within) \
  fails(::harness::detail::check_near(left, right, within, left_text " near " right_text " within " within_text))

// Fails unless the numbers `left` and `right` are near: the tolerance is a
// number, the largest difference allowed, or a harness::Tolerance (abs, rel).
//   HARNESS_ASSERT_NEAR(std::sqrt(2.0), 1.4142, 1e-4);
//   HARNESS_ASSERT_NEAR(total, expected, harness::Tolerance{.abs = 1e-12, .rel = 1e-9});
// The report shows both numbers, their difference and the difference allowed:
//   assertion `left near right` failed: std::sqrt(2.0) near 1.41 within 1e-3
//     left: 1.4142135623730951
//    right: 1.41
//     diff: 0.004213562373095225
//    limit: 0.001
#define HARNESS_ASSERT_NEAR(left, right, ...) \
  HARNESS_DETAIL_NEAR(HARNESS_DETAIL_CHECK, #left, #right, #__VA_ARGS__, (left), (right), (__VA_ARGS__))
#define HARNESS_CHECK_NEAR(left, right, ...) \
  HARNESS_DETAIL_NEAR(HARNESS_DETAIL_RECORD, #left, #right, #__VA_ARGS__, (left), (right), (__VA_ARGS__))

#define HARNESS_DETAIL_TEXT(fails, kind, verb, text_text, part_text, text, part)                            \
  fails(::harness::detail::check_text<::harness::detail::TextCheck::kind>(text, part, "text " verb " part", \
                                                                          text_text " " verb " " part_text))

// Fail unless `text` contains, starts with or ends with `part` (text or a
// character), with both texts quoted and escaped:
//   assertion `text contains part` failed: greeting contains "world"
//     text: "hello there"
//     part: "world"
#define HARNESS_ASSERT_CONTAINS(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_CHECK, Contains, "contains", #text, #part, (text), (part))
#define HARNESS_ASSERT_STARTS_WITH(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_CHECK, StartsWith, "starts with", #text, #part, (text), (part))
#define HARNESS_ASSERT_ENDS_WITH(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_CHECK, EndsWith, "ends with", #text, #part, (text), (part))
#define HARNESS_CHECK_CONTAINS(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_RECORD, Contains, "contains", #text, #part, (text), (part))
#define HARNESS_CHECK_STARTS_WITH(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_RECORD, StartsWith, "starts with", #text, #part, (text), (part))
#define HARNESS_CHECK_ENDS_WITH(text, part) \
  HARNESS_DETAIL_TEXT(HARNESS_DETAIL_RECORD, EndsWith, "ends with", #text, #part, (text), (part))

// The comparisons behind harness/compare.hpp's macros: how two values are
// compared (text as text, integers by value), and the failure each builds.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/debug_format.hpp"
#include "harness/detail/check.hpp"

namespace harness {

struct Tolerance;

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
  return failure(check_message(check, expression, {{"left", debug_string(left)}, {"right", debug_string(right)}}));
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
  return failure(check_message("left near right", expression,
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
  return failure(check_message(check, expression, {{"text", debug_string(text)}, {"part", debug_string(part)}}));
}

}  // namespace detail
}  // namespace harness

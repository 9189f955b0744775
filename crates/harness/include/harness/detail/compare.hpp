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

// Two texts as a failure shows them (a long one around its first difference)
// and where they first differ: the byte's line and column, and for texts of
// more than one line a diff of their lines, as `diff -u` writes it.
Compared compared_texts(std::optional<std::string_view> left, std::optional<std::string_view> right);

// "\n<label>: <value>", the label right-aligned in six columns.
std::string difference_line(std::string_view label, std::string_view value);

template <class L, class R>
concept equality_comparable_with = requires(const L& left, const R& right) {
  { left == right } -> std::convertible_to<bool>;
};

template <class T>
constexpr auto range_begin(const T& range) {
  if constexpr (std::is_array_v<T>) {
    return range + 0;
  } else {
    return range.begin();
  }
}

template <class T>
constexpr auto range_end(const T& range) {
  if constexpr (std::is_array_v<T>) {
    return range + std::extent_v<T>;
  } else {
    return range.end();
  }
}

// Where two ranges differ: their sizes when those differ, and the first index
// whose elements differ, with both; for two maps, the keys each lacks and the
// first key whose values differ.
template <class L, class R>
std::string range_differences(const L& left, const R& right) {
  std::string out;
  if constexpr (map_like<L> && map_like<R> && requires(const L& l, const R& r) { r.find(l.begin()->first); }) {
    std::string only_left;
    std::string only_right;
    std::string first_difference;
    for (const auto& [key, value] : left) {
      const auto found = right.find(key);
      if (found == right.end()) {
        only_left += only_left.empty() ? "" : ", ";
        only_left += debug_string(key);
      } else if constexpr (equality_comparable_with<decltype(value), decltype(found->second)>) {
        if (first_difference.empty() && !holds<Comparison::Equal>(value, found->second)) {
          first_difference = "[" + debug_string(key) + "]: " + debug_string(value) + " vs " +
                             debug_string(found->second);
        }
      }
    }
    for (const auto& [key, value] : right) {
      if (left.find(key) == left.end()) {
        only_right += only_right.empty() ? "" : ", ";
        only_right += debug_string(key);
      }
    }
    if (!first_difference.empty()) out += difference_line("at", first_difference);
    if (!only_left.empty() || !only_right.empty()) {
      std::string keys;
      if (!only_left.empty()) keys += "only left " + only_left;
      if (!only_right.empty()) keys += (keys.empty() ? "only right " : "; only right ") + only_right;
      out += difference_line("keys", keys);
    }
  } else {
    auto l = range_begin(left);
    auto r = range_begin(right);
    const auto l_end = range_end(left);
    const auto r_end = range_end(right);
    unsigned long long index = 0;
    std::string first_difference;
    for (; l != l_end && r != r_end; ++l, ++r, ++index) {
      if constexpr (equality_comparable_with<decltype(*l), decltype(*r)>) {
        if (first_difference.empty() && !holds<Comparison::Equal>(*l, *r)) {
          first_difference = "[" + number_text(index) + "]: " + debug_string(*l) + " vs " + debug_string(*r);
        }
      }
    }
    unsigned long long left_size = index;
    unsigned long long right_size = index;
    if (first_difference.empty() && (l != l_end || r != r_end)) {
      first_difference = "[" + number_text(index) + "]: " + (l != l_end ? debug_string(*l) : std::string("end")) +
                         " vs " + (r != r_end ? debug_string(*r) : std::string("end"));
    }
    for (; l != l_end; ++l) ++left_size;
    for (; r != r_end; ++r) ++right_size;
    if (left_size != right_size)
      out += difference_line("size", number_text(left_size) + " vs " + number_text(right_size));
    if (!first_difference.empty()) out += difference_line("at", first_difference);
  }
  return out;
}

// The debug forms of two compared values and where they differ.
template <class L, class R>
Compared compared(const L& left, const R& right) {
  if constexpr (text_like<L> && text_like<R>) {
    return compared_texts(text_of(left), text_of(right));
  } else if constexpr (utf8_text_like<L> && utf8_text_like<R> && !std::is_pointer_v<L> && !std::is_pointer_v<R>) {
    const std::u8string_view l(left);
    const std::u8string_view r(right);
    return compared_texts(std::string_view(reinterpret_cast<const char*>(l.data()), l.size()),
                          std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
  } else if constexpr (range_like<L> && range_like<R> && !text_like<L> && !text_like<R> && !utf8_text_like<L> &&
                       !utf8_text_like<R> && !path_like<L> && !path_like<R> && !user_streamable<L> &&
                       !user_streamable<R>) {
    return {debug_string(left), debug_string(right), range_differences(left, right)};
  } else {
    return {debug_string(left), debug_string(right), {}};
  }
}

// A failure's report is built apart from the check, so that a test's code
// holds only the comparison and a call.
template <class L, class R>
[[gnu::cold, gnu::noinline]] CheckResult compare_failure(const L& left, const R& right, const char* check,
                                                         const char* expression) {
  return failure(comparison_message(check, expression, {}, compared(left, right)));
}

template <Comparison op, class L, class R>
CheckResult compare(const L& left, const R& right, const char* check, const char* expression) {
  if (holds<op>(left, right)) [[likely]]
    return nullptr;
  return compare_failure(left, right, check, expression);
}

template <class T>
concept number = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// Equal numbers are near, infinities included; NaN is near nothing, and a
// finite number is near no infinity, whatever the tolerance.
template <class L, class R, class Within>
CheckResult check_near(const L& left, const R& right, const Within& tolerance, const char* expression) {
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

// How many representable numbers lie between `left` and `right`, counting
// one of them: 0 for equal numbers (+0 and -0 too), and the most there is when
// either is NaN. The largest finite number and infinity are one apart.
std::uint64_t ulp_distance(double left, double right) noexcept;
std::uint64_t ulp_distance(float left, float right) noexcept;

// Equal within `ulps` units in the last place, in the precision of the two
// numbers' common type: NaN is equal to nothing, infinities to themselves.
template <class L, class R, class U>
CheckResult check_ulps(const L& left, const R& right, const U& ulps, const char* expression) {
  static_assert(std::is_floating_point_v<L> || std::is_floating_point_v<R>,
                "HARNESS_ASSERT_ULP_EQ compares floating-point numbers");
  static_assert(std::is_integral_v<U>, "the number of units in the last place is an integer");
  using T = std::conditional_t<std::is_same_v<std::common_type_t<L, R>, float>, float, double>;
  const std::uint64_t distance = ulp_distance(static_cast<T>(left), static_cast<T>(right));
  if (ulps >= 0 && distance <= static_cast<std::uint64_t>(ulps)) [[likely]]
    return nullptr;
  return failure(check_message(
      "left == right within ulps", expression,
      {{"left", debug_string(left)},
       {"right", debug_string(right)},
       {"ulps", distance == std::numeric_limits<std::uint64_t>::max() ? std::string("nan") : debug_string(distance)},
       {"limit", debug_string(ulps)}}));
}

enum class TextCheck : std::uint8_t { Contains, StartsWith, EndsWith };

// A null text contains nothing, not even the empty part.
template <TextCheck kind, class T, class P>
CheckResult check_text(const T& text, const P& part, const char* check, const char* expression) {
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

// The comparisons behind harness/compare.hpp's macros: how two values are
// compared (text as text, integers by value), and the failure each builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "harness/detail/check.hpp"
#include "harness/detail/print.hpp"

namespace harness {

struct Tolerance;

namespace detail {

enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// Integers that compare by value whatever their signedness (the characters
// and bool aside, which compare as written).
template <class T>
concept plain_integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                        !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                        !std::is_same_v<T, char32_t>;

// `left == right` and `left < right` by value, as std::cmp_equal and std::cmp_less.
template <class L, class R>
constexpr bool integers_equal(L left, R right) noexcept {
  if constexpr (std::is_signed_v<L> == std::is_signed_v<R>) {
    return left == right;
  } else if constexpr (std::is_signed_v<L>) {
    return left >= 0 && static_cast<std::make_unsigned_t<L>>(left) == right;
  } else {
    return right >= 0 && left == static_cast<std::make_unsigned_t<R>>(right);
  }
}
template <class L, class R>
constexpr bool integers_less(L left, R right) noexcept {
  if constexpr (std::is_signed_v<L> == std::is_signed_v<R>) {
    return left < right;
  } else if constexpr (std::is_signed_v<L>) {
    return left < 0 || static_cast<std::make_unsigned_t<L>>(left) < right;
  } else {
    return right >= 0 && left < static_cast<std::make_unsigned_t<R>>(right);
  }
}

// Text is compared as text, as the report shows it: two character pointers or
// arrays holding the same text are equal wherever it is stored, and a null
// pointer, which holds no text, equals only another and orders before any
// text. Integers compare by value whatever their signedness (-1 < 0u holds).
template <Comparison op, class L, class R>
constexpr bool holds(const L& left, const R& right) {
  if constexpr (text_like<L> && text_like<R>) {
    const OptionalText l = text_of(left);
    const OptionalText r = text_of(right);
    const int order = !l || !r ? (l ? 1 : 0) - (r ? 1 : 0) : compare(*l, *r);
    return holds<op>(order, 0);
  } else if constexpr (plain_integer<L> && plain_integer<R>) {
    if constexpr (op == Comparison::Equal) return integers_equal(left, right);
    else if constexpr (op == Comparison::NotEqual) return !integers_equal(left, right);
    else if constexpr (op == Comparison::Less) return integers_less(left, right);
    else if constexpr (op == Comparison::LessEqual) return !integers_less(right, left);
    else if constexpr (op == Comparison::Greater) return integers_less(right, left);
    else return !integers_less(left, right);
  } else {
    if constexpr (op == Comparison::Equal) return static_cast<bool>(left == right);
    else if constexpr (op == Comparison::NotEqual) return static_cast<bool>(left != right);
    else if constexpr (op == Comparison::Less) return static_cast<bool>(left < right);
    else if constexpr (op == Comparison::LessEqual) return static_cast<bool>(left <= right);
    else if constexpr (op == Comparison::Greater) return static_cast<bool>(left > right);
    else return static_cast<bool>(left >= right);
  }
}

template <class L, class R>
concept equality_comparable_with = requires(const L& left, const R& right) {
  requires std::is_convertible_v<decltype(left == right), bool>;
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

// Out of line: "\n<label>: ", the label right-aligned in six columns, and the
// lines of two ranges that differ in size.
void put_label(Out& out, Text label);
void put_sizes(Out& out, unsigned long long left, unsigned long long right);

// Where two ranges differ: their sizes when those differ, and the first index
// whose elements differ, with both; for two maps, the first key whose values
// differ and the keys each lacks.
template <class L, class R>
void put_range_differences(Out& out, const L& left, const R& right) {
  if constexpr (map_like<L> && map_like<R> && requires(const L& l, const R& r) { r.find(l.begin()->first); }) {
    bool differ = false;
    for (const auto& [key, value] : left) {
      const auto found = right.find(key);
      if constexpr (equality_comparable_with<decltype(value), decltype(found->second)>) {
        if (found != right.end() && !holds<Comparison::Equal>(value, found->second)) {
          put_label(out, "at");
          put(out, "[");
          print(out, key);
          put(out, "]: ");
          print(out, value);
          put(out, " vs ");
          print(out, found->second);
          differ = true;
          break;
        }
      }
    }
    static_cast<void>(differ);
    bool listed = false;
    for (const auto& [key, value] : left) {
      if (right.find(key) != right.end()) continue;
      if (!listed) put_label(out, "keys");
      put(out, listed ? ", " : "only left ");
      print(out, key);
      listed = true;
    }
    bool listed_right = false;
    for (const auto& [key, value] : right) {
      if (left.find(key) != left.end()) continue;
      if (!listed && !listed_right) put_label(out, "keys");
      put(out, listed_right ? ", " : (listed ? "; only right " : "only right "));
      print(out, key);
      listed_right = true;
    }
  } else {
    auto l = range_begin(left);
    auto r = range_begin(right);
    const auto l_end = range_end(left);
    const auto r_end = range_end(right);
    unsigned long long index = 0;
    bool differ = false;
    for (; l != l_end && r != r_end; ++l, ++r, ++index) {
      if constexpr (equality_comparable_with<decltype(*l), decltype(*r)>) {
        if (!holds<Comparison::Equal>(*l, *r)) {
          differ = true;
          break;
        }
      }
    }
    unsigned long long left_size = index;
    unsigned long long right_size = index;
    for (auto rest = l; rest != l_end; ++rest) ++left_size;
    for (auto rest = r; rest != r_end; ++rest) ++right_size;
    if (left_size != right_size) put_sizes(out, left_size, right_size);
    if (differ || l != l_end || r != r_end) {
      put_label(out, "at");
      put(out, "[");
      put_number(out, index);
      put(out, "]: ");
      if (l != l_end) {
        print(out, *l);
      } else {
        put(out, "end");
      }
      put(out, " vs ");
      if (r != r_end) {
        print(out, *r);
      } else {
        put(out, "end");
      }
    }
  }
}

template <class L, class R>
void put_differences_erased(Out& out, const void* left, const void* right) {
  put_range_differences(out, *static_cast<const L*>(left), *static_cast<const R*>(right));
}

using Differences = void (*)(Out& out, const void* left, const void* right);

// Out of line: the failure of a comparison of `expression` (a comparing
// assertion's `check`, or null for a condition that compares with `symbol`):
// of two texts, shown around their first difference; of two other values, by
// their debug forms and, for two ranges, where they differ.
[[gnu::cold]] CheckResult texts_failure(const char* check, const char* expression, const char* symbol,
                                        OptionalText left, OptionalText right);
[[gnu::cold]] CheckResult values_failure(const char* check, const char* expression, const char* symbol, Shown left,
                                         Shown right, Differences differences);

// A failure's report is built apart from the check, so that a test's code
// holds only the comparison and a call.
template <class L, class R>
[[gnu::cold, gnu::noinline]] CheckResult compare_failure(const L& left, const R& right, const char* check,
                                                         const char* expression, const char* symbol) {
  if constexpr (text_like<L> && text_like<R>) {
    return texts_failure(check, expression, symbol, text_of(left), text_of(right));
  } else if constexpr (utf8_text_like<L> && utf8_text_like<R> && !std::is_pointer_v<L> && !std::is_pointer_v<R>) {
    return texts_failure(check, expression, symbol, utf8_text_of(left), utf8_text_of(right));
  } else if constexpr (range_like<L> && range_like<R> && !text_like<L> && !text_like<R> && !utf8_text_like<L> &&
                       !utf8_text_like<R> && !path_like<L> && !path_like<R> && !user_streamable<L> &&
                       !user_streamable<R>) {
    return values_failure(check, expression, symbol, shown("left", left), shown("right", right),
                          &put_differences_erased<L, R>);
  } else {
    return values_failure(check, expression, symbol, shown("left", left), shown("right", right), nullptr);
  }
}

// Out of line, once per comparison and pair of types: a test's code holds
// only the call, which keeps a file of many small tests quick to compile.
template <Comparison op, class L, class R>
[[gnu::noinline]] CheckResult compare(const L& left, const R& right, const char* check, const char* expression) {
  if (holds<op>(left, right)) [[likely]]
    return nullptr;
  return compare_failure(left, right, check, expression, nullptr);
}

template <class T>
concept number = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Equal numbers are near, infinities included; NaN is near nothing, and a
// finite number is near no infinity, whatever the tolerance.
template <class L, class R, class Within>
CheckResult check_near(const L& left, const R& right, const Within& tolerance, const char* expression) {
  static_assert(number<L> && number<R>, "HARNESS_ASSERT_NEAR compares numbers");
  static_assert(number<Within> || std::is_same_v<Within, Tolerance>,
                "the tolerance is a number (absolute) or a harness::Tolerance");
  using T = std::common_type_t<L, R, double>;
  const T l = static_cast<T>(left);
  const T r = static_cast<T>(right);
  if (l == r) return nullptr;
  const T diff = l < r ? r - l : l - r;  // NaN when either is NaN
  T limit;
  if constexpr (std::is_same_v<Within, Tolerance>) {
    const T l_size = l < 0 ? -l : l;
    const T r_size = r < 0 ? -r : r;
    const T by_abs = static_cast<T>(tolerance.abs);
    const T by_rel = static_cast<T>(tolerance.rel) * (l_size < r_size ? r_size : l_size);
    limit = by_abs < by_rel ? by_rel : by_abs;
  } else {
    limit = static_cast<T>(tolerance);
  }
  // Not below infinity: NaN, or a difference with an infinity.
  if (diff < static_cast<T>(__builtin_huge_vall()) && diff <= limit) [[likely]]
    return nullptr;
  const Shown details[] = {shown("left", left), shown("right", right), shown("diff", diff), shown("limit", limit)};
  return details_failure("left near right", expression, details, 4);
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
  const Text nan = "nan";
  const Shown details[] = {shown("left", left), shown("right", right),
                           distance == static_cast<std::uint64_t>(-1) ? Shown{"ulps", &nan, &put_text_erased}
                                                                      : shown("ulps", distance),
                           shown("limit", ulps)};
  return details_failure("left == right within ulps", expression, details, 4);
}

enum class TextCheck : std::uint8_t { Contains, StartsWith, EndsWith };

// Out of line: whether `whole` contains, starts or ends with `part`.
bool text_holds(TextCheck kind, Text whole, Text part) noexcept;

// A null text contains nothing, not even the empty part.
template <TextCheck kind, class T, class P>
CheckResult check_text(const T& text, const P& part, const char* check, const char* expression) {
  static_assert(text_like<T>, "the text to search is a string, string view or character pointer");
  static_assert(text_like<P> || std::is_same_v<P, char>, "the part to find is text or a character");
  const OptionalText whole = text_of(text);
  OptionalText wanted;
  if constexpr (std::is_same_v<P, char>) {
    wanted = Text(&part, 1);
  } else {
    wanted = text_of(part);
  }
  if (whole && wanted && text_holds(kind, *whole, *wanted)) [[likely]]
    return nullptr;
  const Shown details[] = {shown("text", text), shown("part", part)};
  return details_failure(check, expression, details, 2);
}

}  // namespace detail
}  // namespace harness

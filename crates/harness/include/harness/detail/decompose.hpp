// How a plain condition shows its values: HARNESS_ASSERT(v.size() == 7)
// expands to a check of `Decomposer{} <= v.size() == 7`, which by the
// precedence of <= binds as `(Decomposer{} <= v.size()) == 7`. The left
// operand is captured by reference, the comparison with the right one captured
// too, and the check evaluates the comparison once: a failure shows both
// values, "with: 8 == 7". A condition that is no single comparison (a && b,
// a || b, a ? b : c, a value) is converted to bool and fails with its text
// alone.
#pragma once

#include <cstdint>
#include <type_traits>

#include "harness/detail/check.hpp"
#include "harness/detail/compare.hpp"

namespace harness::detail {

// Integers compare by value whatever their signedness, characters as the
// integers they promote to; everything else as written. Only integers of mixed
// signedness need more than the operator.
template <Comparison op, class L, class R>
constexpr bool holds_by_operator(const L& left, const R& right) {
  if constexpr (op == Comparison::Equal) {
    return static_cast<bool>(left == right);
  } else if constexpr (op == Comparison::NotEqual) {
    return static_cast<bool>(left != right);
  } else if constexpr (op == Comparison::Less) {
    return static_cast<bool>(left < right);
  } else if constexpr (op == Comparison::LessEqual) {
    return static_cast<bool>(left <= right);
  } else if constexpr (op == Comparison::Greater) {
    return static_cast<bool>(left > right);
  } else {
    return static_cast<bool>(left >= right);
  }
}

template <Comparison op, class L, class R>
constexpr bool holds_as_written(const L& left, const R& right) {
  if constexpr (std::is_integral_v<L> && std::is_integral_v<R> && !std::is_same_v<L, bool> &&
                !std::is_same_v<R, bool>) {
    if constexpr (std::is_signed_v<decltype(+left)> != std::is_signed_v<decltype(+right)>) {
      return holds<op>(+left, +right);
    } else {
      return holds_by_operator<op>(left, right);
    }
  } else {
    return holds_by_operator<op>(left, right);
  }
}

// A comparison in a condition, both operands captured.
template <Comparison op, class L, class R>
struct Comparing {
  const L& left;
  const R& right;

  explicit constexpr operator bool() const { return holds_as_written<op>(left, right); }
};

// The first operand of a condition, captured.
template <class L>
struct Operand {
  const L& value;

  template <class R>
  constexpr Comparing<Comparison::Equal, L, R> operator==(const R& right) const noexcept {
    return {value, right};
  }
  template <class R>
  constexpr Comparing<Comparison::NotEqual, L, R> operator!=(const R& right) const noexcept {
    return {value, right};
  }
  template <class R>
  constexpr Comparing<Comparison::Less, L, R> operator<(const R& right) const noexcept {
    return {value, right};
  }
  template <class R>
  constexpr Comparing<Comparison::LessEqual, L, R> operator<=(const R& right) const noexcept {
    return {value, right};
  }
  template <class R>
  constexpr Comparing<Comparison::Greater, L, R> operator>(const R& right) const noexcept {
    return {value, right};
  }
  template <class R>
  constexpr Comparing<Comparison::GreaterEqual, L, R> operator>=(const R& right) const noexcept {
    return {value, right};
  }
  // Bitwise operators bind below the comparisons: a & b is computed as written.
  template <class R>
  constexpr auto operator&(const R& right) const -> decltype(value & right) {
    return value & right;
  }
  template <class R>
  constexpr auto operator|(const R& right) const -> decltype(value | right) {
    return value | right;
  }
  template <class R>
  constexpr auto operator^(const R& right) const -> decltype(value ^ right) {
    return value ^ right;
  }
  explicit constexpr operator bool() const { return static_cast<bool>(value); }
};

struct Decomposer {
  template <class L>
  constexpr Operand<L> operator<=(const L& left) const noexcept {
    return {left};
  }
};

inline constexpr const char* symbol_of(Comparison op) {
  constexpr const char* symbols[] = {"==", "!=", "<", "<=", ">", ">="};
  return symbols[static_cast<std::uint8_t>(op)];
}

template <Comparison op, class L, class R>
[[gnu::cold, gnu::noinline]] CheckResult comparing_failure(const L& left, const R& right, const char* expression) {
  return compare_failure(left, right, nullptr, expression, symbol_of(op));
}

// Out of line, once per comparison and pair of types: a test's code holds
// only the call, which keeps a file of many small tests quick to compile.
template <Comparison op, class L, class R>
[[gnu::noinline]] CheckResult check_condition(const Comparing<op, L, R>& comparing, const char* expression) {
  if (holds_as_written<op>(comparing.left, comparing.right)) [[likely]]
    return nullptr;
  return comparing_failure<op>(comparing.left, comparing.right, expression);
}

template <class L>
constexpr CheckResult check_condition(const Operand<L>& operand, const char* expression) {
  if (static_cast<bool>(operand.value)) [[likely]]
    return nullptr;
  return condition_failure(expression);
}

template <class T>
constexpr CheckResult check_condition(const T& condition, const char* expression) {
  if (static_cast<bool>(condition)) [[likely]]
    return nullptr;
  return condition_failure(expression);
}

}  // namespace harness::detail

// The check of a condition: the statement of HARNESS_DETAIL_ON_FAILURE, with
// `action` raise or record. The compiler's advice to parenthesise
// `Decomposer{} <= a == b` is for the expansion, not for what the test wrote,
// and holds only while the condition is parsed.
#define HARNESS_DETAIL_CONDITION(action, expression, ...) \
  HARNESS_DETAIL_CONDITION_NAMED(action, HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), expression, __VA_ARGS__)
// NOLINTBEGIN(bugprone-macro-parentheses): `result` names the variable it declares.
#define HARNESS_DETAIL_CONDITION_NAMED(action, result, expression, ...)                                        \
  _Pragma("GCC diagnostic push") _Pragma(                                                                      \
      "GCC diagnostic ignored \"-Wparentheses\"") for (::harness::detail::CheckResult result =                 \
                                                           ::harness::detail::check_condition(                 \
                                                               ::harness::detail::Decomposer{} <= __VA_ARGS__, \
                                                               expression);                                    \
                                                       result; result = nullptr)                               \
      _Pragma("GCC diagnostic pop")::harness::detail::action = ::harness::detail::NoteText(result, __FILE__, __LINE__)
// NOLINTEND(bugprone-macro-parentheses)

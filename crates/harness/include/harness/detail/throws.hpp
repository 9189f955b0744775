// The checks behind harness/throws.hpp's macros: each runs the expression in
// a lambda and says what it threw. What ends the test (a failed assertion, a
// skip) passes through, unless the check asks for exactly its type.
#pragma once

#include <type_traits>

#include "harness/detail/check.hpp"
#include "harness/detail/print.hpp"
#include "harness/failure.hpp"
#include "harness/text.hpp"

namespace harness::detail {

// Called while handling an exception a check expected: rethrows a failed
// assertion or a skip, which end the test, else returns null.
CheckResult threw_expected();

// A failure "threw: nothing", with the part's line when there is a `part`.
CheckResult threw_nothing(Text check, Text expression, const Shown* part);

// Called while handling an exception the check did not expect: rethrows a
// failed assertion or a skip, else returns the failure naming the exception.
CheckResult threw_other(Text check, Text expression, const Shown* part);

// Called while handling the expected exception, whose text (what(), or
// message()) lacks the part: the failure naming the exception, with that text
// when it is no std::exception, whose what() the name already has.
CheckResult threw_without_part(Text check, Text expression, Text text, const Shown& part);

template <class Body>
CheckResult check_throws(Body body, Text expression) {
  try {
    body();
  } catch (...) {
    return threw_expected();
  }
  return threw_nothing("expr throws", expression, nullptr);
}

template <class Type, class Body>
CheckResult check_throws_as(Body body, Text expression) {
  try {
    body();
  } catch (const std::remove_cvref_t<Type>&) {
    return nullptr;
  } catch (...) {
    return threw_other("expr throws Type", expression, nullptr);
  }
  return threw_nothing("expr throws Type", expression, nullptr);
}

// Whether the exception's text, what() or message() for a type that has only
// that, holds the part; the failure when it does not.
template <class E>
CheckResult text_with_part(const E& error, const OptionalText& wanted, Text check, Text expression, const Shown& part) {
  if constexpr (requires { Text(error.what()); }) {
    const Text text(error.what());
    if (wanted && text.find(*wanted) != Text::npos) return nullptr;
    return threw_without_part(check, expression, text, part);
  } else {
    static_assert(
        requires { Text(error.message()); }, "HARNESS_ASSERT_THROWS_WITH needs a type with what() or message()");
    const auto& message = error.message();
    const Text text(message);
    if (wanted && text.find(*wanted) != Text::npos) return nullptr;
    return threw_without_part(check, expression, text, part);
  }
}

template <class Type, class Body, class Part>
CheckResult check_throws_with(Body body, const Part& part, Text expression) {
  static_assert(text_like<Part>, "the part to find in what() is text");
  constexpr Text check = "expr throws Type containing part";
  const Shown shown_part = shown("part", part);
  try {
    body();
  } catch (const std::remove_cvref_t<Type>& error) {
    return text_with_part(error, text_of(part), check, expression, shown_part);
  } catch (...) {
    return threw_other(check, expression, &shown_part);
  }
  return threw_nothing(check, expression, &shown_part);
}

template <class Body>
CheckResult check_no_throw(Body body, Text expression) {
  try {
    body();
  } catch (...) {
    return threw_other("expr does not throw", expression, nullptr);
  }
  return nullptr;
}

}  // namespace harness::detail

// The expression runs once, in a lambda that captures by reference, and its
// value is discarded. HARNESS_ASSERT_THROWS and HARNESS_ASSERT_NO_THROW take any
// expression; in the others an expression with a comma outside parentheses
// (a braced list) needs parentheses of its own. `fails` is HARNESS_DETAIL_CHECK
// for the assertions, HARNESS_DETAIL_RECORD for the non-fatal checks.
#define HARNESS_DETAIL_THROWS(fails, expression_text, ...) \
  fails(::harness::detail::check_throws([&] { static_cast<void>(__VA_ARGS__); }, expression_text " throws"))
#define HARNESS_DETAIL_THROWS_AS(fails, expression_text, type_text, expr, Type)    \
  fails(::harness::detail::check_throws_as<Type>([&] { static_cast<void>(expr); }, \
                                                 expression_text " throws " type_text))
#define HARNESS_DETAIL_THROWS_WITH(fails, expression_text, type_text, part_text, expr, Type, part) \
  fails(::harness::detail::check_throws_with<Type>([&] { static_cast<void>(expr); }, part,         \
                                                   expression_text " throws " type_text " containing " part_text))
#define HARNESS_DETAIL_NO_THROW(fails, expression_text, ...) \
  fails(::harness::detail::check_no_throw([&] { static_cast<void>(__VA_ARGS__); }, expression_text " does not throw"))

// The checks behind harness/throws.hpp's macros: each runs the expression in
// a lambda and says what it threw. What ends the test (a failed assertion, a
// skip) passes through, unless the check asks for exactly its type.
#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/debug_format.hpp"
#include "harness/failure.hpp"
#include "harness/skip.hpp"

namespace harness::detail {

// The exception being handled, as the runner reports one: its type, demangled,
// then ": " and what() for a std::exception ("std::runtime_error: boom", "int").
std::string describe_current_exception();

// A failure "threw: nothing", with the part's line when `part` is not empty.
CheckResult threw_nothing(std::string_view check, std::string_view expression, std::string_view part);

// Called while handling an exception the check did not expect: rethrows a
// failed assertion or a skip, else returns the failure naming the exception.
CheckResult threw_other(std::string_view check, std::string_view expression, std::string_view part);

template <class Body>
CheckResult check_throws(Body body, std::string_view expression) {
  try {
    body();
  } catch (const AssertionFailure&) {
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (...) {
    return nullptr;
  }
  return threw_nothing("expr throws", expression, {});
}

template <class Type, class Body>
CheckResult check_throws_as(Body body, std::string_view expression) {
  try {
    body();
  } catch (const std::remove_cvref_t<Type>&) {
    return nullptr;
  } catch (...) {
    return threw_other("expr throws Type", expression, {});
  }
  return threw_nothing("expr throws Type", expression, {});
}

// The text an exception carries: what(), or message() for a type that has only that.
template <class E>
std::string_view exception_text(const E& error) {
  if constexpr (requires {
                  { error.what() } -> std::convertible_to<std::string_view>;
                }) {
    return error.what();
  } else {
    static_assert(
        requires {
          { error.message() } -> std::convertible_to<std::string_view>;
        },
        "HARNESS_ASSERT_THROWS_WITH needs a type with what() or message()");
    return error.message();
  }
}

template <class Type, class Body, class Part>
CheckResult check_throws_with(Body body, const Part& part, std::string_view expression) {
  static_assert(text_like<Part>, "the part to find in what() is text");
  constexpr std::string_view check = "expr throws Type containing part";
  const std::optional<std::string_view> wanted = text_of(part);
  try {
    body();
  } catch (const std::remove_cvref_t<Type>& error) {
    const std::string_view text = exception_text(error);
    if (wanted && text.find(*wanted) != std::string_view::npos) return nullptr;
    std::string threw = describe_current_exception();
    if constexpr (!std::is_base_of_v<std::exception, std::remove_cvref_t<Type>>) {
      threw += ": ";
      threw += text;
    }
    return failure(check_message(check, expression, {{"threw", std::move(threw)}, {"part", debug_string(part)}}));
  } catch (...) {
    return threw_other(check, expression, debug_string(part));
  }
  return threw_nothing(check, expression, debug_string(part));
}

template <class Body>
CheckResult check_no_throw(Body body, std::string_view expression) {
  try {
    body();
  } catch (...) {
    return threw_other("expr does not throw", expression, {});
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

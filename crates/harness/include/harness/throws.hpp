// Assertions about exceptions: that an expression throws (anything, a type,
// a type whose what() contains a text) or throws nothing. A failure names
// what was thrown by its type, demangled, and for a std::exception its what():
//   assertion `expr throws Type` failed: parse("") throws std::invalid_argument
//    threw: std::out_of_range: position 0
//
// A failed assertion inside the expression is never what a check looks for:
// it passes through, and the test fails with that assertion's own report.
// Only a check for exactly harness::AssertionFailure catches one (the class
// has no base to be caught by); that is how a test checks a helper that asserts:
//   HARNESS_ASSERT_THROWS_WITH(check_row(bad), harness::AssertionFailure, "row 3");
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

namespace harness::detail {

// The exception being handled, as the runner reports one: its type, demangled,
// then ": " and what() for a std::exception ("std::runtime_error: boom", "int").
std::string describe_current_exception();

// A failure "threw: nothing", with the part's line when `part` is not empty.
CheckResult threw_nothing(std::string_view check, std::string_view expression, std::string_view part);

// Called while handling an exception the check did not expect: rethrows a
// failed assertion, else returns the failure naming the exception.
CheckResult threw_other(std::string_view check, std::string_view expression, std::string_view part);

template <class Body>
CheckResult check_throws(Body body, std::string_view expression) {
  try {
    body();
  } catch (const AssertionFailure&) {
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
    return failure(report(check, expression, {{"threw", std::move(threw)}, {"part", debug_string(part)}}));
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

// Fails unless `expr` throws, whatever it throws (a failed assertion aside):
//   assertion `expr throws` failed: <expr> throws
//    threw: nothing
#define HARNESS_ASSERT_THROWS(...) HARNESS_DETAIL_THROWS(HARNESS_DETAIL_CHECK, #__VA_ARGS__, __VA_ARGS__)

// Fails unless `expr` throws a `Type` (or a class derived from it):
//   assertion `expr throws Type` failed: <expr> throws <Type as written>
//    threw: nothing | <type>: <what()> | <type>
#define HARNESS_ASSERT_THROWS_AS(expr, Type) HARNESS_DETAIL_THROWS_AS(HARNESS_DETAIL_CHECK, #expr, #Type, expr, Type)

// Fails unless `expr` throws a `Type` whose what() contains the text `part`:
//   assertion `expr throws Type containing part` failed: <expr> throws <Type> containing <part>
//    threw: nothing | <type>: <what()> | <type>
//     part: "<part>"
#define HARNESS_ASSERT_THROWS_WITH(expr, Type, part) \
  HARNESS_DETAIL_THROWS_WITH(HARNESS_DETAIL_CHECK, #expr, #Type, #part, expr, Type, (part))

// Fails if `expr` throws (a failed assertion passes through as itself):
//   assertion `expr does not throw` failed: <expr> does not throw
//    threw: <type>: <what()> | <type>
#define HARNESS_ASSERT_NO_THROW(...) HARNESS_DETAIL_NO_THROW(HARNESS_DETAIL_CHECK, #__VA_ARGS__, __VA_ARGS__)

// The same as non-fatal checks (harness/assert.hpp), with the same reports. A
// failed assertion in the expression still ends the test.
#define HARNESS_CHECK_THROWS(...) HARNESS_DETAIL_THROWS(HARNESS_DETAIL_RECORD, #__VA_ARGS__, __VA_ARGS__)
#define HARNESS_CHECK_THROWS_AS(expr, Type) HARNESS_DETAIL_THROWS_AS(HARNESS_DETAIL_RECORD, #expr, #Type, expr, Type)
#define HARNESS_CHECK_THROWS_WITH(expr, Type, part) \
  HARNESS_DETAIL_THROWS_WITH(HARNESS_DETAIL_RECORD, #expr, #Type, #part, expr, Type, (part))
#define HARNESS_CHECK_NO_THROW(...) HARNESS_DETAIL_NO_THROW(HARNESS_DETAIL_RECORD, #__VA_ARGS__, __VA_ARGS__)

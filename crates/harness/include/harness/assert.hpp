// Assertions for test bodies. A failed assertion throws AssertionFailure,
// which ends the test at once; the runner reports it with its file and line.
// The macros only capture the expression text and the location; the checks
// are ordinary functions, and a failure is built and thrown out of line.
//
//   HARNESS_ASSERT(cond)                        assertion failed: <cond>
//   HARNESS_ASSERT_EQ/_NE/_LT/_LE/_GT/_GE(a, b) assertion `left == right` failed: ...
//   HARNESS_ASSERT_NEAR(a, b, tolerance)        harness/compare.hpp
//   HARNESS_ASSERT_CONTAINS/_STARTS_WITH/_ENDS_WITH(text, part)
//   HARNESS_ASSERT_THROWS/_THROWS_AS/_THROWS_WITH/_NO_THROW  harness/throws.hpp
//   harness::expect(result, message), harness::fail(message)
//
// Any assertion macro takes a note streamed after it, evaluated only when the
// check fails and added to the report as a last line "  note: <text>":
//   HARNESS_ASSERT_EQ(cell, expected) << "row " << row;
// ScopedNote and HARNESS_NOTE (harness/failure.hpp) add a note to every
// failure raised while they live. A report without notes has no note lines.
//
// Each HARNESS_ASSERT... has a non-fatal twin HARNESS_CHECK... (HARNESS_CHECK,
// HARNESS_CHECK_EQ, ..._NEAR, ..._CONTAINS, ..._THROWS_WITH, ...): the same
// check, the same report and notes, but a failure is recorded and the body
// goes on. The test fails when its body ends, with every recorded failure,
// and a failed assertion or an exception after them comes last:
//   crates/x/tests/a.cpp:12: assertion `left == right` failed: width == 3
//     left: 4
//    right: 3
//   crates/x/tests/a.cpp:13: assertion failed: rows.empty()
// The test's failure is located at the first one, whose report the message
// opens; each later one follows on a line of its own, as "file:line: " and its
// report. A test with one failed check reports as if it had been an assertion.
// Checks belong to the thread running the test: one failing on a thread the
// test started ends the process (harness/failure.hpp, Record).
#pragma once

#include <source_location>
#include <type_traits>

#include "harness/compare.hpp"
#include "harness/detail/decompose.hpp"
#include "harness/detail/print.hpp"
#include "harness/failure.hpp"
#include "harness/text.hpp"
#include "harness/throws.hpp"

namespace harness {

// Fails the current test with `message`.
[[noreturn]] void fail(Text message, std::source_location where = std::source_location::current());

namespace detail {

template <class E>
void put_error_erased(Out& out, const void* error) {
  put_error(out, *static_cast<const E*>(error));
}

// Fails the test with "`message`: `description of the error`".
[[noreturn]] void expect_failed(Text message, const void* error, Printer describe, std::source_location where);

}  // namespace detail

// The value of `result`, a std::expected (or a type like it: has_value(),
// error(), operator*); when it holds an error, fails the test with
// "`message`: `description of the error`".
//   const std::string text = harness::expect(harness::read_text_file("a.txt"), "a.txt");
template <class Result>
requires detail::expected_like<std::remove_cvref_t<Result>>
typename std::remove_cvref_t<Result>::value_type expect(Result&& result, Text message,
                                                        std::source_location where = std::source_location::current()) {
  using Error = std::remove_cvref_t<decltype(result.error())>;
  if (!result.has_value()) [[unlikely]] {
    const auto& error = result.error();
    detail::expect_failed(message, &error, &detail::put_error_erased<Error>, where);
  }
  if constexpr (!std::is_void_v<typename std::remove_cvref_t<Result>::value_type>)
    return *static_cast<Result&&>(result);
}

}  // namespace harness

// Fails with "assertion failed: <condition as written>" when the condition is
// false. A condition that is one comparison (==, !=, <, <=, > or >=) also shows
// both values, each evaluated once, and where they differ:
//   assertion failed: v.size() == 7
//     with: 8 == 7
// Integers compare by value (-1 < 0u holds), everything else as written.
#define HARNESS_ASSERT(...) HARNESS_DETAIL_CONDITION(raise, #__VA_ARGS__, __VA_ARGS__)
// The same as a non-fatal check: records the failure and goes on.
#define HARNESS_CHECK(...) HARNESS_DETAIL_CONDITION(record, #__VA_ARGS__, __VA_ARGS__)

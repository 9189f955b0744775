// Assertions about exceptions: that an expression throws (anything, a type,
// a type whose what() contains a text) or throws nothing. A failure names
// what was thrown by its type, demangled, and for a std::exception its what():
//   assertion `expr throws Type` failed: parse("") throws std::invalid_argument
//    threw: std::out_of_range: position 0
//
// A failed assertion inside the expression is never what a check looks for:
// it passes through, and the test fails with that assertion's own report; a
// skip (HARNESS_SKIP) passes through too, and the test is skipped. Only a
// check for exactly harness::AssertionFailure (or harness::TestSkipped)
// catches one (neither class has a base to be caught by); that is how a test
// checks a helper that asserts:
//   HARNESS_ASSERT_THROWS_WITH(check_row(bad), harness::AssertionFailure, "row 3");
#pragma once

#include "harness/detail/throws.hpp"
#include "harness/failure.hpp"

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

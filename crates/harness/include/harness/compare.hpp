// Assertions that compare values: equality and order, floating-point
// nearness (by a tolerance or in units in the last place), and text containing
// a part. Each failure shows the values in their
// debug form, one per line after the expression as written:
//   assertion `left < right` failed: queue.size() < 3
//     left: 5
//    right: 3
// Where two texts, ranges or maps differ, lines after the values say where
// (harness/debug_format.hpp says how values print):
//   assertion `left == right` failed: v == expected
//     left: {1, 2, 3}
//    right: {1, 5, 3, 4}
//     size: 3 vs 4
//       at: [1]: 2 vs 5
// Each argument is evaluated exactly once; a note streamed after the macro
// (HARNESS_ASSERT_LT(a, b) << "row " << i;) only when the check failed.
#pragma once

#include "harness/detail/compare.hpp"
#include "harness/failure.hpp"

namespace harness {

// How far apart two numbers may be and still be near: by at most `abs`, or by
// at most `rel` times the larger of their magnitudes, whichever allows more.
//   HARNESS_ASSERT_NEAR(mean, 2.5, harness::Tolerance{.rel = 1e-9});
struct Tolerance {
  double abs = 0.0;
  double rel = 0.0;
};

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

#define HARNESS_DETAIL_ULP_EQ(fails, left_text, right_text, ulps_text, left, right, ulps) \
  fails(::harness::detail::check_ulps(left, right, ulps, left_text " == " right_text " within " ulps_text " ulps"))

// Fails unless the floating-point numbers `left` and `right` are equal within
// `ulps` units in the last place: at most that many representable numbers
// apart, in the precision of their common type (float, or else double).
// GoogleTest's FLOAT_EQ and DOUBLE_EQ are 4. NaN equals nothing, not even NaN;
// +0 and -0 are equal; the largest finite number and infinity are one apart.
//   HARNESS_ASSERT_ULP_EQ(0.1 + 0.2, 0.3, 4);
// The report shows both numbers, how many units apart they are and the limit:
//   assertion `left == right within ulps` failed: 0.1 + 0.2 == 0.3 within 0 ulps
//     left: 0.30000000000000004
//    right: 0.3
//     ulps: 1
//    limit: 0
#define HARNESS_ASSERT_ULP_EQ(left, right, ulps) \
  HARNESS_DETAIL_ULP_EQ(HARNESS_DETAIL_CHECK, #left, #right, #ulps, (left), (right), (ulps))
#define HARNESS_CHECK_ULP_EQ(left, right, ulps) \
  HARNESS_DETAIL_ULP_EQ(HARNESS_DETAIL_RECORD, #left, #right, #ulps, (left), (right), (ulps))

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

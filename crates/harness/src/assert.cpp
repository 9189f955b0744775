/*
 * Turns a failed check into a thrown AssertionFailure holding the finished report text and the
 * file and line it was given, so no function here returns to its caller.
 */
#include "harness/assert.hpp"

namespace harness {

void fail(std::string message, std::source_location where) {
  throw AssertionFailure(std::move(message), where.file_name(), where.line());
}

namespace detail {

void fail_condition(std::string_view expression, const char* file, std::uint32_t line) {
  std::string message = "assertion failed: ";
  message += expression;
  throw AssertionFailure(std::move(message), file, line);
}

void fail_equality(std::string_view expression, const std::string& left, const std::string& right,
                   const char* file, std::uint32_t line) {
  std::string message = "assertion `left == right` failed: ";
  message += expression;
  message += "\n  left: ";
  message += left;
  // One leading space here against two before "left:" makes up for the longer word, so both values
  // start in the same column.
  message += "\n right: ";
  message += right;
  throw AssertionFailure(std::move(message), file, line);
}

}  // namespace detail
}  // namespace harness

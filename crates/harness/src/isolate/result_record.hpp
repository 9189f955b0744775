// The record a test's child process writes on its result descriptor, and how
// the parent reads it back: "P" for a pass; for a failure "F", the line, '\n',
// the file's length in bytes, '\n', then the file and the message, both as
// they are. The message runs to the end of the record. A skip is recorded as
// a failure is, with "S" for "F" and its reason as the message. A test that
// left processes running, which its child then ended, has the record begin
// with "L", their number and '\n'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "run/events.hpp"

namespace harness {

// A child's result as its record tells it.
struct ChildResult {
  bool complete = false;           // false: no record, or one cut short or malformed
  std::optional<Failure> failure;  // the test's own failure; nothing when it passed
  std::size_t leftovers = 0;       // processes the test left running
};

std::string encode_result(const std::optional<Failure>& failure, std::size_t leftovers = 0);

// A record cut short inside the message cannot be told from a shorter
// message: it reads as complete. The failure's kind is Failed, or Skipped
// for a skip, recorded with "S" for "F" and its reason as the message.
ChildResult decode_result(std::string_view record);

}  // namespace harness

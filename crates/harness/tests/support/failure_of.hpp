// Running an assertion statement in process and catching what it raised.
#pragma once

#include <optional>
#include <string>

#include "harness/failure.hpp"

namespace harness_tests {

// The message of the AssertionFailure that `statement` raised; nothing when it returned.
template <class Statement>
std::optional<std::string> failure_of(Statement statement) {
  try {
    statement();
  } catch (const harness::AssertionFailure& failure) {
    return failure.message();
  }
  return std::nullopt;
}

}  // namespace harness_tests

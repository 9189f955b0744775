// The events of a run, in the order a reporter receives them: RunStarted, then
// for each test TestStarted (tests that run) and TestFinished, then
// RunFinished. Reporters only consume them; the runner decides outcomes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "harness/test_entry.hpp"

namespace harness {

using Duration = std::chrono::nanoseconds;

enum class Outcome : std::uint8_t {
  Passed,
  Failed,
  Ignored,
};

// Why a test failed and where.
struct Failure {
  std::string message;
  std::string_view file;  // static storage
  std::uint32_t line = 0;
};

struct Counts {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
};

struct RunStarted {
  std::size_t test_count;  // the tests the run reports, ignored ones included
  std::optional<std::uint64_t> shuffle_seed;
};

struct TestStarted {
  const TestEntry* test;
};

struct TestFinished {
  const TestEntry* test;
  Outcome outcome;
  const Failure* failure;  // set when outcome is Failed
  Duration duration;
};

struct RunFinished {
  Counts counts;
  Duration duration;
};

using Event = std::variant<RunStarted, TestStarted, TestFinished, RunFinished>;

// Receives a run's events one at a time, never concurrently.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void report(const Event& event) = 0;
};

}  // namespace harness

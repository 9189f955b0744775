// The test running on this thread, as the non-fatal checks see it: where a
// failed check is recorded, and how the recorded failures and the way the body
// ended make the test's one Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/events.hpp"

namespace harness {

// This thread's running test for as long as it lives. The runner makes one
// around each body; one made while another lives hides it until it ends.
class TestContext {
 public:
  // `test` is the test whose body runs, when it is known.
  explicit TestContext(const TestEntry* test = nullptr) noexcept;
  ~TestContext();
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  void add(Failure failure) { failures_.push_back(std::move(failure)); }

  // The test's failure: the recorded ones, then `ended` (how the body failed,
  // if it did), in one Failure located at the first, whose message opens it;
  // each later one adds a line "\n<file>:<line>: <message>". Nothing when
  // there is no failure at all.
  std::optional<Failure> finish(std::optional<Failure> ended);

  const TestEntry* test() const noexcept { return test_; }
  // Counts the body's death checks: 1 for its first, 2 for the next.
  std::uint32_t next_death_check() noexcept { return ++death_checks_; }

 private:
  std::vector<Failure> failures_;
  TestContext* outer_;
  const TestEntry* test_;
  std::uint32_t death_checks_ = 0;
};

// This thread's running test; null when it runs none.
TestContext* running_test() noexcept;

// Adds a failed check to this thread's running test. On a thread running no
// test, writes the failure on standard error and aborts.
void record_failure(std::string message, const char* file, std::uint32_t line);

}  // namespace harness

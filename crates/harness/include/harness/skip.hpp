// Skipping a test at run time: HARNESS_SKIP("why") ends the test there as
// skipped, when the body finds that it cannot run here (no network, a
// missing tool). A skipped test neither passes nor fails: the reports show it
// as skipped with its reason (TAP's "# SKIP why", JUnit's <skipped
// message="why"/>, GoogleTest's as GTEST_SKIP() writes it), the run's status
// does not count it, and it is not retried. A failed check recorded before
// the skip still fails the test.
//   HARNESS_TEST(reads_from_the_network) {
//     if (!network_up()) HARNESS_SKIP("no network");
//     ...
//   }
// For a test never to run, mark its definition ignored instead (TestOptions).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <source_location>

#include "harness/failure.hpp"
#include "harness/text.hpp"

namespace harness {

// What HARNESS_SKIP throws to end the test. Like AssertionFailure, not a
// std::exception, so that the test's own catch (const std::exception&) lets it by.
class TestSkipped {
 public:
  TestSkipped(std::string reason, const char* file, std::uint32_t line);

  const std::string& reason() const noexcept { return reason_.get(); }
  Text file() const noexcept { return file_; }
  std::uint32_t line() const noexcept { return line_; }

 private:
  detail::HeldMessage reason_;
  const char* file_;  // static storage: a source_location text
  std::uint32_t line_;
};

// Ends the current test as skipped, for `reason`.
[[noreturn]] void skip(Text reason = {}, std::source_location where = std::source_location::current());

}  // namespace harness

// Ends the current test as skipped; the argument, if any, is why: HARNESS_SKIP("no network").
#define HARNESS_SKIP(...) ::harness::skip(__VA_ARGS__)

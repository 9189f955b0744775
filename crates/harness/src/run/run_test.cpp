/*
 * Runs one test body and turns the way it ends into a result: a return, a failed assertion, a skip
 * or another exception. call_body() catches what the body throws and lets the test's context add
 * its failed checks; run_test() then judges that result against the expected failure, which can
 * turn a failure into a pass and a pass into a failure.
 */
#include "run/runner.hpp"

#include <exception>

#include "harness/assert.hpp"
#include "harness/debug_format.hpp"
#include "harness/skip.hpp"
#include "run/current_test.hpp"

namespace harness {
namespace {

// The body's own failure, with its failed checks first, or nothing when it passed.
std::optional<Failure> call_body(const TestEntry& test) {
  if (test.body == nullptr) return failure_at(test, "test has no body");
  TestContext context(&test);
  try {
    test.body();
    return context.finish(std::nullopt);
  } catch (const AssertionFailure& failure) {
    return context.finish(Failure{failure.message(), std::string(failure.file()), failure.line()});
  } catch (const TestSkipped& skipped) {
    // Failed checks before the skip still fail the test.
    if (auto failed = context.finish(std::nullopt)) return failed;
    return Failure{skipped.reason(), std::string(skipped.file()), skipped.line(), FailureKind::Skipped};
  } catch (...) {
    return context.finish(failure_at(test, "test threw " + detail::describe_current_exception()));
  }
}

}  // namespace

std::optional<Failure> run_test(const TestEntry& test) {
  std::optional<Failure> failure = call_body(test);
  const ExpectedFailure& expected = test.expected_failure;
  // A skip is handed back before the expectation is judged, so it does not count as the expected
  // failure.
  if (!expected.must_fail || (failure && failure->kind == FailureKind::Skipped)) return failure;
  if (!failure) return failure_at(test, "test did not fail as expected");
  // An exact substring is enough: "index 7 out of range" satisfies an expected "out of range".
  if (!failure->message.contains(expected.message_contains)) {
    return failure_at(test, "test failed, but not with the expected message\n  message: " + quote(failure->message) +
                                "\n expected substring: " + quote(expected.message_contains));
  }
  return std::nullopt;
}

}  // namespace harness

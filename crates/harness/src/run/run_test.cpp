#include "run/runner.hpp"

#include <csignal>
#include <exception>

#include "harness/assert.hpp"
#include "harness/debug_format.hpp"
#include "harness/skip.hpp"
#include "os/own_process.hpp"
#include "run/current_test.hpp"

namespace harness {
namespace {

// call_body() for a debugger: only a failed assertion and a skip are caught,
// and any other exception meets noexcept, which ends the process where it
// was thrown, with the stack that threw it.
std::optional<Failure> call_body_uncaught(const TestEntry& test, bool breaks) noexcept {
  TestContext context(&test, breaks);
  try {
    test.body();
    return context.finish(std::nullopt);
  } catch (const AssertionFailure& failure) {
    return context.finish(Failure{failure.message(), std::string(failure.file()), failure.line()});
  } catch (const TestSkipped& skipped) {
    if (auto failed = context.finish(std::nullopt)) return failed;
    return Failure{skipped.reason(), std::string(skipped.file()), skipped.line(), FailureKind::Skipped};
  }
}

// The body's own failure, with its failed checks first, or nothing when it passed.
std::optional<Failure> call_body(const TestEntry& test) {
  if (test.body == nullptr) return failure_at(test, "test has no body");
  const DebugSettings& debugging = debug_settings();
  // A test that must fail fails on purpose: only its verdict breaks.
  const bool breaks = debugging.break_on_failure && !test.expected_failure.must_fail;
  if (!debugging.catch_exceptions) return call_body_uncaught(test, breaks);
  TestContext context(&test, breaks);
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
    break_at_failure();
    return context.finish(failure_at(test, "test threw " + detail::describe_current_exception()));
  }
}

}  // namespace

std::optional<Failure> run_test(const TestEntry& test) {
  std::optional<Failure> failure = call_body(test);
  // A child the body forked that came back here, the way it came or by a
  // throw, would go on with the parent's run: it ends instead.
  if (forked_by_a_test()) [[unlikely]] {
    end_forked_return(test.name);
  }
  const ExpectedFailure& expected = test.expected_failure;
  if (!expected.must_fail || (failure && failure->kind == FailureKind::Skipped)) return failure;
  const bool breaks = debug_settings().break_on_failure;
  if (!failure) {
    if (breaks) std::raise(SIGTRAP);
    return failure_at(test, "test did not fail as expected");
  }
  if (!failure->message.contains(expected.message_contains)) {
    if (breaks) std::raise(SIGTRAP);
    return failure_at(test, "test failed, but not with the expected message\n  message: " + quote(failure->message) +
                                "\n expected substring: " + quote(expected.message_contains));
  }
  return std::nullopt;
}

}  // namespace harness

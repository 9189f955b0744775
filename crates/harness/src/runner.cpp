#include "runner.hpp"

#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "harness/assert.hpp"
#include "harness/debug_format.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

std::string type_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
}

Failure at_test(const TestEntry& test, std::string message) {
  return {std::move(message), test.source.file, test.source.start_line};
}

// The body's own failure, or nothing when it returned normally.
std::optional<Failure> call_body(const TestEntry& test) {
  if (test.body == nullptr) return at_test(test, "test has no body");
  try {
    test.body();
    return std::nullopt;
  } catch (const AssertionFailure& failure) {
    return Failure{failure.message(), failure.file(), failure.line()};
  } catch (const std::exception& error) {
    return at_test(test, "test threw " + type_name(typeid(error)) + ": " + error.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return at_test(test, "test threw " + (type ? type_name(*type) : std::string("an unknown exception")));
  }
}

}  // namespace

std::optional<Failure> run_test(const TestEntry& test) {
  std::optional<Failure> failure = call_body(test);
  const ExpectedFailure& expected = test.expected_failure;
  if (!expected.must_fail) return failure;
  if (!failure) return at_test(test, "test did not fail as expected");
  if (!failure->message.contains(expected.message_contains)) {
    return at_test(test, "test failed, but not with the expected message\n  message: " +
                             quote(failure->message) + "\n expected substring: " +
                             quote(expected.message_contains));
  }
  return std::nullopt;
}

Counts run_plan(const Plan& plan, std::uint32_t threads, Reporter& reporter) {
  const auto run_start = Clock::now();
  reporter.report(RunStarted{plan.tests.size(), plan.shuffle_seed});

  Counts counts{.filtered_out = plan.filtered_out};
  std::mutex report_mutex;  // guards counts and reporter
  std::atomic<std::size_t> next{0};

  const auto work = [&] {
    for (;;) {
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= plan.tests.size()) return;
      const PlannedTest& planned = plan.tests[index];
      const TestEntry& test = *planned.test;
      if (!planned.run) {
        const std::scoped_lock lock(report_mutex);
        ++counts.ignored;
        reporter.report(TestFinished{&test, Outcome::Ignored, nullptr, Duration::zero()});
        continue;
      }
      {
        const std::scoped_lock lock(report_mutex);
        reporter.report(TestStarted{&test});
      }
      const auto start = Clock::now();
      const std::optional<Failure> failure = run_test(test);
      const Duration duration = Clock::now() - start;

      const std::scoped_lock lock(report_mutex);
      ++(failure ? counts.failed : counts.passed);
      reporter.report(TestFinished{&test, failure ? Outcome::Failed : Outcome::Passed,
                                   failure ? &*failure : nullptr, duration});
    }
  };

  // The calling thread works too, so one thread means no thread is started.
  const std::size_t helpers = std::min<std::size_t>(threads, plan.tests.size()) - (plan.tests.empty() ? 0 : 1);
  std::vector<std::jthread> pool;
  pool.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already started and this one carry the run
    }
  }
  work();
  pool.clear();  // joins

  reporter.report(RunFinished{counts, Clock::now() - run_start});
  return counts;
}

}  // namespace harness

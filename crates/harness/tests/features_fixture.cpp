// A test executable whose tests skip themselves, leave traces, run one body
// per type, and check how statements end their process. feature_report_tests
// runs it and checks each report. A line ending in `// at: NAME` is where the
// failure or skip of test NAME points, in the order they come.
#include <harness/harness.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace {

HARNESS_TEST(skip_with_reason) {
  HARNESS_SKIP("no network here");  // at: skip_with_reason
}

HARNESS_TEST(skip_without_reason) {
  HARNESS_SKIP();  // at: skip_without_reason
}

// A skip is no std::exception: the test's own handler lets it by.
HARNESS_TEST(skip_through_a_handler) {
  try {
    HARNESS_SKIP("handled?");  // at: skip_through_a_handler
  } catch (const std::exception&) {
    harness::fail("the handler caught the skip");
  }
}

// A set-up that skips skips the test; the body does not run.
struct NeedsADevice {
  NeedsADevice() { HARNESS_SKIP("no device"); }  // at: skip_in_the_set_up
};

HARNESS_TEST_F(NeedsADevice, skip_in_the_set_up) { harness::fail("the body ran"); }

bool network_up() { return false; }

// A check that failed before the skip fails the test.
HARNESS_TEST(skip_after_a_failed_check) {
  HARNESS_CHECK(network_up());  // at: skip_after_a_failed_check
  HARNESS_SKIP("too late");
}

void check_row(int row) {
  if (row < 0) harness::fail("no row " + std::to_string(row));  // at: trace_names_the_test_line
}

// The failure inside the helper names the test's own line through the trace.
HARNESS_TEST(trace_names_the_test_line) {
  HARNESS_TRACE("reading the table");  // at: trace_names_the_test_line
  check_row(1);
  {
    HARNESS_TRACE();  // gone before the failure
  }
  HARNESS_NOTE("row ", -2);
  HARNESS_TRACE();  // at: trace_names_the_test_line
  check_row(-2);
}

HARNESS_TYPED_TEST(typed_value_starts_empty, std::string, std::pair<int, char>, std::uint8_t) {
  HARNESS_ASSERT(TestType{} == TestType());
}

void fits_in_four(std::size_t size) {
  if (size > 4) harness::fail("takes " + std::to_string(size) + " bytes");  // at: typed_fits_in_four<std::int64_t>
}

HARNESS_TYPED_TEST(typed_fits_in_four, std::int32_t, std::int64_t) { fits_in_four(sizeof(TestType)); }

[[noreturn]] void abort_saying(const char* text) {
  std::fputs(text, stderr);
  std::abort();
}

HARNESS_TEST(death_checks_that_hold) {
  int status = 3;
  HARNESS_ASSERT_EXITS(std::exit(status), 3);
  status = 4;  // the second check's copy runs this again before its statement
  HARNESS_ASSERT_EXITS(std::_Exit(status), 4);
  HARNESS_ASSERT_DIES(abort_saying("bad input\n"), "bad input");
  HARNESS_ASSERT_DIES(std::exit(1), "");
  HARNESS_CHECK_DIES(std::raise(SIGKILL), "");
}

HARNESS_TEST(death_exits_with_another_status) {
  HARNESS_ASSERT_EXITS(std::exit(2), 3);  // at: death_exits_with_another_status
}

HARNESS_TEST(death_statement_returns) {
  int touched = 0;
  HARNESS_ASSERT_DIES(++touched, "");  // at: death_statement_returns
}

HARNESS_TEST(death_statement_throws) {
  HARNESS_ASSERT_EXITS(throw std::runtime_error("boom"), 0);  // at: death_statement_throws
}

HARNESS_TEST(death_without_the_text) {
  HARNESS_ASSERT_DIES(abort_saying("something else\n"), "bad input");  // at: death_without_the_text
}

HARNESS_TEST(death_exit_zero_is_no_death) {
  HARNESS_CHECK_DIES(std::exit(0), "");  // at: death_exit_zero_is_no_death
}

// Two tests that run side by side on threads: one holds a lock while the
// other's statement, in a process of its own, takes it. A copy of the
// process made while the lock is held finds it held for ever; the copy the
// run made before any thread started finds it free.
std::mutex shared_lock;
std::atomic<bool> lock_held{false};
std::atomic<bool> checked{false};

bool wait_for(const std::atomic<bool>& flag) {
  for (int i = 0; i < 100 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag.load();
}

HARNESS_TEST(death_beside_a_lock_holder) {
  const std::scoped_lock lock(shared_lock);
  lock_held = true;
  wait_for(checked);
}

HARNESS_TEST(death_while_another_test_holds_a_lock) {
  wait_for(lock_held);  // in the copy no other test runs: the wait runs out
  HARNESS_ASSERT_EXITS(std::exit(shared_lock.try_lock() ? 0 : 7), 0);
  checked = true;
}

}  // namespace

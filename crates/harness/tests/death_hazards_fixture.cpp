// A test executable whose death checks the run must bound or see through: a
// statement that hangs, and a test that comes to another check when it runs
// again for a check's child. death_hazards_tests runs it and checks each
// failure. A line ending in `// at: NAME` is the line the failure names.
#include <harness/harness.hpp>

#include <unistd.h>

#include <cstdlib>

namespace {

// The harness's own process: a copy that runs a test again is another one.
const pid_t harness_pid = ::getpid();

// Waits for ever, or until an alarm a while later, should nothing end it sooner.
[[noreturn]] void hang() {
  ::alarm(20);
  for (;;) ::pause();
}

HARNESS_TEST(hangs_in_a_death_check) { HARNESS_ASSERT_EXITS(hang(), 0); }

// Run again in a copy of the harness's process, the test leaves out its first
// check, so that its second is the first it comes to.
HARNESS_TEST(comes_to_another_check_when_run_again) {
  if (::getpid() == harness_pid) HARNESS_CHECK_EXITS(std::exit(1), 1);
  HARNESS_ASSERT_EXITS(std::exit(2), 2);  // at: second_check
}

}  // namespace

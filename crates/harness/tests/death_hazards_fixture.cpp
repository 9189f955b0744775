// A test executable whose death checks the run must see through: a test that
// comes to another check when it runs again for a check's child.
// death_hazards_tests runs it and checks each failure. A line ending in `// at: NAME` is the line the failure names.
#include <harness/harness.hpp>

#include <unistd.h>

#include <cstdlib>

namespace {

// The harness's own process: a copy that runs a test again is another one.
const pid_t harness_pid = ::getpid();

// Run again in a copy of the harness's process, the test leaves out its first
// check, so that its second is the first it comes to.
HARNESS_TEST(comes_to_another_check_when_run_again) {
  if (::getpid() == harness_pid) HARNESS_CHECK_EXITS(std::exit(1), 1);
  HARNESS_ASSERT_EXITS(std::exit(2), 2);  // at: second_check
}

}  // namespace

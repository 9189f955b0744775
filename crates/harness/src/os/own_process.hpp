// Which process a run belongs to. A test may fork(): its child is a whole copy
// of the harness but for the other threads, with the run's exit and signal
// handlers, its report's descriptors and the rest of the plan. Nothing of the
// run may go on in such a child, as the parent's report is all the run says:
// the exit and signal handlers, the end of a test's body and the writing of
// the report ask here first, and a child that reaches one of them ends at once.
#pragma once

#include <string_view>

namespace harness {

// The status of a child forked by a test that returned from the test's body
// into the harness instead of ending (with _exit(), or by executing a program).
inline constexpr int exit_forked_return = 5;

// Notes the calling process as the one the run belongs to: test_main's, or the
// process of one test under --isolate. Before anything of a run happens.
void own_this_process() noexcept;

// True in a process that fork() made of the owner (or of such a process),
// told by fork()'s child handler: a load, cheap enough for every test.
bool forked_by_a_test() noexcept;

// Also true in a copy made without fork()'s handlers (_Fork(), clone()): a
// system call. Neither is true before own_this_process(). Safe in a signal handler.
bool outside_own_process() noexcept;

// For a child forked by `test` that returned into the harness: writes
// "error: a forked process of test NAME returned into the harness; ..." on
// standard error and ends with exit_forked_return. Safe after any fork().
[[noreturn]] void end_forked_return(std::string_view test) noexcept;

}  // namespace harness

// Stopping the process groups of an isolated run's children, so that nothing a
// test started outlives the run: each child leads a group of its own, which
// its descendants share unless they leave it. A group is stopped with SIGTERM
// and, after a short grace for a test that cleans up, SIGKILL.
//
// A process that leaves its group (setsid(), setpgid()) is still a
// descendant, and one whose parent ended is handed to the nearest ancestor
// that is a child subreaper (PR_SET_CHILD_SUBREAPER): the test's process and
// the harness both are, so the functions below find and end every process a
// test started, whatever group it moved to.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace harness {

// Makes this process the one that its orphaned descendants are handed to.
void become_subreaper() noexcept;

// The children of `pid`, of all its threads; zombies too.
std::vector<pid_t> children_of(pid_t pid);

// True when `pid` is a zombie, or gone.
bool has_ended(pid_t pid);

// Ends every descendant of `root` (and `root` too when `with_root`) at once:
// each is stopped with SIGSTOP as it is found, so that none can start
// another, until a pass over the tree finds no new one; all then get
// SIGKILL. Orphans handed to `root` meanwhile are found on the next pass.
// Returns how many processes were killed. Reaping them is their parents'
// business: `root`'s own children are left for it to reap.
std::size_t kill_tree(pid_t root, bool with_root);

// In a subreaper, after a test: ends what the test left running beneath this
// process, SIGTERM first and, after `grace`, kill_tree(), and reaps it all.
// Returns how many processes were still running when it was called; children
// that had ended already (unreaped zombies) are reaped and not counted.
std::size_t end_leftovers(std::chrono::milliseconds grace);

class ProcessGroups {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a group has between SIGTERM and SIGKILL.
  static constexpr auto grace = std::chrono::milliseconds(150);

  ProcessGroups() = default;
  ProcessGroups(const ProcessGroups&) = delete;
  ProcessGroups& operator=(const ProcessGroups&) = delete;
  // Kills what is left at once.
  ~ProcessGroups();

  // Sends SIGTERM to `group` and keeps it for SIGKILL a grace later, unless no
  // process was left in it. Call it while the group's leader is running or
  // after it was reaped: a group whose processes have all ended keeps its
  // number only while its leader is unreaped, so the number of a group that
  // was empty before stop() could already name another.
  void stop(pid_t group, Clock::time_point now);

  // Sends SIGKILL to the groups whose grace is over, and forgets those left empty.
  void kill_due(Clock::time_point now);

  // When the next grace ends; nothing while no group waits.
  std::optional<Clock::time_point> next_due() const;

  // Waits until every group is empty or killed at the end of its grace.
  void finish();

 private:
  struct Stopping {
    pid_t group;
    Clock::time_point kill_at;
  };
  std::vector<Stopping> stopping_;
};

}  // namespace harness

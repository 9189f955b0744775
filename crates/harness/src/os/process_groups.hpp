// Stopping the process groups of an isolated run's children, so that nothing a
// test started outlives the run: each child leads a group of its own, which
// its descendants share unless they leave it. A group is stopped with SIGTERM
// and, after a short grace for a test that cleans up, SIGKILL.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace harness {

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

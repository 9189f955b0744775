#include "os/process_groups.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace harness {

ProcessGroups::~ProcessGroups() {
  for (const Stopping& group : stopping_) ::kill(-group.group, SIGKILL);
}

void ProcessGroups::stop(pid_t group, Clock::time_point now) {
  // ESRCH: no process is left in the group, nothing to wait for.
  if (::kill(-group, SIGTERM) != 0) return;
  stopping_.push_back({group, now + grace});
}

void ProcessGroups::kill_due(Clock::time_point now) {
  std::erase_if(stopping_, [now](const Stopping& group) {
    // A group whose processes all ended (its leader reaped) is forgotten at
    // once, before its number can pass to another.
    if (group.kill_at > now) return ::kill(-group.group, 0) != 0 && errno == ESRCH;
    ::kill(-group.group, SIGKILL);
    return true;
  });
}

std::optional<ProcessGroups::Clock::time_point> ProcessGroups::next_due() const {
  if (stopping_.empty()) return std::nullopt;
  return std::ranges::min(stopping_, {}, &Stopping::kill_at).kill_at;
}

void ProcessGroups::finish() {
  // Most groups end at SIGTERM: look every few milliseconds rather than wait out the grace.
  while (const auto due = next_due()) {
    std::this_thread::sleep_until(std::min(*due, Clock::now() + std::chrono::milliseconds(5)));
    kill_due(Clock::now());
  }
}

}  // namespace harness

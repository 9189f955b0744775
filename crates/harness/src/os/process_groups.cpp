#include "os/process_groups.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <thread>

#include "os/unique_fd.hpp"

namespace harness {
namespace {

// The text of a small /proc file, empty when it cannot be read (its process gone).
std::string read_proc(const std::string& path) {
  std::string text;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return text;
  char block[1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  return text;
}

// Appends the numbers of a space-separated list.
void append_pids(std::string_view text, std::vector<pid_t>& pids) {
  while (!text.empty()) {
    const auto space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    pid_t pid = 0;
    if (std::from_chars(word.data(), word.data() + word.size(), pid).ec == std::errc{} && pid > 0) {
      pids.push_back(pid);
    }
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
}

// The descendants of `root` that have not ended, found by walking its children.
std::vector<pid_t> running_descendants(pid_t root) {
  std::vector<pid_t> running;
  std::vector<pid_t> frontier = children_of(root);
  while (!frontier.empty()) {
    const pid_t pid = frontier.back();
    frontier.pop_back();
    if (has_ended(pid)) continue;  // a zombie has no children: they went to a subreaper
    running.push_back(pid);
    for (const pid_t child : children_of(pid)) frontier.push_back(child);
  }
  return running;
}

// Reaps the children that have ended; false when no child is left, running or not.
bool reap_ended_children() noexcept {
  for (;;) {
    const pid_t got = ::waitpid(-1, nullptr, WNOHANG);
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    return got == 0;
  }
}

}  // namespace

void become_subreaper() noexcept { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = ::opendir(tasks.c_str());
  if (directory == nullptr) return children;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    append_pids(read_proc(tasks + '/' + entry->d_name + "/children"), children);
  }
  ::closedir(directory);
  return children;
}

bool has_ended(pid_t pid) {
  const std::string stat = read_proc("/proc/" + std::to_string(pid) + "/stat");
  // The state follows the command name, which is in parentheses and may hold either.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return true;
  const char state = stat[name_end + 2];
  return state == 'Z' || state == 'X';
}

std::size_t kill_tree(pid_t root, bool with_root) {
  if (with_root) ::kill(root, SIGSTOP);
  // A process stopped can start no other: a fork under way when SIGSTOP
  // comes either ends before it, its child then listed, or is undone.
  std::vector<pid_t> stopped;
  for (;;) {
    const std::size_t known = stopped.size();
    std::vector<pid_t> frontier = children_of(root);
    while (!frontier.empty()) {
      const pid_t pid = frontier.back();
      frontier.pop_back();
      if (std::ranges::find(stopped, pid) == stopped.end()) {
        ::kill(pid, SIGSTOP);
        stopped.push_back(pid);
      }
      for (const pid_t child : children_of(pid)) frontier.push_back(child);
    }
    if (stopped.size() == known) break;
  }
  for (const pid_t pid : stopped) ::kill(pid, SIGKILL);
  if (with_root) ::kill(root, SIGKILL);
  return stopped.size() + (with_root ? 1 : 0);
}

std::size_t end_leftovers(std::chrono::milliseconds grace) {
  // Most tests start nothing, or wait for what they start: one system call tells.
  if (!reap_ended_children()) return 0;
  const pid_t self = ::getpid();
  const std::vector<pid_t> left = running_descendants(self);
  if (left.empty()) return 0;
  for (const pid_t pid : left) ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    reap_ended_children();
    if (running_descendants(self).empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill_tree(self, false);
  // Each killed process's children come here as it dies, until none is left.
  for (;;) {
    if (::waitpid(-1, nullptr, 0) > 0) continue;
    if (errno != EINTR) break;
  }
  return left.size();
}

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

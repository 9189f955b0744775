// One test run in a child process of its own: a copy made by the fork server
// (fork_server.hpp) or, without one, the executable started again with
// --run-one; its output and result read from pipes this object owns. The
// child leads a process group of its own, so that it and whatever it starts
// can be stopped together (process_groups.hpp).
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "isolate/fork_server.hpp"
#include "os/unique_fd.hpp"
#include "run/capture_budget.hpp"
#include "run/events.hpp"

namespace harness {

// How a child is started: copied by `server` when there is one still usable,
// else by executing the harness again.
struct ChildLaunch {
  const TestEntry* test;
  bool alone;          // no other child runs meanwhile
  ForkServer* server;  // may be null
  const char* argv0;   // the argv[0] of the harness executed again
};

struct SpawnError {
  std::string reason;
  bool shortage;  // out of descriptors, processes or memory: may succeed once another child ends
};

// Move-only. A child still running when its object goes is killed with its
// group and reaped.
class ChildProcess {
 public:
  // The poll() entries each child adds to the set: three pipes and its end.
  static constexpr std::size_t poll_entries = 4;

  // Starts a child as `launch` says. Its standard output and error draw on `budget`.
  static std::expected<ChildProcess, SpawnError> start(const ChildLaunch& launch,
                                                       std::shared_ptr<CaptureBudget> budget);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  // Appends this child's poll_entries entries to `set`.
  void watch(std::vector<pollfd>& set) const;

  // Reads the pipes that `set` shows ready and reaps the child if it exited.
  // `set` begins with the entries watch() added; returns the rest.
  std::span<const pollfd> take_ready(std::span<const pollfd> set);

  // True when the child's exit shows on no descriptor (no pidfd), so that
  // the caller must call take_ready() every so often to learn of it.
  bool needs_polling() const noexcept { return !pidfd_ && !exited_; }

  // True once the child has exited; all that it wrote has then been read.
  bool ended();

  // The child's process group: its own pid.
  pid_t group() const noexcept { return pid_; }

  // How the child ended, e.g. "test process killed by SIGSEGV (Segmentation
  // fault)"; only once it has ended.
  std::string describe_end() const;
  // Also true when the exit status is unknown (the child was reaped by
  // another): what it wrote is then all there is to judge by.
  bool exited_cleanly() const noexcept;

  // What the child wrote on its result descriptor.
  std::string_view result_record() const noexcept { return result_.kept.text; }

  // The child's standard output and error, marked where they were cut.
  std::shared_ptr<const CapturedOutput> take_output();

 private:
  // A pipe's read end and what has come through it.
  struct Stream {
    UniqueFd fd;  // closed at end of stream
    KeptText kept;
    CaptureBudget* budget = nullptr;  // what `kept` is charged to, if anything

    Stream() = default;
    Stream(UniqueFd read_end, CaptureBudget* charged_to) noexcept;
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    ~Stream() { release(); }

    // Reads what the pipe holds now, keeping what the cap and the budget allow.
    void drain();
    // Gives the budget back what `kept` holds and empties it.
    void release() noexcept;
  };

  ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd out, UniqueFd err, UniqueFd result,
               std::shared_ptr<CaptureBudget> budget) noexcept;

  std::array<Stream*, 3> streams() noexcept { return {&out_, &err_, &result_}; }
  std::array<const Stream*, 3> streams() const noexcept { return {&out_, &err_, &result_}; }
  void drain_all();
  void reap(bool blocking);
  void kill_if_running() noexcept;

  pid_t pid_ = -1;  // -1 once moved from
  UniqueFd pidfd_;  // readable once the child has exited; none if unavailable
  bool exited_ = false;
  std::optional<int> status_;              // from waitpid(), once exited_; none if it was not to be had
  std::shared_ptr<CaptureBudget> budget_;  // outlives out_ and err_, which are charged to it
  Stream out_;
  Stream err_;
  Stream result_;
};

}  // namespace harness

// The signals an isolated run handles while it lasts. SIGINT and SIGTERM do
// not end the harness: their handler writes the signal's number to a pipe that
// the run's poll() watches with its children's descriptors, and the run then
// stops its children and completes its report. A signal ignored when the run
// began stays ignored, as a shell's background job expects. SIGCHLD is set to
// its default for the run: ignored, as a parent may leave it, the kernel would
// reap the children itself and their exit statuses would be lost.
#pragma once

#include <signal.h>

#include "os/unique_fd.hpp"

namespace harness {

// One at a time: the handler writes to the pipe of the one that exists.
class RunSignals {
 public:
  RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
  ~RunSignals();

  // Readable once a signal came; -1 when the pipe could not be made, and
  // the signals keep their default action.
  int fd() const noexcept { return read_.get(); }

  // The first of the signals that came since the last call, or 0.
  int take() noexcept;

  // Puts back the actions the run began with, then returns what take() would:
  // a signal that comes later has its own action.
  int finish() noexcept;

 private:
  struct Saved {
    int signal;
    struct sigaction action;
    bool replaced;
  };
  UniqueFd read_;
  UniqueFd write_;
  Saved saved_[3]{};
  bool finished_ = false;
};

}  // namespace harness

// The fork server of an isolated run: a copy of the harness made as soon as
// its command line is read, which makes a copy of itself for each test. A
// test's process is then a fresh copy of a process that has run no test,
// made without executing the harness again, which would cost the start-up of
// the whole executable and a search of its registry. Made before the harness
// reads the registry, the server holds none of the pages that reading,
// sorting and planning touch: copying a process costs in proportion to the
// memory it has touched, and so each copy costs the same however many tests
// the executable holds. A test's entry comes by value with the request for
// its copy; what the entry points to (names, the body) is static or was made
// before test_main was called.
//
// Each copy is made with CLONE_PARENT, so that its parent is the harness, as
// if the harness had started it: the harness reaps it, watches it by pidfd,
// stops its process group, and it stops when the harness's main thread ends
// (PR_SET_PDEATHSIG), for the server to kill it and all it started: the
// server sees the harness go when its end of the socket closes. The copies are made by the clone system call, not
// fork(): fork() runs the pthread_atfork handlers and, under
// ThreadSanitizer, starts a background thread in the copy, which a copy of
// that copy could find holding a lock. What fork() does that a
// single-threaded process needs is done here: the kernel sets glibc's record
// of the thread's id (CLONE_CHILD_SETTID) and the robust mutex list is
// registered again.
//
// A test's process holds:
// - the memory of the harness as its command line was read: static objects
//   as their initialisers left them, nothing any test did; a static seeded
//   at random is the same in every copy;
// - the harness's environment, working directory, limits, CPU affinity and
//   signal mask;
// - the signal dispositions the harness started with (handlers that static
//   initialisers or a sanitizer installed stay; the run's own come later),
//   with SIGCHLD at its default, as the run sets it;
// - as descriptors, /dev/null as standard input, its output pipes as standard
//   output and error, its result descriptor, and those the harness holds
//   without close-on-exec, which executing it would keep too (those with
//   close-on-exec are closed, even one a static initialiser opened);
// - a process group of its own.
//
// The server is made only while this process has one thread: a copy of a
// process whose other threads may hold locks is safe for little more than
// executing another program.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <utility>

#include "harness/registry.hpp"
#include "os/unique_fd.hpp"

namespace harness {

class ForkServer {
 public:
  // What a copy does: runs `test`, whose result goes to descriptor
  // `result_fd`, and returns the exit status of the copy, which then exits.
  using Job = int (*)(const TestEntry& test, int result_fd);

  // Starts the server, which runs `job` in each copy; nothing when this
  // process has other threads or the server cannot be made. Call it before
  // anything replaces signal handlers: the copies keep those the harness had.
  static std::optional<ForkServer> start(Job job);

  ForkServer(ForkServer&& other) noexcept : pid_(std::exchange(other.pid_, -1)), socket_(std::move(other.socket_)) {}
  ForkServer& operator=(ForkServer&& other) = delete;
  // Stops the server and reaps it.
  ~ForkServer();

  // Starts a copy to run `test` with the write ends `out`, `err` and
  // `result` as its standard output, standard error and result descriptor;
  // returns its pid, or errno. A test to run `alone`, while no other runs,
  // starts on the CPU that makes it, which is free then. After EAGAIN,
  // ENOMEM, EMFILE or ENFILE the server may start the next copy; after any
  // other error it is gone, and usable() is false.
  std::expected<pid_t, int> start_test(const TestEntry& test, bool alone, int out, int err, int result);

  bool usable() const noexcept { return static_cast<bool>(socket_); }

  // The server's pid: a child of this process until it is destroyed.
  pid_t pid() const noexcept { return pid_; }

 private:
  ForkServer(pid_t pid, UniqueFd socket) noexcept : pid_(pid), socket_(std::move(socket)) {}

  pid_t pid_;        // -1 once moved from
  UniqueFd socket_;  // to the server; closed once the server is gone
};

}  // namespace harness

// Starts a program again and again, one run after another, as the harness
// starts a test's process under --isolate: posix_spawn, its output read
// through a pipe to the end, waitpid. Timed by hyperfine over an empty
// program it gives the floor for --isolate's cost per test; with --save it
// keeps each run's output and wall time, for comparing a run's wall time with
// what its report says.
//   spawn_runs RUNS PROGRAM [ARGUMENT...]
//   spawn_runs --save DIR RUNS PROGRAM [ARGUMENT...]
// --save writes run K's standard output to DIR/run_K.out and each run's wall
// time in seconds, from before posix_spawn to after waitpid, one a line, to
// DIR/wall_seconds.txt. Stops with status 1 at the first run that fails.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double wall_seconds;
  std::string output;
};

// One run of argv[0] with its standard output through a pipe, read whole
// (kept only when `keep`); nullopt, after saying why, when it fails.
std::optional<Run> run_once(char* const* argv, bool keep) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    std::perror("pipe");
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);

  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    std::fprintf(stderr, "spawn_runs: cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return std::nullopt;
  }
  Run run{};
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got > 0) {
      if (keep) run.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "spawn_runs: %s was killed by signal %d\n", argv[0], WTERMSIG(status));
    return std::nullopt;
  }
  if (WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "spawn_runs: %s exited with status %d\n", argv[0], WEXITSTATUS(status));
    return std::nullopt;
  }
  return run;
}

bool write_file(const std::string& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file) std::fprintf(stderr, "spawn_runs: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv + 1, argv + argc);
  std::optional<std::string> save_dir;
  if (args.size() >= 2 && std::string_view(args[0]) == "--save") {
    save_dir = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  long runs = -1;
  if (args.size() >= 2) {
    const std::string_view text = args[0];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
    if (error != std::errc{} || end != text.data() + text.size()) runs = -1;
  }
  if (runs < 0) {
    std::fprintf(stderr, "usage: spawn_runs [--save DIR] RUNS PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  args.erase(args.begin());
  args.push_back(nullptr);

  std::string walls;
  for (long k = 1; k <= runs; ++k) {
    const std::optional<Run> run = run_once(args.data(), save_dir.has_value());
    if (!run) return 1;
    if (save_dir) {
      if (!write_file(*save_dir + "/run_" + std::to_string(k) + ".out", run->output)) return 1;
      walls += std::to_string(run->wall_seconds) + '\n';
    }
  }
  if (save_dir && !write_file(*save_dir + "/wall_seconds.txt", walls)) return 1;
  return 0;
}

// The repetitions of a run and the exit status they end with.
#include "run_selected.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "harness/main.hpp"
#include "isolate/isolation.hpp"
#include "protocol/gtest_protocol.hpp"
#include "report_outputs.hpp"
#include "run/runner.hpp"
#include "threads/in_process_run.hpp"

namespace harness {
namespace {

// The CPUs this process may run on, which a container or taskset may limit.
std::uint32_t available_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::uint32_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

// The status of a run that ran all it was to: a plan without tests ends as
// --no-tests says, with a warning or an error on standard error.
int finished_status(const Plan& plan, const Options& options, bool failed, Output& out) {
  if (failed) return exit_test_failed;
  if (!plan.tests.empty() || options.run.no_tests == NoTests::Pass) return exit_success;
  out.flush();
  const bool fail = options.run.no_tests == NoTests::Fail;
  std::fprintf(stderr, "%s: no tests to run%s\n", fail ? "error" : "warning",
               options.selection.gtest_filter ? " (no test matches the GoogleTest filter)" : "");
  return fail ? exit_no_tests : exit_success;
}

// A test running this long is named as slow when no --slow says otherwise, as cargo-nextest's.
constexpr double default_slow_seconds = 60;

// Each repetition's settings, the same for all: a status line on the
// console is flushed even while no event comes.
RunSettings run_settings(const RunOptions& run, const RunInfo& info, const ReportSettings& reports) {
  return {.threads = run.test_threads.value_or(available_cpus()),
          .fail_fast = run.fail_fast,
          .timeout_seconds = run.timeout_seconds,
          .no_time = run.no_time,
          .info = &info,
          .retries = run.retries,
          .flaky_fails = run.flaky_result == FlakyResult::Fail,
          .leaks_fail = run.leaky_result == LeakyResult::Fail,
          .slow_seconds = run.slow_seconds.value_or(default_slow_seconds),
          .slow_threshold_given = run.slow_seconds.has_value(),
          .ticks = reports.progress_fd >= 0,
          .capture = run.capture};
}

}  // namespace

int run_selected(const Plan& plan, const Options& options, const RunContext& context) {
  const RunOptions& run = options.run;
  Output& out = context.out;
  std::optional<Output> log;
  if (options.logfile && !open_log_file(*options.logfile, log)) {
    return cannot_run(context.reports, out, "cannot open the log file");
  }
  Output* const log_file = log ? &*log : nullptr;
  // The runner's JUnit report; without it the console report still tells the outcome.
  Output* const junit_file = context.runner_files.junit_output();

  // Only the JUnit report names the host: other runs skip the lookup.
  const bool names_host = (options.format == Format::Junit || junit_file != nullptr) && !run.no_time;
  const std::string hostname = names_host ? host_name() : "localhost";
  const RunInfo info{.suite = context.program,
                     .hostname = hostname,
                     .started = run.no_time ? std::chrono::system_clock::time_point{}
                                            : std::chrono::system_clock::now(),
                     .selection = &options.selection};
  const RunSettings settings = run_settings(run, info, context.reports);
  const std::uint64_t seed = run.shuffle ? run.shuffle_seed.value_or(std::random_device{}()) : 0;
  bool failed = false;
  for (std::uint32_t repetition = 0; repetition < run.repeat; ++repetition) {
    Plan ordered = plan;
    if (run.shuffle) shuffle(ordered, seed + repetition);
    // Rewritten by every repetition, as GoogleTest does: the file holds the last.
    std::optional<Output> gtest_file;
    if (options.gtest.output &&
        !open_gtest_output(gtest_output_path(*options.gtest.output, options.gtest.output_path, context.program),
                           gtest_file)) {
      return cannot_run(context.reports, out, "cannot open the --gtest_output file");
    }
    ReporterList reporters = make_reporters(
        context.reports,
        {.out = out, .log = log_file, .gtest = gtest_file ? &*gtest_file : nullptr, .junit = junit_file}, repetition);
    Counts counts;
    if (run.isolate) {
      const IsolatedRun isolated = run_plan_isolated(ordered, settings, context.argv0, context.fork_server, reporters);
      if (isolated.interrupted_by != 0) {
        return close_outputs(exit_interrupted + isolated.interrupted_by, {&out, log_file, junit_file});
      }
      counts = isolated.counts;
    } else {
      counts = run_plan_on_threads(ordered, settings, reporters);
    }
    if (gtest_file && close_outputs(exit_success, {&*gtest_file}) != exit_success) return exit_write_error;
    failed = failed || !run_passed(counts, settings.flaky_fails);
    if (failed && run.fail_fast) break;
  }
  return close_outputs(finished_status(plan, options, failed, out), {&out, log_file, junit_file});
}

}  // namespace harness

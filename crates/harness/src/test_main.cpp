#include "harness/test_main.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <sched.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "command_line.hpp"
#include "gtest_protocol.hpp"
#include "isolation.hpp"
#include "listing.hpp"
#include "output.hpp"
#include "plan.hpp"
#include "registry.hpp"
#include "report_outputs.hpp"
#include "runner.hpp"
#include "runner_protocol.hpp"
#include "standard_streams.hpp"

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

std::string_view program_name(int argc, const char* const* argv) {
  if (argc < 1 || argv[0] == nullptr) return "tests";
  const std::string_view path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace

int test_main(std::span<const TestEntry> registry, int argc, const char* const* argv) {
  const bool stdout_closed = occupy_standard_descriptors();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  const std::string_view program = program_name(argc, argv);
  auto options = parse_command_line(args, process_environment());
  if (!options) {
    std::fprintf(stderr, "error: %s\nTry '%.*s --help' for more information.\n", options.error().c_str(),
                 static_cast<int>(program.size()), program.data());
    return exit_usage_error;
  }

  const int out_fd = report_descriptor(stdout_closed);
  Output out = report_output(out_fd);
  std::vector<TestEntry> sorted_registry;
  const auto ordered = name_ordered(registry, sorted_registry);
  if (!ordered) {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(ordered.error().size()), ordered.error().data());
    return cannot_run(*options, out, ordered.error());
  }
  const std::span<const TestEntry> tests = *ordered;
  if (options->run_one) return run_one_test(tests, *options->run_one, options->result_fd, options->parent_pid);

  const RunnerRequest runner = read_runner_environment(*options, process_environment());
  RunnerFiles runner_files(runner);
  if (runner.error) return cannot_run(*options, out, *runner.error);

  if (options->help) {
    out.write(help_text(program));
    return close_outputs(exit_success, {&out});
  }

  if (options->shard_status_file && !create_shard_status_file(*options->shard_status_file)) {
    return cannot_run(*options, out, "cannot create the shard status file");
  }
  if (options->gtest.list_tests) return list_gtest_tests(tests, options->selection, program, out);
  const Plan plan = select_tests(tests, options->selection, program);
  if (options->list) return list_tests(plan, options->show_tags, out);

  std::optional<Output> log;
  if (options->logfile && !open_log_file(*options->logfile, log)) {
    return cannot_run(*options, out, "cannot open the log file");
  }
  // The runner's JUnit report; without it the console report still tells the outcome.
  Output* const junit_file = runner_files.junit_output();

  // Only the JUnit report names the host: other runs skip the lookup.
  const bool names_host = (options->format == Format::Junit || junit_file != nullptr) && !options->no_time;
  const std::string hostname = names_host ? host_name() : "localhost";
  const RunInfo info{.suite = program,
                     .hostname = hostname,
                     .started = options->no_time ? std::chrono::system_clock::time_point{}
                                                 : std::chrono::system_clock::now(),
                     .selection = &options->selection};
  const RunSettings settings{.threads = options->test_threads.value_or(available_cpus()),
                             .fail_fast = options->fail_fast,
                             .timeout_seconds = options->timeout_seconds,
                             .no_time = options->no_time,
                             .info = &info};
  const std::uint64_t seed = options->shuffle ? options->shuffle_seed.value_or(std::random_device{}()) : 0;
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "tests";
  bool failed = false;
  for (std::uint32_t repetition = 0; repetition < options->repeat; ++repetition) {
    Plan run = plan;
    if (options->shuffle) shuffle(run, seed + repetition);
    const bool gtest_console = options->gtest.dialect && !options->gtest.brief &&
                               (options->format == Format::Pretty || options->logfile);
    if (options->repeat > 1 && gtest_console) {
      out.write("\nRepeating all tests (iteration " + std::to_string(repetition + 1) + ") . . .\n\n");
    }
    // Rewritten by every repetition, as GoogleTest does: the file holds the last.
    std::optional<Output> gtest_file;
    if (options->gtest.output &&
        !open_gtest_output(gtest_output_path(*options->gtest.output, options->gtest.output_path, program),
                           gtest_file)) {
      return cannot_run(*options, out, "cannot open the --gtest_output file");
    }
    ReporterList reporters = make_reporters(
        *options, out, out_fd,
        {.log = log ? &*log : nullptr, .gtest = gtest_file ? &*gtest_file : nullptr, .junit = junit_file});
    Counts counts;
    if (options->isolate) {
      const IsolatedRun isolated = run_plan_isolated(run, settings, argv0, reporters);
      if (isolated.interrupted_by != 0) {
        return close_outputs(exit_interrupted + isolated.interrupted_by, {&out, log ? &*log : nullptr, junit_file});
      }
      counts = isolated.counts;
    } else {
      counts = run_plan(run, settings, reporters);
    }
    if (gtest_file && close_outputs(exit_success, {&*gtest_file}) != exit_success) return exit_write_error;
    failed = failed || counts.failed > 0;
    if (failed && options->fail_fast) break;
  }

  int status = failed ? exit_test_failed : exit_success;
  if (!failed && plan.tests.empty() && options->no_tests != NoTests::Pass) {
    out.flush();
    const bool fail = options->no_tests == NoTests::Fail;
    std::fprintf(stderr, "%s: no tests to run%s\n", fail ? "error" : "warning",
                 options->selection.gtest_filter ? " (no test matches the GoogleTest filter)" : "");
    if (fail) status = exit_no_tests;
  }
  return close_outputs(status, {&out, log ? &*log : nullptr, junit_file});
}

}  // namespace harness

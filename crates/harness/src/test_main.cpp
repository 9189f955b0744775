#include "harness/test_main.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sched.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "command_line.hpp"
#include "isolation.hpp"
#include "output.hpp"
#include "plan.hpp"
#include "registry.hpp"
#include "reporters.hpp"
#include "runner.hpp"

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

bool use_color(ColorMode mode) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: {
      const char* no_color = std::getenv("NO_COLOR");
      return ::isatty(STDOUT_FILENO) == 1 && (no_color == nullptr || *no_color == '\0');
    }
  }
  return false;
}

// Opens the log file at `path`, created or emptied, into `log`; false, with the
// error written, when it cannot be opened.
bool open_log_file(const std::string& path, std::optional<Output>& log) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "error: cannot open log file '%s': %s\n", shown(path).c_str(), std::strerror(error));
    return false;
  }
  log.emplace(fd, false, true, "log file '" + shown(path) + "'");
  return true;
}

// The chosen format on standard output; with a log file, the pretty report on
// standard output and the chosen format, uncoloured, in the log.
ReporterList make_reporters(const Options& options, Output& out, Output* log) {
  const ReportStyle style{.color = use_color(options.color),
                          .show_output = options.show_output,
                          .report_time = options.report_time};
  ReporterList reporters;
  if (log) {
    reporters.add(make_reporter(Format::Pretty, out, style));
    reporters.add(make_reporter(options.format, *log, {.show_output = options.show_output}));
  } else {
    reporters.add(make_reporter(options.format, out, style));
  }
  return reporters;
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
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  const std::string_view program = program_name(argc, argv);
  const auto options = parse_command_line(args);
  if (!options) {
    std::fprintf(stderr, "error: %s\nTry '%.*s --help' for more information.\n", options.error().c_str(),
                 static_cast<int>(program.size()), program.data());
    return exit_usage_error;
  }

  std::vector<TestEntry> sorted_registry;
  const auto ordered = name_ordered(registry, sorted_registry);
  if (!ordered) {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(ordered.error().size()), ordered.error().data());
    return exit_usage_error;
  }
  const std::span<const TestEntry> tests = *ordered;
  if (options->run_one) return run_one_test(tests, *options->run_one, options->result_fd);

  Output out(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1);
  if (options->help) {
    out.write(help_text(program));
    return close_outputs(exit_success, {&out});
  }

  Plan plan = select_tests(tests, options->selection);
  if (options->list) {
    for (const PlannedTest& planned : plan.tests) {
      out.write(planned.test->name);
      out.write(": test\n");
    }
    return close_outputs(exit_success, {&out});
  }
  if (options->shuffle) shuffle(plan, options->shuffle_seed.value_or(std::random_device{}()));

  std::optional<Output> log;
  if (options->logfile && !open_log_file(*options->logfile, log)) return exit_usage_error;

  // Only the JUnit report names the host: other runs skip the lookup.
  const bool names_host = options->format == Format::Junit && !options->no_time;
  const std::string hostname = names_host ? host_name() : "localhost";
  const RunInfo info{.suite = program,
                     .hostname = hostname,
                     .started = options->no_time ? std::chrono::system_clock::time_point{}
                                                 : std::chrono::system_clock::now(),
                     .selection = &options->selection};
  ReporterList reporters = make_reporters(*options, out, log ? &*log : nullptr);

  const RunSettings settings{.threads = options->test_threads.value_or(available_cpus()),
                             .fail_fast = options->fail_fast,
                             .timeout_seconds = options->timeout_seconds,
                             .no_time = options->no_time,
                             .info = &info};
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "tests";
  const Counts counts = options->isolate ? run_plan_isolated(plan, settings, argv0, reporters)
                                         : run_plan(plan, settings, reporters);
  return close_outputs(counts.failed == 0 ? exit_success : exit_test_failed, {&out, log ? &*log : nullptr});
}

}  // namespace harness

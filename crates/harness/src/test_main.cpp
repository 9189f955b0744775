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

bool by_name(const TestEntry& a, const TestEntry& b) { return a.name < b.name; }

// The registry in name order: as given when it already is (sorted_by_name, or
// written in order), else a sorted copy in `storage`. Sorting here rather than
// at compile time keeps registries of many thousands of tests cheap to build.
// Pointers are sorted, not entries, as they move cheaply, by a bottom-up merge
// sort: an unsorted registry is usually a few sorted runs put together, which
// drives std::sort's quicksort into its slow heapsort fallback.
std::span<const TestEntry> in_name_order(std::span<const TestEntry> tests, std::vector<TestEntry>& storage) {
  if (std::ranges::is_sorted(tests, by_name)) return tests;
  const std::size_t n = tests.size();
  std::vector<const TestEntry*> order;
  order.reserve(n);
  for (const TestEntry& test : tests) order.push_back(&test);
  std::vector<const TestEntry*> merged(n);
  const auto name = [](const TestEntry* test) { return test->name; };
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t low = 0; low < n; low += 2 * width) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(low);
      const auto middle = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + width, n));
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + 2 * width, n));
      std::ranges::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(low), {}, name, name);
    }
    order.swap(merged);
  }
  storage.reserve(n);
  for (const TestEntry* test : order) storage.push_back(*test);
  return storage;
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
  const std::span<const TestEntry> tests = in_name_order(registry, sorted_registry);
  if (const auto twin = std::ranges::adjacent_find(tests, {}, &TestEntry::name); twin != tests.end()) {
    std::fprintf(stderr, "error: more than one test is named '%.*s'\n", static_cast<int>(twin->name.size()),
                 twin->name.data());
    return exit_usage_error;
  }
  if (options->run_one) return run_one_test(tests, *options->run_one, options->result_fd, options->parent_pid);

  Output out(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1);
  if (options->help) {
    out.write(help_text(program));
    return exit_success;
  }

  Plan plan = select_tests(tests, options->selection);
  if (options->list) {
    for (const PlannedTest& planned : plan.tests) {
      out.write(planned.test->name);
      out.write(": test\n");
    }
    return exit_success;
  }
  if (options->shuffle) shuffle(plan, options->shuffle_seed.value_or(std::random_device{}()));

  std::optional<Output> log;
  if (options->logfile) {
    const int fd = ::open(options->logfile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      std::fprintf(stderr, "error: cannot open log file '%s': %s\n", shown(*options->logfile).c_str(),
                   std::strerror(error));
      return exit_usage_error;
    }
    log.emplace(fd, false, true);
  }

  // Only the JUnit report names the host: other runs skip the lookup.
  const bool names_host = options->format == Format::Junit && !options->no_time;
  const std::string hostname = names_host ? host_name() : "localhost";
  const RunInfo info{.suite = program,
                     .hostname = hostname,
                     .started = options->no_time ? std::chrono::system_clock::time_point{}
                                                 : std::chrono::system_clock::now(),
                     .selection = &options->selection};
  const ReportStyle style{.color = use_color(options->color),
                          .show_output = options->show_output,
                          .report_time = options->report_time};
  ReporterList reporters;
  if (log) {
    reporters.add(make_reporter(Format::Pretty, out, style));
    reporters.add(make_reporter(options->format, *log, {.show_output = options->show_output}));
  } else {
    reporters.add(make_reporter(options->format, out, style));
  }

  const RunSettings settings{.threads = options->test_threads.value_or(available_cpus()),
                             .fail_fast = options->fail_fast,
                             .timeout_seconds = options->timeout_seconds,
                             .no_time = options->no_time,
                             .info = &info};
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "tests";
  if (options->isolate) {
    const IsolatedRun run = run_plan_isolated(plan, settings, argv0, reporters);
    if (run.interrupted_by != 0) return exit_interrupted + run.interrupted_by;
    return run.counts.failed == 0 ? exit_success : exit_test_failed;
  }
  const Counts counts = run_plan(plan, settings, reporters);
  return counts.failed == 0 ? exit_success : exit_test_failed;
}

}  // namespace harness

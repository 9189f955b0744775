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

#include "append.hpp"
#include "command_line.hpp"
#include "environment.hpp"
#include "escape.hpp"
#include "gtest_protocol.hpp"
#include "isolation.hpp"
#include "output.hpp"
#include "plan.hpp"
#include "protocol_reporters.hpp"
#include "registry.hpp"
#include "reporters.hpp"
#include "runner.hpp"
#include "tags.hpp"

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

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no
// file the run opens takes the number and receives what is written there.
// True when standard output was one of them.
bool occupy_standard_descriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    stdout_closed = stdout_closed || fd == STDOUT_FILENO;
    const int null = ::open("/dev/null", O_RDWR);  // the lowest free number: `fd`
    if (null > fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return stdout_closed;
}

// The report's own duplicate of standard output, above the standard
// descriptors: a test that closes, reopens or redirects descriptor 1 changes
// neither whether the report is written nor where it goes. Standard output
// itself when no descriptor is left, and none (-1, so that writing the
// report fails and says so) when standard output was closed at the start.
int report_descriptor(bool stdout_closed) {
  if (stdout_closed) return -1;
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  return fd >= 0 ? fd : STDOUT_FILENO;
}

bool use_color(ColorMode mode, int fd) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: {
      const char* no_color = std::getenv("NO_COLOR");
      return ::isatty(fd) == 1 && (no_color == nullptr || *no_color == '\0');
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

// Opens the file --gtest_output names, making the directories above it.
bool open_gtest_output(const std::string& path, std::optional<Output>& file) {
  std::string error;
  if (!create_parent_directories(path, error)) {
    std::fprintf(stderr, "error: cannot create the directories of '%s': %s\n", shown(path).c_str(), error.c_str());
    return false;
  }
  return open_log_file(path, file);
}

// The chosen format on standard output; with a log file, the pretty report on
// standard output and the chosen format, uncoloured, in the log. GoogleTest's
// flags show GoogleTest's console report in place of the pretty one, and
// --gtest_output adds GoogleTest's file.
ReporterList make_reporters(const Options& options, Output& out, int out_fd, Output* log, Output* gtest_file) {
  const ReportStyle style{.color = use_color(options.color, out_fd),
                          .show_output = options.show_output,
                          .report_time = options.report_time,
                          .tap_version = options.tap_version};
  const auto console = [&options](Format format, Output& to, const ReportStyle& with) {
    if (format == Format::Pretty && options.gtest.dialect) {
      return make_gtest_console_reporter(to, {.color = with.color, .brief = options.gtest.brief});
    }
    return make_reporter(format, to, with);
  };
  ReporterList reporters;
  if (log) {
    reporters.add(console(Format::Pretty, out, style));
    reporters.add(
        make_reporter(options.format, *log, {.show_output = options.show_output, .tap_version = options.tap_version}));
  } else {
    reporters.add(console(options.format, out, style));
  }
  if (gtest_file) {
    reporters.add(options.gtest.output == GtestOutputFormat::Xml ? make_gtest_xml_reporter(*gtest_file)
                                                                 : make_gtest_json_reporter(*gtest_file));
  }
  return reporters;
}

// A TAP stream on standard output, whose reader is told why it ends early.
bool tap_on_stdout(const Options& options) { return options.format == Format::Tap && !options.logfile; }

// Ends a run that cannot start: the TAP reader of standard output gets the
// reason too, as a bail-out, since it would otherwise see a stream without a plan.
int cannot_run(const Options& options, Output& out, std::string_view reason) {
  if (tap_on_stdout(options)) write_tap_bail_out(out, reason);
  return exit_usage_error;
}

// Appends " [slow, db]" for a test with tags, nothing for one without.
void append_tags(std::string& out, std::string_view tags) {
  bool first = true;
  for_each_tag(tags, [&](std::string_view tag) {
    out += first ? " [" : ", ";
    out += tag;
    first = false;
  });
  if (!first) out += ']';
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
  Output out(out_fd, out_fd >= 0 && ::isatty(out_fd) == 1, out_fd > STDOUT_FILENO);
  const auto ordered = name_ordered(registry);
  if (!ordered) {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(ordered.error().size()), ordered.error().data());
    return cannot_run(*options, out, ordered.error());
  }
  const std::span<const TestEntry* const> tests = *ordered;
  // The one test is looked up by its name, which no other entry has.
  if (options->run_one) return run_one_test(registry, *options->run_one, options->result_fd, options->parent_pid);

  const RunnerRequest runner = read_runner_environment(*options, process_environment());
  RunnerFiles runner_files(runner);
  if (runner.error) return cannot_run(*options, out, *runner.error);

  if (options->help) {
    out.write(help_text(program));
    return close_outputs(exit_success, {&out});
  }

  // GoogleTest creates it whether or not it shards: the file says it could.
  if (options->shard_status_file) {
    std::string error;
    if (!touch_file(*options->shard_status_file, error)) {
      std::fprintf(stderr, "error: cannot create the shard status file '%s': %s\n",
                   shown(*options->shard_status_file).c_str(), error.c_str());
      return cannot_run(*options, out, "cannot create the shard status file");
    }
  }

  // As GoogleTest's, the listing is of the tests the filter matches, in any shard.
  if (options->gtest.list_tests) {
    Selection matching = options->selection;
    matching.partition.reset();
    out.write(gtest_test_list(program, select_tests(tests, matching, program).tests));
    return close_outputs(exit_success, {&out});
  }
  const Plan plan = select_tests(tests, options->selection, program);
  if (options->list) {
    for (const PlannedTest& planned : plan.tests) {
      append(out.buffer(), ConsoleLine{planned.test->name}, ": test");
      if (options->show_tags) append_tags(out.buffer(), planned.test->tags);
      out.write("\n");
    }
    return close_outputs(exit_success, {&out});
  }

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
    ReporterList reporters =
        make_reporters(*options, out, out_fd, log ? &*log : nullptr, gtest_file ? &*gtest_file : nullptr);
    if (junit_file != nullptr) {
      reporters.add(make_reporter(Format::Junit, *junit_file, {.show_output = options->show_output}));
    }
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

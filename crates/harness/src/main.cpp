// The harness's entry: reads the command line, puts the registry in name
// order, then answers --help, a listing or an --isolate child's request, or
// runs the selected tests.
#include "harness/main.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "isolate/death_server.hpp"
#include "isolate/fork_server.hpp"
#include "isolate/isolation.hpp"
#include "os/output.hpp"
#include "os/own_process.hpp"
#include "os/standard_streams.hpp"
#include "protocol/gtest_protocol.hpp"
#include "protocol/runner_files.hpp"
#include "report/listing.hpp"
#include "report_outputs.hpp"
#include "run/current_test.hpp"
#include "run_selected.hpp"
#include "select/plan.hpp"
#include "select/registry.hpp"

namespace harness {
namespace {

// argv[0], which --isolate starts again; "tests" when the program has none.
const char* executable_path(int argc, const char* const* argv) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : "tests";
}

// The executable's file name, as --help and the reports' suite show it.
std::string_view program_name(std::string_view path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int test_main(TestList entries, int argc, const char* const* argv) {
  const std::span<const TestEntry> registry(entries.begin(), entries.end());
  own_this_process();
  const bool stdout_closed = occupy_standard_descriptors();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  const char* const argv0 = executable_path(argc, argv);
  const std::string_view program = program_name(argv0);
  const auto command_line = parse_command_line(args, process_environment());
  if (!command_line) {
    std::fprintf(stderr, "error: %s\nTry '%.*s --help' for more information.\n", command_line.error().c_str(),
                 static_cast<int>(program.size()), program.data());
    return exit_usage_error;
  }
  const Options& options = command_line->options;
  const RunnerRequest& runner = command_line->runner;
  for (const std::string& note : command_line->notes) std::fprintf(stderr, "note: %s\n", note.c_str());
  // Before the fork server, whose copies run the tests with it.
  set_debug_settings(
      {.break_on_failure = options.gtest.break_on_failure, .catch_exceptions = options.gtest.catch_exceptions});

  // A test's child, the harness executed again: the parent checked the
  // registry, and the child finds its test by name without ordering it.
  if (command_line->child) return run_requested_test(registry, *command_line->child);
  // First of all the run does: each test's process is a copy of this one as it is now.
  std::optional<ForkServer> fork_server = options.run.isolate ? start_fork_server() : std::nullopt;
  // A run on threads copies a process made now for each death check, when there are any.
  const bool runs_tests = !options.help && !options.list && !options.gtest.list_tests;
  const DeathServer death_server(runs_tests && !options.run.isolate && holds_death_checks());
  const int out_fd = report_descriptor(stdout_closed);
  Output out = report_output(out_fd);
  const ReportSettings reports = report_settings(options, out_fd, argv0);
  const auto ordered = name_ordered(registry);
  if (!ordered) {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(ordered.error().size()), ordered.error().data());
    return cannot_run(reports, out, ordered.error());
  }
  const std::span<const TestEntry* const> tests = *ordered;

  RunnerFiles runner_files(runner);
  if (runner.error) return cannot_run(reports, out, *runner.error);

  if (options.help) {
    out.write(help_text(program));
    return close_outputs(exit_success, {&out});
  }
  if (!runner_files.create_shard_status_files(runner)) {
    return cannot_run(reports, out, "cannot create the shard status file");
  }
  if (options.gtest.list_tests) {
    // GoogleTest writes its listing to the --gtest_output file too, which IDEs read for each test's place.
    std::optional<Output> file;
    if (options.gtest.output &&
        !open_gtest_output(gtest_output_path(*options.gtest.output, options.gtest.output_path, program), file)) {
      return cannot_run(reports, out, "cannot open the --gtest_output file");
    }
    return list_gtest_tests(tests, options.selection, program, out,
                            {.out = file ? &*file : nullptr, .json = options.gtest.output == GtestOutputFormat::Json});
  }
  const Plan plan = select_tests(tests, options.selection, program);
  if (options.list) return list_tests(plan, options.show_tags, options.format == Format::Json, out);
  return run_selected(plan, options,
                      {.program = program,
                       .argv0 = argv0,
                       .fork_server = fork_server ? &*fork_server : nullptr,
                       .out = out,
                       .reports = reports,
                       .runner_files = runner_files});
}

}  // namespace harness

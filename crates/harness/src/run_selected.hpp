// A run of the selected tests: each repetition --gtest_repeat asks for, in
// this process or under --isolate in child processes, reported to every
// output the command line and the test runner ask for.
#pragma once

#include <string_view>

#include "cli/command_line.hpp"
#include "isolate/fork_server.hpp"
#include "os/output.hpp"
#include "protocol/runner_files.hpp"
#include "report/reporters.hpp"
#include "select/plan.hpp"

namespace harness {

// What a run needs of the process it runs in.
struct RunContext {
  std::string_view program;       // the executable's name, the reports' suite
  const char* argv0;              // what --isolate starts again for each test without a fork server
  ForkServer* fork_server;        // what --isolate copies for each test; may be null
  Output& out;                    // the report on standard output
  const ReportSettings& reports;  // what the reports are asked for
  RunnerFiles& runner_files;      // the test runner's, the JUnit report among them
};

// Runs `plan` options.run.repeat times, each repetition in an order of its own
// under --shuffle and with a --gtest_output file of its own, stopping after
// the first that fails under --fail-fast. Returns the exit status: the tests'
// outcome, or --no-tests's for a plan without tests, exit_interrupted plus the
// signal for an --isolate run cut short, or why the run could not go on.
int run_selected(const Plan& plan, const Options& options, const RunContext& context);

}  // namespace harness

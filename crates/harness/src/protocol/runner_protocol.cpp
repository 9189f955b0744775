// Reading the test runner's variables into a run's options and its request.
#include "protocol/runner_protocol.hpp"

#include "cli/option_values.hpp"

namespace harness {

// Call this after the command line has been read into `options`, since each override is decided by
// what they already hold. Problems are collected in the request rather than written here:
// RunnerFiles writes them later, when it also knows the warnings file.
RunnerRequest read_runner_environment(Options& options, const Environment& environment) {
  RunnerRequest request;
  request.premature_exit_file = read_variable(environment, "TEST_PREMATURE_EXIT_FILE").value_or("");
  request.warnings_file = read_variable(environment, "TEST_WARNINGS_OUTPUT_FILE").value_or("");

  const Variable total{"TEST_TOTAL_SHARDS", read_variable(environment, "TEST_TOTAL_SHARDS")};
  const Variable index{"TEST_SHARD_INDEX", read_variable(environment, "TEST_SHARD_INDEX")};
  // One variable without the other still enters here, so that shard() judges the incomplete pair.
  if (total.value || index.value) {
    const auto named = shard(total, index);
    // Bazel exports GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX with the same
    // values, which the command line has already read as the partition: a
    // partition that agrees with the shard is the shard, not an override.
    if (options.selection.partition && !(named && *options.selection.partition == *named)) {
      // An explicit partition also wins over values that name no shard: their error is dropped and
      // this warning takes its place.
      request.warnings.emplace_back("TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given");
    } else if (!named) {
      // The partition stays unset here, which would select the tests of every shard, so the caller
      // must look at `error` before running any.
      request.error = named.error();
    } else {
      options.selection.partition = *named;
      // Set only on this branch, so a shard that is overridden or malformed leaves no path to
      // touch. With partition {2, 3} already read, a total of 3 and an index of 1 agree with it
      // and still arrive here.
      request.shard_status_file = read_variable(environment, "TEST_SHARD_STATUS_FILE").value_or("");
    }
  }

  if (const auto filter = read_variable(environment, "TESTBRIDGE_TEST_ONLY")) {
    if (options.selection.filters.empty()) {
      options.selection.filters.emplace_back(*filter);
    } else {
      request.warnings.emplace_back("TESTBRIDGE_TEST_ONLY is ignored: a FILTER is given");
    }
  }

  if (const auto junit_file = read_variable(environment, "XML_OUTPUT_FILE")) {
    // When the log file wins, `junit_file` stays empty, and RunnerFiles::junit_output() then
    // returns null without opening anything.
    if (options.logfile) {
      request.warnings.emplace_back("XML_OUTPUT_FILE is ignored: --logfile is given");
    } else {
      request.junit_file = *junit_file;
    }
  }
  return request;
}

std::string_view environment_help() {
  return R"(
Environment (as test runners such as Bazel set it; an empty value is unset):
  TEST_TOTAL_SHARDS, TEST_SHARD_INDEX
      run shard INDEX (from 0) of TOTAL, as --partition INDEX+1/TOTAL, and touch
      TEST_SHARD_STATUS_FILE; values that name no shard give exit status 2
  TESTBRIDGE_TEST_ONLY       a FILTER, as Bazel's --test_filter gives it
  XML_OUTPUT_FILE            write the JUnit report there too
  TEST_PREMATURE_EXIT_FILE   created at the start, removed when the run ends in
                             order, so that a runner can tell a run that died
  TEST_WARNINGS_OUTPUT_FILE  warnings about these variables are added there too
  TEST_TMPDIR                where temporary files go
The command line wins: --partition, a FILTER and --logfile override their
variables, with a warning. The JUnit suite of a run with --partition K/N or
the shard K-1 of N is named 'NAME_shard_K/N', NAME being the executable's name.
)";
}

}  // namespace harness

// The standard descriptors as a run finds them and as its tests leave them:
// started with descriptor 1 or 2 closed, the log file does not take its number
// and receive the console report or a test's output; and a test that closes or
// redirects descriptor 1 does not take the report with it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

TEST(StandardDescriptors, ClosedAtStartTheLogFileHoldsOnlyItsReport) {
  for (const int closed : {1, 2}) {
    for (const std::string format : {"json", "junit"}) {
      SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed, " + format);
      const std::string log = temporary_path("stdio_log." + format);
      const ProcessResult run = run_process(
          STDIO_FIXTURE, {"--exact", "prints", "--color", "never", "--format", format, "--logfile", log, "--nocapture"},
          {.closed = {closed}});
      // The console report has nowhere to go without standard output, and the
      // status says so; the log file still holds the whole report.
      EXPECT_EQ(run.exit_code, closed == 1 ? 3 : 0) << run.err;
      const std::string text = read_file(log);
      if (format == "json") {
        const std::vector<std::string> lines = lines_of(text);
        EXPECT_EQ(lines.size(), 4u) << text;  // the run and the test, each started and finished
        for (const std::string& line : lines) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
      } else {
        const ProcessResult valid = run_process(XMLLINT, {"--noout", "--schema", JUNIT_XSD, log});
        EXPECT_EQ(valid.exit_code, 0) << valid.err << text;
      }
      EXPECT_FALSE(text.contains("to std")) << text;
      std::remove(log.c_str());
    }
  }
}

TEST(StandardDescriptors, ReportReachesStandardOutputWhateverATestDoesToIt) {
  for (const char* test : {"closes_stdout", "redirects_stdout", "reopens_stdout"}) {
    SCOPED_TRACE(test);
    const ProcessResult run = run_process(STDIO_FIXTURE,
                                          {"--exact", test, "then_passes", "--test-threads", "1", "--color", "never"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("\nrunning 2 tests\ntest " + std::string(test) +
                                    " ... ok\n"
                                    "test then_passes ... ok\n\ntest result: ok. 2 passed;"))
        << run.out;
  }
}

}  // namespace
}  // namespace harness_tests

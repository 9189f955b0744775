// Which test the output captured from descriptors 1 and 2 is given to: the
// one test running between two reads, else the run. Each case runs a
// capture in this process, with the tests' starts and ends as the run's
// threads make them, and compares what each end and the run's end gave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/output_capture.hpp"

namespace harness_tests {
namespace {

using harness::CapturedOutput;
using harness::OutputCapture;

// "SLOT out=... err=..." for what a test's end or the run's end gave, or "SLOT nothing".
std::string shown(std::string_view who, const CapturedOutput* output) {
  if (output == nullptr) return std::string(who) + " nothing";
  return std::string(who) + " out=" + output->out + " err=" + output->err;
}

using Step = std::function<void(OutputCapture&, std::vector<std::string>&)>;

Step start(std::size_t slot) {
  return [slot](OutputCapture& capture, std::vector<std::string>&) { capture.test_started(slot); };
}
Step finish(std::size_t slot) {
  return [slot](OutputCapture& capture, std::vector<std::string>& given) {
    given.push_back(shown(std::to_string(slot), capture.test_finished(slot).get()));
  };
}
// Through stdio's buffer, not written out by the step itself.
Step print(FILE* stream, const char* text) {
  return [stream, text](OutputCapture&, std::vector<std::string>&) { std::fputs(text, stream); };
}
Step write(int fd, std::string_view text) {
  return [fd, text](OutputCapture&, std::vector<std::string>&) {
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
}
Step collect() {
  return [](OutputCapture& capture, std::vector<std::string>&) { capture.collect(); };
}

struct AttributionCase {
  const char* name;
  std::size_t slots;
  std::vector<Step> steps;
  std::vector<std::string> given;  // by each test's end in turn, then "run" for the run's end
};

TEST(OutputCapture, GivesWhatWasReadToTheOneTestRunningElseToTheRun) {
  using namespace std::string_view_literals;
  const AttributionCase cases[] = {
      {"one slot: stdio and the descriptors, each stream apart",
       1,
       {start(0), print(stdout, "printf\n"), write(2, "write 2\n"), print(stderr, "fputs\n"), finish(0), start(0),
        finish(0)},
       {"0 out=printf\n err=write 2\nfputs\n", "0 nothing", "run nothing"}},
      {"one slot: what comes between two tests is the next one's",
       1,
       {start(0), finish(0), write(1, "between\n"), start(0), finish(0)},
       {"0 nothing", "0 out=between\n err=", "run nothing"}},
      {"one slot: what the keeper read between two tests, with no test after, is the run's",
       1,
       {start(0), finish(0), write(1, "after\n"), collect()},
       {"0 nothing", "run out=after\n err="}},
      {"several slots: a test alone keeps what it wrote when another starts",
       2,
       {start(0), write(1, "alone\n"), start(1), finish(1), finish(0)},
       {"1 nothing", "0 out=alone\n err=", "run nothing"}},
      {"several slots: what came while two ran is the run's",
       2,
       {start(0), start(1), write(1, "both\n"), print(stderr, "both err\n"), finish(0), finish(1)},
       {"0 nothing", "1 nothing", "run out=both\n err=both err\n"}},
      {"several slots: the keeper reads for the one running",
       2,
       {start(0), start(1), finish(1), write(1, "long test\n"), collect(), finish(0)},
       {"1 nothing", "0 out=long test\n err=", "run nothing"}},
      {"several slots: what came after the last end is the run's",
       2,
       {start(0), finish(0), write(1, "late\n")},
       {"0 nothing", "run out=late\n err="}},
      // Not seen at a test's end, which looks for a byte that is not zero,
      // but by the next sure read: not lost.
      {"a zero byte first is read at the run's end",
       1,
       {start(0), write(1, "\0zero\n"sv), finish(0)},
       {"0 nothing", "run out=" + std::string("\0zero\n"sv) + " err="}},
  };
  for (const AttributionCase& c : cases) {
    std::vector<std::string> given;
    {
      OutputCapture capture(c.slots);
      ASSERT_TRUE(capture.capturing());
      for (const Step& step : c.steps) step(capture, given);
      given.push_back(shown("run", capture.finish().get()));
    }
    EXPECT_EQ(given, c.given) << c.name;
  }
}

}  // namespace
}  // namespace harness_tests

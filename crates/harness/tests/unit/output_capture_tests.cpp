// Which test the output captured from descriptors 1 and 2 is given to: the
// one test running between two reads, else the run. Each case runs a
// capture in this process, with the tests' starts and ends as the run's
// threads make them, and compares what each end and the run's end gave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/standard_capture.hpp"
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

// As many quiet tests on slot 0 as a run has before its files are mapped, then `steps`.
constexpr std::size_t quiet_tests = harness::looks_before_mapping;
std::vector<Step> after_quiet_tests(std::vector<Step> steps) {
  std::vector<Step> all;
  for (std::size_t i = 0; i < quiet_tests; ++i) all.insert(all.end(), {start(0), finish(0)});
  all.insert(all.end(), steps.begin(), steps.end());
  return all;
}
std::vector<std::string> after_quiet_ends(std::vector<std::string> given) {
  given.insert(given.begin(), quiet_tests, "0 nothing");
  return given;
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
      {"several slots: what came while none ran is the run's, not the next test's",
       2,
       {start(0), finish(0), write(1, "between\n"), start(1), finish(1)},
       {"0 nothing", "1 nothing", "run out=between\n err="}},
      {"several slots: what came after the last end is the run's",
       2,
       {start(0), finish(0), write(1, "late\n")},
       {"0 nothing", "run out=late\n err="}},
      {"a zero byte first is the test's while the files are looked at by system calls",
       1,
       {start(0), write(1, "\0zero\n"sv), finish(0)},
       {"0 out=" + std::string("\0zero\n"sv) + " err=", "run nothing"}},
      // Not seen at a test's end, which then looks in a view for a byte that
      // is not zero, but by the next sure read: not lost.
      {"past the first tests a zero byte first is read at the run's end", 1,
       after_quiet_tests({start(0), write(1, "\0zero\n"sv), finish(0)}),
       after_quiet_ends({"0 nothing", "run out=" + std::string("\0zero\n"sv) + " err="})},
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

// Tests on threads at once, most writing nothing, some a text of their
// own, and the keeper reading meanwhile: whatever the order of their starts,
// ends and reads, a test is given what it wrote or nothing, and what it is
// not given is the run's.
TEST(OutputCapture, GivesNoTestWhatAnotherWroteWhileTheyRunAtOnce) {
  constexpr std::size_t slots = 4;
  constexpr std::size_t tests = 3000;  // a slot's
  std::vector<std::vector<std::string>> wrote(slots, std::vector<std::string>(tests));
  std::vector<std::vector<std::string>> given(slots, std::vector<std::string>(tests));
  std::string run;
  {
    OutputCapture capture(slots);
    ASSERT_TRUE(capture.capturing());
    std::atomic<bool> running{true};
    std::jthread keeper([&] {
      while (running.load()) capture.collect();
    });
    {
      std::vector<std::jthread> threads;
      for (std::size_t slot = 0; slot < slots; ++slot) {
        threads.emplace_back([&, slot] {
          for (std::size_t test = 0; test < tests; ++test) {
            capture.test_started(slot);
            std::string& text = wrote[slot][test];
            if (test % 7 == slot) text = "<" + std::to_string(slot) + "." + std::to_string(test) + ">";
            if (!text.empty() && ::write(1, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text = {};
            const std::shared_ptr<const CapturedOutput> output = capture.test_finished(slot);
            if (output != nullptr) given[slot][test] = output->out;
          }
        });
      }
    }
    running = false;
    keeper.join();
    const std::shared_ptr<const CapturedOutput> output = capture.finish();
    if (output != nullptr) run = output->out;
  }
  std::string all = run;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    for (std::size_t test = 0; test < tests; ++test) {
      const std::string& got = given[slot][test];
      if (!got.empty()) {
        EXPECT_EQ(got, wrote[slot][test]) << "test " << test << " of slot " << slot;
      }
      all += got;
    }
  }
  // Each text once, none lost: they are told apart by their slot and number.
  std::size_t written = 0;
  for (const std::vector<std::string>& slot : wrote) {
    for (const std::string& text : slot) {
      written += text.size();
      if (!text.empty()) {
        EXPECT_NE(all.find(text), std::string::npos) << text;
      }
    }
  }
  EXPECT_EQ(all.size(), written);
}

}  // namespace
}  // namespace harness_tests

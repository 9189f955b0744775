// The run recorder's end of a run cut short (RunRecorder::cut_short), in
// process: what it hands the reporter, and that nothing follows the run's
// own end.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "report_capture.hpp"
#include "run/run_recorder.hpp"

namespace harness_tests {
namespace {

// Counts what the recorder hands it.
class CountingReporter final : public harness::Reporter {
 public:
  void on_event(const harness::Event& event) override {
    if (std::holds_alternative<harness::RunFinished>(event)) ++run_finished;
  }
  void report_cut_short(const harness::RunCutShort& cut) noexcept override {
    ++cut_short;
    not_run.assign(cut.not_run.begin(), cut.not_run.end());
    for (const harness::UnfinishedTest& test : cut.running) running.push_back(test.test);
    counts = cut.counts;
  }

  int run_finished = 0;
  int cut_short = 0;
  std::vector<const harness::TestEntry*> not_run;
  std::vector<const harness::TestEntry*> running;
  harness::Counts counts;
};

inline constexpr harness::TestEntry e_running = harness::make_entry("e_running", sample_file, 60, nullptr);
inline constexpr harness::TestEntry f_never = harness::make_entry("f_never", sample_file, 70, nullptr);

const harness::Plan plan{
    .tests = {{&a_passes, true}, {&c_ignored, false}, {&d_not_run, true}, {&e_running, true}, {&f_never, true}},
    .filtered_out = 0,
    .shuffle_seed = std::nullopt};

// The end of a run, as a handler asks for it, with `running` running.
bool cut(harness::RunRecorder& recorder, std::vector<harness::UnfinishedTest> running) {
  std::vector<const harness::TestEntry*> not_run_room(plan.tests.size());
  return recorder.cut_short({.crashed = true,
                             .cause = "SIGSEGV (Segmentation fault)",
                             .headline = "test process crashed: SIGSEGV (Segmentation fault)",
                             .message = "test process crashed: SIGSEGV (Segmentation fault) while the test was running",
                             .running = {},
                             .not_run = {},
                             .counts = {},
                             .duration = {}},
                            running, not_run_room);
}

// Of the plan, the tests reported already (passed, ignored, left out by
// --fail-fast) are not listed as not run; the running one fails; only the
// one never reached is not run, and the counts add up to the plan.
TEST(RunRecorder, CutShortListsAsNotRunOnlyTheTestsNeverReported) {
  CountingReporter reporter;
  static const harness::RunSettings settings;
  // A run cut short keeps its recorder's lock, since the process is ending:
  // the recorder is never destroyed, as a locked mutex may not be.
  alignas(harness::RunRecorder) static unsigned char storage[sizeof(harness::RunRecorder)];
  harness::RunRecorder& recorder = *new (storage) harness::RunRecorder(plan, settings, reporter);
  recorder.finished(a_passes, std::nullopt, milliseconds{1});
  recorder.ignored(c_ignored);
  recorder.not_run(d_not_run);
  ASSERT_TRUE(cut(recorder, {{&e_running, milliseconds{2}}, {&a_passes, milliseconds{3}}}));
  EXPECT_EQ(reporter.cut_short, 1);
  EXPECT_EQ(reporter.running, std::vector<const harness::TestEntry*>{&e_running});  // a_passes had finished
  EXPECT_EQ(reporter.not_run, std::vector<const harness::TestEntry*>{&f_never});
  EXPECT_EQ(reporter.counts.passed, 1u);
  EXPECT_EQ(reporter.counts.ignored, 1u);
  EXPECT_EQ(reporter.counts.failed, 1u);
  EXPECT_EQ(reporter.counts.not_run, 2u);  // d_not_run and f_never
}

// Once the run has finished, an exit() or a crash (from a thread a test left,
// say) is the process's own: no second, cut-short report follows the first.
TEST(RunRecorder, NothingFollowsTheRunsEnd) {
  CountingReporter reporter;
  const harness::RunSettings settings;
  harness::RunRecorder recorder(plan, settings, reporter);
  recorder.finished(a_passes, std::nullopt, milliseconds{1});
  static_cast<void>(recorder.finish(milliseconds{5}));
  EXPECT_FALSE(cut(recorder, {{&e_running, milliseconds{2}}}));
  EXPECT_EQ(reporter.run_finished, 1);
  EXPECT_EQ(reporter.cut_short, 0);
}

}  // namespace
}  // namespace harness_tests

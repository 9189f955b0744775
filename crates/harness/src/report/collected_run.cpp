// Collecting a run from its events.
#include "report/collected_run.hpp"

#include <utility>
#include <variant>

namespace harness {

bool CollectedRun::collect(const Event& event) {
  if (const auto* started = std::get_if<RunStarted>(&event)) {
    if (started->info) info_ = *started->info;
    shuffle_seed_ = started->shuffle_seed;
    tests_.reserve(started->test_count);
  } else if (const auto* finished = std::get_if<TestFinished>(&event)) {
    // Counted by outcome here and by the entry's own flag on the next line, so an ignored test
    // that was run anyway adds to both its outcome's count and disabled_.
    ++counts_[finished->outcome];
    if (finished->test->ignored) ++disabled_;
    // The failures are copied into the collected test, while the entry is kept by pointer and must
    // outlive this object.
    CollectedTest test{.test = finished->test,
                       .outcome = finished->outcome,
                       .duration = finished->duration,
                       .failure = finished->failure ? *finished->failure : Failure{},
                       .failed_tries = {finished->failed_tries.begin(), finished->failed_tries.end()},
                       .output = nullptr,
                       .started = {}};
    // Output with both streams empty stays null, so a non-null output has text in at least one
    // stream.
    if (finished->output && !(finished->output->out.empty() && finished->output->err.empty())) {
      test.output = finished->output;
    }
    // The clock is read only when times are shown, so that a run without them
    // reports the same bytes every time.
    if ((ran(finished->outcome) || finished->outcome == Outcome::Skipped) &&
        info_.started != std::chrono::system_clock::time_point{}) {
      // Counted back from the moment of collection: a 2 s test collected at 12:00:05 started at
      // 12:00:03.
      test.started = clock_() - std::chrono::duration_cast<std::chrono::system_clock::duration>(finished->duration);
    }
    tests_.add(std::move(test));
  } else if (const auto* run_finished = std::get_if<RunFinished>(&event)) {
    duration_ = run_finished->duration;
    output_ = run_finished->output;
    return true;
  }
  return false;
}

}  // namespace harness

#include "gtest_report.hpp"

#include <algorithm>

#include "append.hpp"

namespace harness {

void append_gtest_location(std::string& out, std::string_view file, std::uint32_t line) {
  out += file;
  out += ':';
  append_number(out, line);
}

const GtestRun* GtestRunCollector::collect(const Event& event) {
  if (const auto* started = std::get_if<RunStarted>(&event)) {
    if (started->info) {
      run_.suite = started->info->suite;
      run_.started = started->info->started;
    }
    run_.shuffle_seed = started->shuffle_seed;
    run_.cases.reserve(started->test_count);
  } else if (const auto* finished = std::get_if<TestFinished>(&event)) {
    GtestCase c{finished->test, finished->outcome, {}, 0, {}};
    switch (finished->outcome) {
      case Outcome::Passed: break;
      case Outcome::Failed:
        ++run_.failed;
        c.failure = *finished->failure;
        break;
      case Outcome::Ignored: ++run_.disabled; break;
      case Outcome::NotRun: ++run_.skipped; break;
    }
    c.milliseconds = whole_milliseconds(finished->duration);
    const bool ran = finished->outcome == Outcome::Passed || finished->outcome == Outcome::Failed;
    // The clock is read only when times are shown, so that a run without them
    // reports the same bytes every time.
    if (ran && run_.started != std::chrono::system_clock::time_point{}) {
      c.started = clock_() - std::chrono::duration_cast<std::chrono::system_clock::duration>(finished->duration);
    }
    run_.cases.push_back(std::move(c));
  } else if (const auto* run_finished = std::get_if<RunFinished>(&event)) {
    run_.milliseconds = whole_milliseconds(run_finished->duration);
    // Threads finish in any order; the files do not depend on it.
    std::ranges::sort(run_.cases, {}, [](const GtestCase& c) { return c.test->name; });
    return &run_;
  }
  return nullptr;
}

}  // namespace harness

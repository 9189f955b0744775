// Feeding a reporter a list of events in process and reading back what it
// wrote, and the sample run the protocol reporters' tests describe.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "os/output.hpp"
#include "run/events.hpp"

namespace harness_tests {

// What `write(out)` writes to an Output.
template <class Write>
std::string written_text(Write write) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "<no temporary file>";
  {
    harness::Output out(::fileno(file), false);
    write(out);
  }
  std::string text;
  std::rewind(file);
  char block[4096];
  while (const std::size_t n = std::fread(block, 1, sizeof block, file)) text.append(block, n);
  std::fclose(file);
  return text;
}

// What the reporter `make(out)` writes for `events`.
template <class Make>
std::string report_text(Make make, const std::vector<harness::Event>& events) {
  return written_text([&](harness::Output& out) {
    const std::unique_ptr<harness::Reporter> reporter = make(out);
    for (const harness::Event& event : events) reporter->on_event(event);
  });
}

using std::chrono::microseconds;
using std::chrono::milliseconds;

// 2024-05-06T07:08:09.010Z, when the sample run starts.
inline constexpr std::chrono::system_clock::time_point sample_start =
    std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours{7} + std::chrono::minutes{8} +
    std::chrono::seconds{9} + milliseconds{10};

// When every test of the sample run finishes, as the wall clock tells it.
inline std::chrono::system_clock::time_point sample_finish() { return sample_start + milliseconds{990}; }

inline constexpr std::string_view sample_file = "crates/x/tests/sample.cpp";

inline constexpr harness::TestEntry a_passes = harness::make_entry("a_passes", sample_file, 10, nullptr);
inline constexpr harness::TestEntry b_fails = harness::make_entry("b_fails", sample_file, 40, nullptr);
inline constexpr harness::TestEntry c_ignored =
    harness::make_entry("c_ignored", sample_file, 20, nullptr, {.ignored = true, .ignore_message = "needs a network"});
inline constexpr harness::TestEntry d_not_run = harness::make_entry("d_not_run", sample_file, 30, nullptr);

inline harness::RunInfo sample_info(std::chrono::system_clock::time_point started = sample_start) {
  harness::RunInfo info;
  info.suite = "dashboard_tests";
  info.hostname = "localhost";
  info.started = started;
  return info;
}

// The sample run, its tests finishing out of name order: b_fails fails after
// 12.7 ms with `failure` and `output`, a_passes passes after 1.5 ms, then
// d_not_run is left out by --fail-fast and the ignored c_ignored is reported.
inline std::vector<harness::Event> sample_events(const harness::RunInfo& info, const harness::Failure& failure,
                                                 const harness::CapturedOutput* output,
                                                 std::optional<std::uint64_t> seed = 42) {
  using harness::Outcome;
  return {harness::RunStarted{.test_count = 4, .shuffle_seed = seed, .info = &info, .ignored = 1},
          harness::TestStarted{&b_fails},
          harness::TestFinished{&b_fails, Outcome::Failed, &failure, microseconds{12'700},
                                output ? std::make_shared<const harness::CapturedOutput>(*output) : nullptr},
          harness::TestFinished{&a_passes, Outcome::Passed, nullptr, microseconds{1'500}},
          harness::TestFinished{&d_not_run, Outcome::NotRun, nullptr, {}},
          harness::TestFinished{&c_ignored, Outcome::Ignored, nullptr, {}},
          harness::RunFinished{{.passed = 1, .failed = 1, .ignored = 1, .not_run = 1}, milliseconds{1234}}};
}

}  // namespace harness_tests

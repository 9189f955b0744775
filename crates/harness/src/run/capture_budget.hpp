// The captured output a run may hold at once, all its tests together: what
// running tests have written and what the reporters keep for their closing
// report. Output past it, or past a stream's own limit, is dropped and
// counted, so that the run's memory stays bounded however many tests write
// however much. Both runners capture through it: an isolated run its
// children's pipes, a run in threads the standard descriptors.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "run/events.hpp"

namespace harness {

// What one test's stream keeps at most, so that a runaway test cannot exhaust memory.
inline constexpr std::size_t stream_capture_limit = std::size_t{8} * 1024 * 1024;
// What a whole run keeps at most, running tests' output and that kept for the report together.
inline constexpr std::size_t run_capture_limit = std::size_t{64} * 1024 * 1024;

class CaptureBudget {
 public:
  explicit CaptureBudget(std::size_t bytes) noexcept : left_(bytes) {}

  // Takes up to `wanted` bytes of what is left; returns how many it took.
  std::size_t take(std::size_t wanted) noexcept {
    std::size_t left = left_.load(std::memory_order_relaxed);
    std::size_t granted = 0;
    do granted = left < wanted ? left : wanted;
    while (!left_.compare_exchange_weak(left, left - granted, std::memory_order_relaxed));
    return granted;
  }

  void give_back(std::size_t bytes) noexcept { left_.fetch_add(bytes, std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> left_;
};

// One stream's text as it is captured: kept up to stream_capture_limit and
// what the budget (if any) grants, the rest counted.
struct KeptText {
  std::string text;
  std::size_t dropped = 0;  // bytes captured and not kept

  void keep(std::string_view bytes, CaptureBudget* budget) {
    std::size_t room = std::min(bytes.size(), stream_capture_limit - std::min(stream_capture_limit, text.size()));
    if (budget != nullptr) room = budget->take(room);
    text.append(bytes.substr(0, room));
    dropped += bytes.size() - room;
  }

  bool empty() const noexcept { return text.empty() && dropped == 0; }
};

// `out` and `err` shared with the reporters, each marked where it was cut
// ("[output truncated: N bytes not kept]"), and emptied. What they were
// charged to `budget` comes back when the last reporter lets them go.
std::shared_ptr<const CapturedOutput> share_output(KeptText& out, KeptText& err, std::shared_ptr<CaptureBudget> budget);

}  // namespace harness

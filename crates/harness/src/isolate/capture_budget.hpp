// The captured output an isolated run may hold at once, all its tests
// together: what running children have written and what the reporters keep
// for their closing report. Output past it is dropped and counted, so that the
// run's memory stays bounded however many tests write however much.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "run/events.hpp"

namespace harness {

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

// `output` shared with the reporters; `charged` bytes of `budget` come back
// when the last of them lets it go.
inline std::shared_ptr<const CapturedOutput> share_output(CapturedOutput output, std::size_t charged,
                                                          std::shared_ptr<CaptureBudget> budget) {
  return {new CapturedOutput(std::move(output)), [charged, budget = std::move(budget)](const CapturedOutput* p) {
            budget->give_back(charged);
            delete p;
          }};
}

}  // namespace harness

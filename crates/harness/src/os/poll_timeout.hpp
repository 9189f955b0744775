// poll()'s timeout for a wait on the steady clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace harness {

// `wait` in whole milliseconds, rounded up so that poll() does not wake before
// the time; 0 for a time past, at most 1000 s.
inline int poll_timeout(std::chrono::steady_clock::duration wait) {
  return static_cast<int>(
      std::clamp<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 0, 1'000'000));
}

}  // namespace harness

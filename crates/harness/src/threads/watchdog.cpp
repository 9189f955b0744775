// The watchdog's loop: a look at every slot every quarter of the limit, at
// most 0.1 s, at least 1 ms.
#include "threads/watchdog.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace harness {

Watchdog::Watchdog(const WorkerSlots& slots, double limit_seconds, SlowTests& report)
    : slots_(slots),
      limit_seconds_(limit_seconds),
      limit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds))),
      report_(report),
      thread_([this](const std::stop_token& stop) { watch(stop); }) {}

void Watchdog::watch(const std::stop_token& stop) {
  const auto interval = std::clamp<Clock::duration>(limit_ / 4, std::chrono::milliseconds(1),
                                                    std::chrono::milliseconds(100));
  std::mutex wake_mutex;
  std::condition_variable_any wake;
  std::unique_lock wake_lock(wake_mutex);
  std::optional<Clock::time_point> last;  // the look before
  for (;;) {
    wake.wait_for(wake_lock, stop, interval, [] { return false; });
    if (stop.stop_requested()) return;
    const auto now = Clock::now();
    const auto since_last = last ? now - *last : Clock::duration::max();
    last = now;
    // Past the limit now and not at the look before: each test once.
    slots_.each_running(now, [&](const UnfinishedTest& running) {
      if (running.duration > limit_ && running.duration - limit_ <= since_last) {
        report_.slow(*running.test, limit_seconds_);
      }
    });
  }
}

}  // namespace harness

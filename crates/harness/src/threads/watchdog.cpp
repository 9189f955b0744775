// The watchdog's loop: a look at every slot every quarter of the limit.
#include "threads/watchdog.hpp"

#include <algorithm>
#include <condition_variable>

namespace harness {

Watchdog::Watchdog(std::size_t slots, double limit_seconds, RunRecorder& recorder)
    : slots_(std::make_unique<Slot[]>(slots)),
      slot_count_(slots),
      limit_seconds_(limit_seconds),
      limit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds))),
      recorder_(recorder),
      thread_([this](std::stop_token stop) { watch(stop); }) {}

void Watchdog::watch(const std::stop_token& stop) {
  const auto interval = std::clamp<Clock::duration>(limit_ / 4, std::chrono::milliseconds(1),
                                                    std::chrono::milliseconds(100));
  std::mutex wake_mutex;
  std::condition_variable_any wake;
  std::unique_lock wake_lock(wake_mutex);
  for (;;) {
    wake.wait_for(wake_lock, stop, interval, [] { return false; });
    if (stop.stop_requested()) return;
    const auto now = Clock::now();
    for (std::size_t i = 0; i < slot_count_; ++i) {
      Slot& slot = slots_[i];
      const std::scoped_lock lock(slot.mutex);
      if (slot.test != nullptr && !slot.reported && now - slot.start > limit_) {
        slot.reported = true;
        recorder_.slow(*slot.test, limit_seconds_);
      }
    }
  }
}

}  // namespace harness

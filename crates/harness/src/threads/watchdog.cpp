// The watchdog's loop and its look at every slot.
#include "threads/watchdog.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "run/runner.hpp"

namespace harness {
namespace {

std::optional<LimitLook::Clock::duration> as_duration(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  // At least a tick of the clock, however small the limit.
  return std::max(LimitLook::Clock::duration(1),
                  std::chrono::duration_cast<LimitLook::Clock::duration>(std::chrono::duration<double>(*seconds)));
}

}  // namespace

LimitLook::LimitLook(const WatchedLimits& limits)
    : limits_(limits), timeout_(as_duration(limits.timeout_seconds)), slow_(as_duration(limits.slow_seconds)) {}

LimitLook::Clock::duration LimitLook::interval() const noexcept {
  Clock::duration interval = std::chrono::milliseconds(100);
  if (timeout_) interval = std::min(interval, *timeout_ / 4);
  if (slow_) interval = std::min(interval, *slow_ / 4);
  return std::max<Clock::duration>(interval, std::chrono::milliseconds(1));
}

void LimitLook::look(const WorkerSlots& slots, Clock::time_point now, SlowTests& report) {
  const auto since_last = last_ ? now - *last_ : Clock::duration::max();
  last_ = now;
  slots.each_running(now, [&](const UnfinishedTest& running) {
    // Past the limit now and not at the look before: each test once.
    if (timeout_ && running.duration > *timeout_ && running.duration - *timeout_ <= since_last) {
      report.slow(*running.test, *limits_.timeout_seconds, std::nullopt);
    }
    // Past a multiple of the threshold now, and only past a lower one at the look before.
    if (slow_) {
      const auto multiple = running.duration / *slow_;
      const auto before = running.duration - std::min(since_last, running.duration);
      if (multiple >= 1 && before / *slow_ < multiple) {
        report.slow(*running.test, multiple_of(*limits_.slow_seconds, static_cast<std::uint64_t>(multiple)),
                    limits_.slow_seconds);
      }
    }
  });
}

Watchdog::Watchdog(const WorkerSlots& slots, const WatchedLimits& limits, SlowTests& report)
    : slots_(slots), ticks_(limits.ticks), look_(limits), report_(report), thread_([this](const std::stop_token& stop) {
        watch(stop);
      }) {}

void Watchdog::watch(const std::stop_token& stop) {
  const auto interval = look_.interval();
  std::mutex wake_mutex;
  std::condition_variable_any wake;
  std::unique_lock wake_lock(wake_mutex);
  std::optional<Clock::time_point> last_tick;
  for (;;) {
    wake.wait_for(wake_lock, stop, interval, [] { return false; });
    if (stop.stop_requested()) return;
    const auto now = Clock::now();
    look_.look(slots_, now, report_);
    if (ticks_ && (!last_tick || now - *last_tick >= tick_interval)) {
      last_tick = now;
      report_.tick();
    }
  }
}

}  // namespace harness

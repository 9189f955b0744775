// The terminal's width by TIOCGWINSZ and a SIGWINCH handler that only sets a flag.
#include "os/terminal.hpp"

#include <sys/ioctl.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace harness {
namespace {

std::atomic<bool> size_changed{false};
std::atomic<bool> watching{false};

void on_window_change(int /*signal*/) { size_changed.store(true, std::memory_order_relaxed); }

}  // namespace

std::size_t terminal_columns(int fd) noexcept {
  winsize size{};
  // A terminal may report 0 columns; the width then comes from COLUMNS.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    const std::string_view text(columns);
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole value must be a positive number: "120" gives 120, while "120x" or "0" gives 80.
    if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  return 80;
}

void watch_terminal_size() noexcept {
  // Only the first caller gets false back and goes on to install the handler.
  if (watching.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = &on_window_change;
  sigemptyset(&action.sa_mask);
  // Restartable system calls resume after a resize instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
}

// Reads and clears in one step, so that a signal arriving between the two is not lost.
bool terminal_size_changed() noexcept { return size_changed.exchange(false, std::memory_order_relaxed); }

}  // namespace harness

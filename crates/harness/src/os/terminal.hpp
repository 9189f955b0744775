// The terminal a report is shown on: its width, read again after it changes.
#pragma once

#include <cstddef>

namespace harness {

// The columns of the terminal on `fd`, or else COLUMNS, or else 80.
std::size_t terminal_columns(int fd) noexcept;

// From now on SIGWINCH marks the terminal's size as changed; the rest of the
// process sees the signal as before (ignored by default). Idempotent.
void watch_terminal_size() noexcept;

// Whether the terminal's size changed since the last call; the first call
// after watch_terminal_size() says false.
bool terminal_size_changed() noexcept;

}  // namespace harness

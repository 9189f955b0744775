// Reading a whole file as UTF-8 text, the way tests read their fixtures.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

namespace harness {

struct ReadError {
  std::error_code code;                        // the operating system's error, if any
  std::optional<std::size_t> invalid_utf8_at;  // byte offset of the first ill-formed sequence

  // "No such file or directory", or "stream did not contain valid UTF-8 (byte 12)".
  std::string message() const;
};

// The largest file read_text_file reads, in bytes. Fixtures are small; the
// bound keeps a device such as /dev/zero or an endless pipe from taking all memory.
inline constexpr std::size_t max_text_file_size = std::size_t{64} * 1024 * 1024;

// The contents of the file at `path`, which must be valid UTF-8 and at most
// max_text_file_size bytes long (a longer one gives EFBIG, "File too large").
// Opening never waits for a FIFO's writer: a FIFO without one reads as empty.
std::expected<std::string, ReadError> read_text_file(const char* path);

}  // namespace harness

// Reading a whole file as UTF-8 text, the way tests read their fixtures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <version>
#ifdef __cpp_lib_expected
#include <expected>
#endif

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
// Declared where the standard library has std::expected (C++23).
#ifdef __cpp_lib_expected
std::expected<std::string, ReadError> read_text_file(const char* path);
#endif

}  // namespace harness

// Reading a whole file as UTF-8 text, the way tests read their fixtures.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

namespace harness {

struct ReadError {
  std::error_code code;                         // the operating system's error, if any
  std::optional<std::size_t> invalid_utf8_at;   // byte offset of the first ill-formed sequence

  // "No such file or directory", or "stream did not contain valid UTF-8 (byte 12)".
  std::string message() const;
};

// The contents of the file at `path`, which must be valid UTF-8.
std::expected<std::string, ReadError> read_text_file(const char* path);

}  // namespace harness

// Reading a whole text file, bounded in bytes, with its errors as values.
#include "harness/read_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utf8/utf8.hpp>

#include "os/unique_fd.hpp"

namespace harness {
namespace {

std::unexpected<ReadError> os_error(int error) {
  return std::unexpected(ReadError{std::error_code(error, std::generic_category()), std::nullopt});
}

}  // namespace

std::string ReadError::message() const {
  if (invalid_utf8_at) return "stream did not contain valid UTF-8 (byte " + std::to_string(*invalid_utf8_at) + ")";
  return code.message();
}

std::expected<std::string, ReadError> read_text_file(const char* path) {
  // O_NONBLOCK only for the open, which would otherwise wait for a FIFO's writer.
  const UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return os_error(errno);
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);

  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return os_error(errno);
  if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > max_text_file_size) return os_error(EFBIG);

  // The size is a hint: files that report none (pipes, /proc) are read to the
  // end too, and one that grows is read until it passes the limit.
  constexpr std::size_t buffer_limit = max_text_file_size + 1;  // room to see one byte too many
  std::string text;
  text.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) {
      if (size == buffer_limit) return os_error(EFBIG);
      text.resize(std::min(text.size() * 2, buffer_limit));
    }
    const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);

  if (const auto error = utf8::first_error(text)) return std::unexpected(ReadError{{}, error});
  return text;
}

}  // namespace harness

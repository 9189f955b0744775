/*
 * Reads a whole file into a string and returns it only if its bytes are valid UTF-8. The file is
 * opened, its size taken as a first guess, and its content read until read() returns 0, before the
 * text is checked. A failure comes back as a ReadError holding either a system error code or the
 * offset of the invalid byte, and message() words the two differently.
 */
#include "harness/read_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utf8/utf8.hpp>

namespace harness {
namespace {

std::unexpected<ReadError> os_error(int error) {
  return std::unexpected(ReadError{std::error_code(error, std::generic_category()), std::nullopt});
}

// Closes the descriptor on every path out of read_text_file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadError::message() const {
  if (invalid_utf8_at) return "stream did not contain valid UTF-8 (byte " + std::to_string(*invalid_utf8_at) + ")";
  return code.message();
}

std::expected<std::string, ReadError> read_text_file(const char* path) {
  const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return os_error(errno);

  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return os_error(errno);

  // The size is a hint: files that report none (pipes, /proc) are read to the end too.
  std::string text;
  // The extra byte leaves room for the read that finds the end: a 100-byte file gets 101 bytes, so
  // once 100 are read the next call can return 0 without the buffer growing.
  text.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  std::size_t size = 0;
  for (;;) {
    // A read into zero bytes of space would return 0 and pass for the end of the file.
    if (size == text.size()) text.resize(text.size() * 2);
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

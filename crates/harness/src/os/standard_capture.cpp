// The files in memory behind descriptors 1 and 2.
#include "os/standard_capture.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os/output.hpp"

namespace harness {
namespace {

constexpr const char* file_names[] = {"harness-stdout", "harness-stderr"};
// What each file is sized to and mapped, holding nothing until written: a
// run that writes more reads what is past it with system calls.
constexpr std::size_t view_size = std::size_t{4} * 1024 * 1024 * 1024;
constexpr int targets[] = {STDOUT_FILENO, STDERR_FILENO};

void unmap(const volatile char* view) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): mapped by start(), which gave it the qualifiers
  if (view != nullptr) ::munmap(const_cast<char*>(view), view_size);
}

// A descriptor of `fd`'s file high up, and `fd` closed; -1 with errno when none.
int moved_high(int fd) noexcept {
  const int high = duplicate_high(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return high;
}

}  // namespace

int StandardCapture::start() noexcept {
  if (started()) return 0;
  if (std::getenv(no_capture_files_variable) != nullptr) return ENOSYS;
  File opened[2];  // the descriptors close with it
  for (const std::size_t stream : {Out, Err}) {
    const int file = ::memfd_create(file_names[stream], MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return errno;
    File& opening = opened[stream];
    opening.file.reset(moved_high(file));
    opening.original.reset(duplicate_high(targets[stream]));
    if (!opening.file || !opening.original) return errno;
    opening.file_noted = PrivateDescriptor(opening.file.get(), false);
    opening.original_noted = PrivateDescriptor(opening.original.get(), false);
    // Sealed against shrinking: a test that opens /dev/stdout for writing
    // would truncate the file under the view, and reading the view past the
    // file's end raises SIGBUS. Such an open fails instead (EPERM) once
    // anything is written. Without the seal, no view.
    opening.sealed = ::fcntl(opening.file.get(), F_ADD_SEALS, F_SEAL_SHRINK) == 0;
  }
  // What stdio holds back was written before the run: it goes where it was going.
  std::fflush(stdout);
  std::fflush(stderr);
  for (const std::size_t stream : {Out, Err}) {
    if (::dup2(opened[stream].file.get(), targets[stream]) < 0) {
      const int error = errno;
      if (stream == Err) ::dup2(opened[Out].original.get(), STDOUT_FILENO);
      return error;
    }
  }
  files_[Out] = std::move(opened[Out]);
  files_[Err] = std::move(opened[Err]);
  return 0;
}

void StandardCapture::stop() noexcept {
  restore();
  for (File& file : files_) {
    // Not a descriptor a test opened in its number since.
    if (file.file_noted.check() != 0) file.file.release();
    if (file.original_noted.check() != 0) file.original.release();
    unmap(file.view);
    file = {};
  }
}

void StandardCapture::restore() noexcept {
  if (!started()) return;
  for (const std::size_t stream : {Out, Err}) {
    if (files_[stream].original_noted.check() == 0) ::dup2(files_[stream].original.get(), targets[stream]);
  }
}

bool StandardCapture::may_have_new(Stream stream) noexcept {
  File& file = files_[stream];
  const volatile char* view = std::atomic_ref(file.view).load(std::memory_order_acquire);
  const off_t consumed = std::atomic_ref(file.consumed).load(std::memory_order_relaxed);
  return view == nullptr || static_cast<std::size_t>(consumed) >= view_size || view[consumed] != 0;
}

// Sized first, so that the view is all within the file; the seal keeps it so.
void StandardCapture::map(File& file) noexcept {
  if (!file.sealed || ::ftruncate(file.file.get(), static_cast<off_t>(view_size)) != 0) return;
  void* view = ::mmap(nullptr, view_size, PROT_READ, MAP_SHARED | MAP_NORESERVE, file.file.get(), 0);
  if (view != MAP_FAILED)
    std::atomic_ref(file.view).store(static_cast<const volatile char*>(view), std::memory_order_release);
}

std::size_t StandardCapture::read_new(Stream stream, char* buffer, std::size_t size, bool surely) noexcept {
  File& file = files_[stream];
  if (file.lost) return 0;
  if (!surely) {
    if (!may_have_new(stream)) return 0;
    if (file.view == nullptr && ++file.looks == looks_before_mapping) map(file);
  }
  // Where the writes have got to: the files' size says nothing, being fixed.
  // Their offset is 1's and 2's too, and that of every child's copy.
  const off_t end = ::lseek(file.file.get(), 0, SEEK_CUR);
  if (end <= file.consumed) return 0;
  // Looked at only when there is something to read: the usual test writes nothing.
  if (file.file_noted.check() != 0) {
    file.lost = true;
    return 0;
  }
  ssize_t got = 0;
  do
    got = ::pread(file.file.get(), buffer, std::min(size, static_cast<std::size_t>(end - file.consumed)),
                  file.consumed);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return 0;
  // Freed a page at a time: a page read only partly stays until the rest of it is read.
  ::fallocate(file.file.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, file.consumed, got);
  std::atomic_ref(file.consumed).store(file.consumed + got, std::memory_order_relaxed);
  return static_cast<std::size_t>(got);
}

}  // namespace harness

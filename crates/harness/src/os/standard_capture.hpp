// Descriptors 1 and 2 pointed at files in memory while a run's tests run, so
// that whatever writes there (printf, std::cout, write(1, ...), a child a
// test starts) is kept instead of going into the report on standard output.
// Writing never blocks, and, past a run's first tests, finding nothing new
// costs no system call: each file is then sized far beyond what is written
// and mapped, and a byte not yet written reads as zero there. The files
// close on exec; 1 and 2 themselves stay inheritable, as before.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "os/output.hpp"
#include "os/unique_fd.hpp"

namespace harness {

// Set (to anything) in the harness's own tests only: the files cannot be
// created, as where memfd_create() is missing or forbidden, to test the run
// that goes on without capturing.
inline constexpr const char* no_capture_files_variable = "HARNESS_TEST_CAPTURE_WITHOUT_FILES";

// Looks by system call at a file before it is mapped: mapping one, faulting
// in its first page and taking it down again cost some 35 us here, a look
// (lseek) half of one, so a short run does without.
inline constexpr unsigned looks_before_mapping = 64;

class StandardCapture {
 public:
  enum Stream : std::uint8_t { Out, Err };

  StandardCapture() noexcept = default;
  StandardCapture(const StandardCapture&) = delete;
  StandardCapture& operator=(const StandardCapture&) = delete;
  ~StandardCapture() { stop(); }

  // Flushes stdio's buffers and points 1 and 2 at the files. 0, or the
  // errno value of what failed, with the descriptors as they were.
  int start() noexcept;

  // Puts back what 1 and 2 were at start() and closes the files, unless
  // done already.
  void stop() noexcept;
  // Puts back what 1 and 2 were at start(), leaving the files to read.
  // Safe in a signal handler.
  void restore() noexcept;

  bool started() const noexcept { return static_cast<bool>(files_[Out].file); }

  // Reads into `buffer` what was written to `stream` since the last read,
  // up to `size` bytes; 0 when nothing was. What is read is freed. Unless
  // `surely`, new text that begins with a zero byte is taken for nothing
  // until a read that is sure. Safe in a signal handler.
  std::size_t read_new(Stream stream, char* buffer, std::size_t size, bool surely = false) noexcept;

  // Whether `stream` may hold something new, as read_new() would look
  // without `surely`; no system call. From any thread, while another reads.
  // Until its file is mapped (by read_new(), after its first looks), always.
  bool may_have_new(Stream stream) noexcept;

 private:
  // A test may close any descriptor and open a file of its own in its
  // number: each of these is known by its file, so that the run neither
  // reads from nor frees the test's file, nor points 1 or 2 at it. One that
  // is lost is left alone, and so is what it was for.
  struct File {
    UniqueFd file;  // the file in memory, high up, closed on exec
    PrivateDescriptor file_noted{-1, false};
    UniqueFd original;  // what the descriptor was, high up, closed on exec
    PrivateDescriptor original_noted{-1, false};
    const volatile char* view = nullptr;  // `file` mapped once worth it; stored atomically, as `consumed`
    off_t consumed = 0;                   // stored atomically: may_have_new() looks at it from other threads
    unsigned looks = 0;                   // by read_new() without `surely`, while not mapped
    bool sealed = false;                  // against shrinking, which a view needs
    bool lost = false;                    // `file` is another file now
  };
  static void map(File& file) noexcept;
  File files_[2];
};

}  // namespace harness

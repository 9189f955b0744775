// What the tests of a run in threads write to standard output and error,
// captured and told apart by test (StandardCapture), so that it is reported
// with the test that wrote it instead of mixed into the report.
//
// Descriptors 1 and 2 are read at each test's end, on its thread, and at
// each test's start with several slots, when they hold something new:
// bytes read while exactly one test ran since the last read are that
// test's, and the rest (none ran, or several) the run's own. With one slot,
// its test is taken to run throughout, which costs a test's start nothing:
// what comes between two tests is the next one's. With several tests at
// once, std::cout, std::cerr and std::clog are switched to buffers that
// keep each test's text apart on the thread that runs it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <streambuf>
#include <vector>

#include "os/standard_capture.hpp"
#include "run/capture_budget.hpp"

namespace harness {

class OutputCapture {
 public:
  // Captures for a run of up to `slots` tests at once. When it cannot, it
  // says so in a line on standard error and captures nothing.
  explicit OutputCapture(std::size_t slots);
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  ~OutputCapture();

  bool capturing() const noexcept { return files_.started(); }

  // On the thread of the test in `slot`, as it starts.
  void test_started(std::size_t slot);
  // On the same thread as it ends: what it wrote, or null when nothing.
  std::shared_ptr<const CapturedOutput> test_finished(std::size_t slot);

  // Reads what is new, so that a long test that writes much does not make
  // the files grow without bound; from any thread.
  void collect();

  // At the end of the run: reads the rest and puts 1 and 2 back. What no
  // one test could be told to have written, or null when nothing.
  std::shared_ptr<const CapturedOutput> finish();

  // For a process ending under the run (abnormal_end.hpp), once its report
  // is out: puts 1 and 2 back and writes to standard error what is not
  // reported, under a heading. After an exit() (not `crashed`) stdio's
  // buffers are written first, unless another thread holds them. Safe in a
  // signal handler.
  void write_unreported(bool crashed) noexcept;

 private:
  class TestStreamBuffer;
  struct Kept {
    KeptText streams[2];  // by StandardCapture::Stream

    bool empty() const noexcept { return streams[0].empty() && streams[1].empty(); }
  };

  // The tests running, in one word: their count (from bit 32) and their
  // slots, below 2^32 as --test-threads is, xor-ed together (the slot of
  // the one running alone); and whether a read is under way (bit 63), which
  // holds them as they are until it ends.
  static constexpr std::uint64_t reading = std::uint64_t{1} << 63;
  static constexpr std::uint64_t one_test = std::uint64_t{1} << 32;
  static constexpr std::uint64_t changed(std::uint64_t running, std::size_t slot, bool starting) noexcept {
    return (starting ? running + one_test : running - one_test) ^ slot;
  }

  static void flush_stdio() noexcept;

  // Adds the test in `slot` to those running, or takes it off, without the
  // lock: false, with nothing done, while a read is under way or the files
  // may hold something new.
  bool change_running_quietly(std::size_t slot, bool starting) noexcept;
  // The same with mutex_ held, whatever the files hold.
  void change_running(std::size_t slot, bool starting) noexcept;

  // With mutex_ held: what the files hold now, to the test running alone or
  // the run. Once a read has found something, or when `surely`, the reads
  // are sure (StandardCapture::read_new): at each test's end they are not,
  // to cost no system call, and the keeper's and the run's end's are.
  void read_new(bool surely = false);
  void keep(StandardCapture::Stream stream, Kept& to, std::string_view bytes);

  StandardCapture files_;
  const std::shared_ptr<CaptureBudget> budget_ = std::make_shared<CaptureBudget>(run_capture_limit);
  const bool one_slot_;  // its test is taken to run throughout
  // As above; on a cache line of its own, changed at every start and end
  // while the rest is only read then.
  alignas(64) std::atomic<std::uint64_t> running_;
  alignas(64) std::mutex mutex_;  // guards what follows
  std::vector<Kept> tests_;       // by slot
  Kept run_;
  std::vector<std::unique_ptr<TestStreamBuffer>> stream_buffers_;  // with several slots

  // What the test running on this thread wrote to the C++ streams goes here, with several slots.
  static constinit thread_local Kept* this_threads_test_;
};

}  // namespace harness

// Telling apart what each test of a run in threads writes.
#include "run/output_capture.hpp"

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>
#include <utility>

#include "os/output.hpp"

namespace harness {

constinit thread_local OutputCapture::Kept* OutputCapture::this_threads_test_ = nullptr;

// A C++ stream's buffer while several tests run at once: unbuffered, it
// keeps what a test writes on its own thread with that test, and passes
// what any other thread writes on to the stream's own buffer.
class OutputCapture::TestStreamBuffer final : public std::streambuf {
 public:
  TestStreamBuffer(OutputCapture& capture, std::ostream& stream, StandardCapture::Stream kind)
      : capture_(capture), stream_(stream), original_(stream.rdbuf()), kind_(kind) {
    stream_.rdbuf(this);
  }
  TestStreamBuffer(const TestStreamBuffer&) = delete;
  TestStreamBuffer& operator=(const TestStreamBuffer&) = delete;
  // A test that called std::ios::sync_with_stdio(false) gave the stream
  // buffers of its own, and destroyed the one this one passed on to.
  ~TestStreamBuffer() override {
    if (stream_.rdbuf() == this) stream_.rdbuf(original_);
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    Kept* const test = this_threads_test_;
    if (test == nullptr) return original_->sputn(text, size);
    const std::scoped_lock lock(capture_.mutex_);
    capture_.keep(kind_, *test, {text, static_cast<std::size_t>(size)});
    return size;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override { return this_threads_test_ == nullptr ? original_->pubsync() : 0; }

 private:
  OutputCapture& capture_;
  std::ostream& stream_;
  std::streambuf* original_;
  StandardCapture::Stream kind_;
};

OutputCapture::OutputCapture(std::size_t slots)
    : one_slot_(slots == 1), running_(one_slot_ ? one_test : 0), tests_(slots) {
  if (const int error = files_.start(); error != 0) {
    std::fprintf(stderr,
                 "warning: cannot capture the tests' output (%s): it goes to standard output and error as it is "
                 "written\n",
                 std::strerror(error));
    return;
  }
  // With one test at a time everything goes through the descriptors, in the order written.
  if (slots > 1) {
    stream_buffers_.push_back(std::make_unique<TestStreamBuffer>(*this, std::cout, StandardCapture::Out));
    stream_buffers_.push_back(std::make_unique<TestStreamBuffer>(*this, std::cerr, StandardCapture::Err));
    stream_buffers_.push_back(std::make_unique<TestStreamBuffer>(*this, std::clog, StandardCapture::Err));
  }
}

OutputCapture::~OutputCapture() { finish(); }

void OutputCapture::test_started(std::size_t slot) {
  if (!capturing() || one_slot_) return;
  if (!stream_buffers_.empty()) this_threads_test_ = &tests_[slot];
  // What the others have written so far, some of it perhaps held in stdio's buffers.
  flush_stdio();
  if (change_running_quietly(slot, true)) return;
  const std::scoped_lock lock(mutex_);
  read_new();
  change_running(slot, true);
}

std::shared_ptr<const CapturedOutput> OutputCapture::test_finished(std::size_t slot) {
  if (!capturing()) return nullptr;
  this_threads_test_ = nullptr;
  flush_stdio();
  std::unique_lock<std::mutex> lock;
  if (one_slot_ || !change_running_quietly(slot, false)) {
    lock = std::unique_lock(mutex_);
    read_new();
    if (!one_slot_) change_running(slot, false);
  }
  // With the lock held, or off the running (then no read gives this slot
  // anything, and the last that did ended before that change), this slot's
  // text is this thread's alone.
  if (tests_[slot].empty()) return nullptr;  // the usual test: nothing to move
  Kept kept = std::exchange(tests_[slot], {});
  if (lock) lock.unlock();
  return share_output(kept.streams[StandardCapture::Out], kept.streams[StandardCapture::Err], budget_);
}

// Without the lock, a start or end reads nothing, so reads no longer mark
// off spans in which the same tests ran; yet what a read gives a test alone
// is still that test's. A read holds the running still, and a test counts
// from before its body to after its end has looked, so a read that takes
// bytes U wrote counts U. Say a read gives test T bytes that U, not T,
// wrote: U does not count then, so its end came after the bytes and looked
// where the last read before it stopped (known through this word): it found
// them and read them itself, with the lock, still counting; or a read since
// took them, counting U. Neither gives them to T. (Text that begins with a
// zero byte is not seen there, as an end's read under the lock did not see
// it.) A start that saw nothing may count before bytes the others write
// meanwhile, which then go to the run. What a test's stray thread or child
// writes after its end is taken as written by whoever runs then.
bool OutputCapture::change_running_quietly(std::size_t slot, bool starting) noexcept {
  std::uint64_t running = running_.load(std::memory_order_acquire);
  while ((running & reading) == 0) {
    if (files_.may_have_new(StandardCapture::Out) || files_.may_have_new(StandardCapture::Err)) return false;
    if (running_.compare_exchange_weak(running, changed(running, slot, starting), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void OutputCapture::change_running(std::size_t slot, bool starting) noexcept {
  std::uint64_t running = running_.load(std::memory_order_relaxed);
  while (!running_.compare_exchange_weak(running, changed(running, slot, starting), std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
  }
}

void OutputCapture::collect() {
  if (!capturing()) return;
  const std::scoped_lock lock(mutex_);
  read_new(true);
}

std::shared_ptr<const CapturedOutput> OutputCapture::finish() {
  if (!capturing()) return nullptr;
  std::fflush(stdout);
  std::fflush(stderr);
  Kept kept;
  {
    const std::scoped_lock lock(mutex_);
    // No test runs now, whatever one slot's count says; and what was kept
    // for a test that was to start next, or came after its end, is the run's.
    running_.store(0, std::memory_order_relaxed);
    read_new(true);
    files_.stop();
    stream_buffers_.clear();
    for (Kept& test : tests_) {
      for (const StandardCapture::Stream stream : {StandardCapture::Out, StandardCapture::Err}) {
        KeptText& to = run_.streams[stream];
        KeptText& from = test.streams[stream];
        to.text += from.text;
        to.dropped += from.dropped;
        from = {};
      }
    }
    kept = std::exchange(run_, {});
  }
  if (kept.empty()) return nullptr;
  return share_output(kept.streams[StandardCapture::Out], kept.streams[StandardCapture::Err], budget_);
}

// What stdio holds back goes to the files. Whether it holds anything is
// read without its lock, which fflush() would take: a write that comes
// meanwhile is another test's, or is read at a later end.
void OutputCapture::flush_stdio() noexcept {
  for (FILE* stream : {stdout, stderr}) {
    if (::__fpending(stream) != 0) std::fflush(stream);
  }
}

void OutputCapture::read_new(bool surely) {
  char buffer[16 * 1024];
  const std::uint64_t running = running_.fetch_or(reading, std::memory_order_acq_rel);
  Kept& to = running / one_test == 1 ? tests_[running % one_test] : run_;
  for (const StandardCapture::Stream stream : {StandardCapture::Out, StandardCapture::Err}) {
    bool sure = surely;
    while (const std::size_t got = files_.read_new(stream, buffer, sizeof buffer, sure)) {
      keep(stream, to, {buffer, got});
      sure = true;
    }
  }
  running_.fetch_and(~reading, std::memory_order_release);
}

void OutputCapture::keep(StandardCapture::Stream stream, Kept& to, std::string_view bytes) {
  to.streams[stream].keep(bytes, budget_.get());
}

void OutputCapture::write_unreported(bool crashed) noexcept {
  if (!capturing()) return;
  if (!crashed) {
    for (FILE* stream : {stdout, stderr}) {
      if (::ftrylockfile(stream) == 0) {
        ::fflush_unlocked(stream);
        ::funlockfile(stream);
      }
    }
  }
  files_.restore();
  // What was kept for the running tests (their C++ streams, reads of the
  // files so far) and for the run, then what the files still hold. The
  // tests' threads may be writing yet: a text moved meanwhile makes write()
  // fail, not the handler.
  constexpr std::string_view names[] = {"---- output not reported before the process ended: stdout ----\n",
                                        "---- output not reported before the process ended: stderr ----\n"};
  char buffer[4096];
  for (const StandardCapture::Stream stream : {StandardCapture::Out, StandardCapture::Err}) {
    bool headed = false;
    const auto put = [&](std::string_view text) noexcept {
      if (text.empty()) return;
      if (!headed) write_all(STDERR_FILENO, names[stream]);
      headed = true;
      write_all(STDERR_FILENO, text);
    };
    for (const Kept& test : tests_) put(test.streams[stream].text);
    put(run_.streams[stream].text);
    while (const std::size_t got = files_.read_new(stream, buffer, sizeof buffer, true)) put({buffer, got});
  }
}

}  // namespace harness

// The base of the reporters that write as the run goes, an event at a time:
// the console reports, ours and GoogleTest's, the JSON lines and TAP. Each
// event's text goes to the Output's pending text, let out as
// Output::end_event says, and flush() writes out what is held back.
#pragma once

#include <variant>

#include "os/output.hpp"
#include "run/events.hpp"

namespace harness {

// Derived has an on() for each event it writes something for, and may keep
// them private with `friend StreamingReporter;`. It gets TestStarted only
// when it has an on() for it and, if it has wants_started(), that says so.
// Its before_flush(), if it has one, may add text before each flush().
template <class Derived>
class StreamingReporter : public Reporter {
 public:
  void on_event(const Event& event) final {
    std::visit(
        [this]<class E>(const E& e) {
          if constexpr (requires(Derived & reporter) { reporter.on(e); }) static_cast<Derived&>(*this).on(e);
        },
        event);
    out_.end_event();
  }

  bool wants_test_started() const noexcept final {
    if constexpr (requires(const Derived& reporter) { reporter.wants_started(); }) {
      return static_cast<const Derived&>(*this).wants_started();
    } else {
      return requires(Derived & reporter, const TestStarted& e) { reporter.on(e); };
    }
  }

  void flush() final {
    if constexpr (requires(Derived & reporter) { reporter.before_flush(); })
      static_cast<Derived&>(*this).before_flush();
    out_.flush();
  }

 protected:
  Output& out_;

 private:
  // Only Derived is made on this base.
  friend Derived;
  explicit StreamingReporter(Output& out) : out_(out) {}
};

}  // namespace harness

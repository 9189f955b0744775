// The report formats. This is the one place that knows how each looks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "os/output.hpp"
#include "report/report_format.hpp"
#include "run/events.hpp"

namespace harness {

struct ReportStyle {
  bool color = false;              // ANSI colours, where the format has any
  bool show_output = false;        // captured output of passed tests too
  bool report_time = false;        // each test's duration in the pretty report
  std::uint32_t tap_version = 14;  // the latest TAP version the reader knows
};

// A reporter writing `format` to `out`.
std::unique_ptr<Reporter> make_reporter(Format format, Output& out, const ReportStyle& style);

// Hands each event to every one of `reporters`, in order.
class ReporterList final : public Reporter {
 public:
  void add(std::unique_ptr<Reporter> reporter) { reporters_.push_back(std::move(reporter)); }
  void report(const Event& event) override {
    for (const auto& reporter : reporters_) reporter->report(event);
  }
  bool wants_test_started() const noexcept override {
    return std::ranges::any_of(reporters_, [](const auto& reporter) { return reporter->wants_test_started(); });
  }
  void run_aborted(std::string_view reason) override {
    for (const auto& reporter : reporters_) reporter->run_aborted(reason);
  }
  void flush() override {
    for (const auto& reporter : reporters_) reporter->flush();
  }
  void report_cut_short(const RunCutShort& cut) noexcept override {
    for (const auto& reporter : reporters_) reporter->report_cut_short(cut);
  }

 private:
  std::vector<std::unique_ptr<Reporter>> reporters_;
};

}  // namespace harness

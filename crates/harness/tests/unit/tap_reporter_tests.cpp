// The TAP 14 stream: plan first, test points numbered by their place in the
// plan (in finish order when the run gives no plan), YAML
// diagnostics for failures, SKIP directives, TAP's escapes for '#' and '\',
// and a bail-out. The whole streams are in golden/reporters/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/format_reporters.hpp"
#include "report_capture.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

std::unique_ptr<harness::Reporter> tap(harness::Output& out) { return harness::make_tap_reporter(out); }

TEST(TapReporter, PlanThenTestPointsInFinishOrder) {
  const harness::Failure failure{"left != right: \"a\"\n\tat é", std::string(sample_file), 42};
  const harness::CapturedOutput output{"child says hi\n", ""};
  const harness::RunInfo info = sample_info();
  const std::string text = report_text(tap, sample_events(info, failure, &output));
  EXPECT_EQ(text, golden_report("reporters/tap.tap", text)) << regenerate_golden;
}

// A point's number is its test's place in the plan, and the points come in
// that order whatever order the tests finish in: a point waits for those
// above it. Each case is the order the plan's four tests finish in.
TEST(TapReporter, TestPointsAreNumberedByPlaceInThePlan) {
  const harness::Failure failure{"left != right", std::string(sample_file), 42};
  const harness::PlannedTest plan[] = {{&a_passes, true}, {&b_fails, true}, {&c_ignored, false}, {&d_not_run, true}};
  const harness::RunInfo info = sample_info();
  const auto finished = [&failure](const harness::TestEntry* test) -> harness::Event {
    if (test == &b_fails) return harness::TestFinished{test, harness::Outcome::Failed, &failure, {}};
    if (test == &c_ignored) return harness::TestFinished{test, harness::Outcome::Ignored, nullptr, {}};
    if (test == &d_not_run) return harness::TestFinished{test, harness::Outcome::NotRun, nullptr, {}};
    return harness::TestFinished{test, harness::Outcome::Passed, nullptr, {}};
  };
  const std::string expected =
      "TAP version 14\n1..4\nok 1 - a_passes\nnot ok 2 - b_fails\n  ---\n  message: "
      "\"left != right\"\n  severity: fail\n  at:\n    file: \"crates/x/tests/sample.cpp\"\n"
      "    line: 42\n  ...\nok 3 - c_ignored # SKIP needs a network\n"
      "ok 4 - d_not_run # SKIP not run\n";
  using Order = std::vector<const harness::TestEntry*>;
  for (const Order& order :
       {Order{&a_passes, &b_fails, &c_ignored, &d_not_run}, Order{&d_not_run, &c_ignored, &b_fails, &a_passes},
        Order{&b_fails, &d_not_run, &a_passes, &c_ignored}, Order{&c_ignored, &a_passes, &d_not_run, &b_fails}}) {
    std::vector<harness::Event> events{harness::RunStarted{4, std::nullopt, &info, plan}};
    for (const harness::TestEntry* test : order) events.push_back(finished(test));
    events.emplace_back(harness::RunFinished{{.passed = 1, .failed = 1, .ignored = 1, .not_run = 1}, {}});
    EXPECT_EQ(report_text(tap, events), expected) << order.front()->name << " first";
  }
}

// Cut short, the points that wait come out in plan order among the failed
// points of the tests still running, each numbered by its place.
TEST(TapReporter, CutShortKeepsThePlanOrder) {
  const harness::PlannedTest plan[] = {{&a_passes, true}, {&b_fails, true}, {&c_ignored, false}, {&d_not_run, true}};
  const harness::RunInfo info = sample_info();
  const harness::UnfinishedTest running[] = {{&b_fails, milliseconds{5}}};
  const harness::TestEntry* const not_run[] = {&d_not_run};
  const harness::RunCutShort cut{.crashed = true,
                                 .cause = "SIGSEGV",
                                 .headline = "test process crashed: SIGSEGV",
                                 .message = "test process crashed: SIGSEGV while the test was running",
                                 .running = running,
                                 .not_run = not_run,
                                 .counts = {.passed = 1, .failed = 1, .ignored = 1, .not_run = 1},
                                 .duration = milliseconds{7}};
  const std::string text = written_text([&](harness::Output& out) {
    const std::unique_ptr<harness::Reporter> reporter = tap(out);
    reporter->on_event(harness::RunStarted{4, std::nullopt, &info, plan});
    reporter->on_event(harness::TestFinished{&c_ignored, harness::Outcome::Ignored, nullptr, {}});
    reporter->on_event(harness::TestFinished{&a_passes, harness::Outcome::Passed, nullptr, {}});
    reporter->report_cut_short(cut);
  });
  EXPECT_EQ(text,
            "TAP version 14\n1..4\nok 1 - a_passes\nnot ok 2 - b_fails\nok 3 - c_ignored # SKIP needs a network\n"
            "Bail out! test process crashed: SIGSEGV\n");
}

// A '#' in a name or reason would start a directive, and a line break would
// end the test point: both are escaped, and so is '\', which escapes them.
TEST(TapReporter, EscapesNamesAndReasons) {
  static constexpr harness::TestEntry hashed =
      harness::make_entry("odd # name \\# here\nnext\r\x1b\x7f\xc2\x9b\xff\tend", sample_file, 1, nullptr);
  static constexpr harness::TestEntry ignored_with_hash = harness::make_entry(
      "tracked_bug", sample_file, 2, nullptr, {.ignored = true, .ignore_message = "fails #12 \\o/"});
  static constexpr harness::TestEntry ignored_without_reason = harness::make_entry("plain", sample_file, 3, nullptr,
                                                                                   {.ignored = true});
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{
      harness::RunStarted{3, std::nullopt, &info},
      harness::TestSlow{&hashed, 60},
      harness::TestFinished{&hashed, harness::Outcome::Passed, nullptr, {}},
      harness::TestFinished{&ignored_with_hash, harness::Outcome::Ignored, nullptr, {}},
      harness::TestFinished{&ignored_without_reason, harness::Outcome::Ignored, nullptr, {}},
      harness::RunFinished{{.passed = 1, .ignored = 2}, {}}};
  const std::string text = report_text(tap, events);
  EXPECT_EQ(text, golden_report("reporters/tap_escapes.tap", text)) << regenerate_golden;
}

// The YAML values are JSON strings, which YAML 1.2 reads the same; the
// characters YAML does not allow as they are (C1 controls, U+FFFE, U+FFFF)
// are escaped as well, and so are line separators, which YAML 1.1 breaks lines at.
TEST(TapReporter, DiagnosticsAreQuotedOnOneLine) {
  const std::string message = "a\x01\xc2\x85\xc2\x9f\xef\xbf\xbe\xef\xbf\xbf\xe2\x80\xa8\xff\xc2\xa0z";
  const harness::Failure failure{message, "dir/\"odd\" file.cpp", 7};
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{1, std::nullopt, &info},
                                           harness::TestFinished{&b_fails, harness::Outcome::Failed, &failure, {}},
                                           harness::RunFinished{{.failed = 1}, {}}};
  const std::string text = report_text(tap, events);
  const std::string quoted = R"("a\u0001\u0085\u009f\ufffe\uffff\u2028)"
                             "\uFFFD\xc2\xa0z\"";
  EXPECT_EQ(text, golden_report("reporters/tap_diagnostics.tap", text)) << regenerate_golden;
  EXPECT_TRUE(text.contains("\n  message: " + quoted + "\n")) << text;
  EXPECT_EQ(nlohmann::json::parse(quoted), "a\x01\xc2\x85\xc2\x9f\xef\xbf\xbe\xef\xbf\xbf\xe2\x80\xa8\uFFFD\xc2\xa0z");
}

TEST(TapReporter, EmptyRunPlansNoTests) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  const std::string text = report_text(tap, events);
  EXPECT_EQ(text, golden_report("reporters/tap_empty.tap", text)) << regenerate_golden;
}

// The version line follows what the harness reads; the stream after it does not change.
TEST(TapReporter, VersionLineIsTheLatestTheHarnessReads) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  const std::pair<std::uint32_t, std::string_view> cases[] = {{15, "TAP version 14\n1..0\n"},
                                                              {14, "TAP version 14\n1..0\n"},
                                                              {13, "TAP version 13\n1..0\n"},
                                                              {12, "1..0\n"},
                                                              {0, "1..0\n"}};
  for (const auto& [version, text] : cases) {
    const auto reporter = [version](harness::Output& out) { return harness::make_tap_reporter(out, version); };
    EXPECT_EQ(report_text(reporter, events), text) << version;
  }
}

// A run that cannot go on, as when it cannot start.
TEST(TapReporter, BailsOutWithAnEscapedReason) {
  const auto bail_out = [](std::string_view reason) {
    return written_text([reason](harness::Output& out) { harness::make_tap_reporter(out)->run_aborted(reason); });
  };
  EXPECT_EQ(bail_out("cannot start test #3 in C:\\tmp\nretry"),
            "Bail out! cannot start test \\#3 in C:\\\\tmp\\nretry\n");
  EXPECT_EQ(bail_out(""), "Bail out!\n");
}

}  // namespace
}  // namespace harness_tests

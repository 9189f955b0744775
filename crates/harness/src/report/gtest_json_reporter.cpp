// GoogleTest's JSON file (--gtest_output=json:PATH), which LLVM's lit reads
// for each test's "result" and "failures". Keys, their order and the two-space
// indentation are GoogleTest's; the one test suite is the executable. Written
// whole when the run finishes.
#include <charconv>

#include "report/format_reporters.hpp"
#include "report/gtest_report.hpp"
#include "report/timestamps.hpp"
#include "select/gtest_filter.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// Seconds in C's "%g" form with an "s", as GoogleTest writes a duration: "0s", "0.012s", "1234.57s".
void append_json_duration(std::string& out, std::int64_t milliseconds) {
  char digits[32];
  const double seconds = static_cast<double>(milliseconds) / 1000;
  out.append(digits, std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::general, 6).ptr);
  out += 's';
}

// Writes the file to `out`, each member at its indentation.
struct JsonWriter {
  std::string& out;

  void write(const CollectedRun& run) {
    out += "{\n";
    counts(2, run);
    if (run.shuffle_seed()) number(2, "random_seed", *run.shuffle_seed());
    times(2, run.info().started, run.duration());
    out += ",\n";
    text(2, "name", "AllTests");
    out += ",\n  \"testsuites\": [\n";
    if (!run.tests().empty()) {
      out += "    {\n";
      text(6, "name", run.info().suite);
      out += ",\n";
      counts(6, run);
      times(6, run.info().started, run.duration());
      out += ",\n      \"testsuite\": [\n";
      const std::span<const CollectedTest> tests = run.tests();
      for (std::size_t i = 0; i < tests.size(); ++i) {
        if (i > 0) out += ",\n";
        test_case(run, tests[i]);
      }
      out += "\n      ]\n    }";
    }
    out += "\n  ]\n}\n";
  }

  void test_case(const CollectedRun& run, const CollectedTest& c) {
    out += "        {\n";
    text(10, "name", gtest_test_name(*c.test));
    out += ",\n";
    text(10, "file", c.test->source.file);
    out += ",\n";
    number(10, "line", c.test->source.start_line);
    text(10, "status", gtest_json_statuses[c.outcome]);
    out += ",\n";
    text(10, "result", gtest_json_results[c.outcome]);
    out += ",\n";
    times(10, c.started, c.duration);
    out += ",\n";
    text(10, "classname", run.info().suite);
    if (c.outcome == Outcome::Failed) {
      out += ",\n          \"failures\": [\n            {\n";
      text(14, "failure", gtest_case_text(c));
      out += ",\n";
      text(14, "type", "");
      out += "\n            }\n          ]";
    } else if (c.outcome == Outcome::NotRun) {
      out += ",\n          \"skipped\": [\n            {\n";
      text(14, "message", gtest_case_text(c));
      out += "\n            }\n          ]";
    }
    out += "\n        }";
  }

  // The counts that open the file and its one test suite alike.
  void counts(int indent, const CollectedRun& run) {
    number(indent, "tests", run.tests().size());
    number(indent, "failures", run.counts().failed);
    number(indent, "disabled", run.disabled());
    number(indent, "errors", 0);
  }

  // "timestamp" and "time", the last keys before a list; no comma follows.
  void times(int indent, std::chrono::system_clock::time_point started, Duration duration) {
    key(indent, "timestamp");
    out += '"';
    append_timestamp(out, started, gtest_json_timestamp);
    out += "\",\n";
    key(indent, "time");
    out += '"';
    append_json_duration(out, whole_milliseconds(duration));
    out += '"';
  }

  // A string member, without the comma that follows it.
  void text(int indent, std::string_view name, std::string_view value) {
    key(indent, name);
    append_json_string(out, value);
  }

  // A number member and the comma after it: numbers never come last.
  void number(int indent, std::string_view name, std::uint64_t value) {
    key(indent, name);
    append_number(out, value);
    out += ",\n";
  }

  void key(int indent, std::string_view name) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += '"';
    out += name;
    out += "\": ";
  }
};

void write_json(std::string& out, const CollectedRun& run) { JsonWriter{out}.write(run); }

}  // namespace

std::unique_ptr<Reporter> make_gtest_json_reporter(Output& out, WallClock clock) {
  return make_gtest_file_reporter(out, clock, write_json);
}

}  // namespace harness

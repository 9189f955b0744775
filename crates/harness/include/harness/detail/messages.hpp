// How the library builds a failure's report, which a test file never needs:
// the string a debug form is written to, and the messages of failed checks.
// harness/debug_format.hpp includes it for debug_string.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "harness/detail/check.hpp"

namespace harness {

// `text` between double quotation marks, with quotation marks, backslashes and
// control characters escaped and each ill-formed UTF-8 byte written as \xNN.
//   quote("a\"b\n") == R"("a\"b\n")"
std::string quote(std::string_view text);

namespace detail {

struct Out {
  std::string text;
};

// The debug form of `value`, from its printer.
inline std::string printed(const void* value, Printer print) {
  Out out;
  print(out, value);
  return std::move(out.text);
}

// Numbers as written in source, shortest form that reads back the same.
std::string number_text(long long value);
std::string number_text(unsigned long long value);
std::string number_text(double value);

// The failure of a check, with `message` its report (without notes).
[[gnu::cold]] CheckResult failure(std::string message);

// One line of a failure report: `label` right-aligned in six columns, ": ", `value`.
struct Detail {
  std::string_view label;
  std::string value;
};

// "assertion `<check>` failed: <expression>", then one line per detail:
//   check_message("left == right", "a == b", {{"left", "1"}, {"right", "2"}})
//     == "assertion `left == right` failed: a == b\n  left: 1\n right: 2"
[[nodiscard]] std::string check_message(std::string_view check, std::string_view expression,
                                        std::initializer_list<Detail> details);

// Two compared values as a failure shows them: each one's debug form, and the
// lines that say where they differ (each "\n<label>: <text>"), empty when
// nothing more is known.
struct Compared {
  std::string left;
  std::string right;
  std::string differences;
};

// The report of a failed comparison of `expression`. With a `check`, that of
// a comparing assertion:
//   assertion `left == right` failed: a == b\n  left: 1\n right: 2
// without, that of a condition that compares, `symbol` its operator:
//   assertion failed: a == b\n  with: 1 == 2
// (the values on lines of their own, "left:" and "right:", when either is long
// or holds a line break), then the differences.
[[nodiscard]] std::string comparison_message(std::string_view check, std::string_view expression,
                                             std::string_view symbol, const Compared& compared);

// Two texts as a failure shows them (a long one around its first difference)
// and where they first differ: the byte's line and column, and for texts of
// more than one line a diff of their lines, as `diff -u` writes it.
Compared compared_texts(std::optional<std::string_view> left, std::optional<std::string_view> right);

// The exception being handled, as the runner reports one: its type, demangled,
// then ": " and what() for a std::exception ("std::runtime_error: boom", "int").
std::string describe_current_exception();

// "\n<label>: <value>", the label right-aligned in six columns.
std::string difference_line(std::string_view label, std::string_view value);

}  // namespace detail
}  // namespace harness

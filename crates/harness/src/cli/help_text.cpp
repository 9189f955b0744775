// --help, made from the option table: each option's synopsis and its help
// wrapped beside or below it, then how options, filters, the GoogleTest flags,
// the exit status and the environment work.
#include "cli/command_line.hpp"

#include <algorithm>

#include "cli/option_table.hpp"
#include "protocol/runner_protocol.hpp"

namespace harness {
namespace {

// "      --timeout SECONDS", "  -q, --quiet", "      --gtest_filter=FILTER"
// or "      --gtest_brief[=0|1]": the option column of --help.
std::string synopsis(const OptionRow& row) {
  std::string text = row.short_name.empty() ? "      " : "  " + std::string(row.short_name) + ", ";
  text += row.name;
  if (row.set_bool != nullptr) text += "[=0|1]";
  if (!row.value.empty()) {
    text += row.group == OptionGroup::Gtest ? '=' : ' ';
    text += row.value;
  }
  return text;
}

// Appends `words` wrapped to lines of at most `width` columns, each but the
// first indented to `indent`; a word longer than a line stands alone.
void append_wrapped(std::string& out, std::string_view words, std::size_t indent, std::size_t width) {
  std::size_t column = indent;
  bool line_empty = true;
  while (!words.empty()) {
    const std::size_t end = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(std::min(end + 1, words.size()));
    if (word.empty()) continue;
    if (!line_empty && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  out += '\n';
}

}  // namespace

std::vector<std::string_view> documented_option_names() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : option_table()) {
    if (row.group == OptionGroup::Internal) continue;
    names.push_back(row.name);
    if (!row.short_name.empty()) names.push_back(row.short_name);
  }
  return names;
}

std::string help_text(std::string_view program) {
  constexpr std::size_t width = 80;  // columns of the options' lines
  // Our options' help starts in one column, past the longest synopsis;
  // GoogleTest's long flag names have theirs on the lines below, as in
  // GoogleTest's own help.
  std::size_t indent = 0;
  for (const OptionRow& row : option_table()) {
    if (row.group == OptionGroup::Harness) indent = std::max(indent, synopsis(row).size() + 3);
  }
  constexpr std::size_t gtest_indent = 10;
  const auto append_group = [&](std::string& text, OptionGroup group) {
    for (const OptionRow& row : option_table()) {
      if (row.group != group) continue;
      const std::string left = synopsis(row);
      text += left;
      if (group == OptionGroup::Gtest) {
        text += '\n';
        text.append(gtest_indent, ' ');
        append_wrapped(text, row.help, gtest_indent, width);
      } else {
        text.append(indent - left.size(), ' ');
        append_wrapped(text, row.help, indent, width);
      }
    }
  };

  std::string text = "Usage: ";
  text += program;
  text +=
      " [OPTIONS] [FILTER...]\n\n"
      "Runs the tests whose name contains any FILTER (all tests when none is given).\n\n"
      "Options:\n";
  append_group(text, OptionGroup::Harness);
  text += R"(
Options take their value as '--name value' or '--name=value'. Given more than
once, FILTER and --skip add up; any other option's last value counts, and a flag
given twice is the same as given once. After '--' every argument is a FILTER.
JUnit timestamps are UTC.

Without --isolate, a test that calls exit() or quick_exit() or crashes ends
the run: the tests running then fail, the rest are not run, and the report is
completed before the process ends (status 1, or the signal). _exit() and
SIGKILL cannot be seen from inside the process: their report lacks its end
(no summary line, no closing JSON event or JUnit element). --isolate reports
those too.

A FILTER tag:NAME selects the tests tagged NAME besides those the other filters
select; --tag NAME, which adds up as well, keeps only the tests tagged NAME of
those selected. After '--', an argument tag:NAME is part of a name.

GoogleTest compatibility:
)";
  append_group(text, OptionGroup::Gtest);
  text += R"(
Any of these flags switches the console report to GoogleTest's, whose one test
suite is this executable. They take a value only after '='; those marked [=0|1]
are on alone or with =1, off with =0. GTEST_FILTER, GTEST_COLOR and
GTEST_BRIEF give the default of the flag of that name, without switching the
report; GTEST_OUTPUT does and switches it too, as a tool that asks for
GoogleTest's report file reads its console as well (lit does).
GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX (from 0) run one shard, as
--partition INDEX+1/TOTAL; GTEST_SHARD_STATUS_FILE is created to tell that
sharding is supported. Options win over variables.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line, or the environment's shard, was not understood
  3  the report could not be written in full (standard error says why)
  4  no test was selected, with --no-tests fail
)";
  text += environment_help();
  return text;
}

}  // namespace harness

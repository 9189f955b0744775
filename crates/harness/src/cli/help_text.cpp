// --help, made from the option and variable tables: each option's synopsis
// and its help wrapped beside or below it, then how options, filters, the
// GoogleTest flags and the exit status work, and each variable with its help.
#include "cli/command_line.hpp"

#include <algorithm>

#include "cli/option_table.hpp"
#include "cli/variable_table.hpp"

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

// Appends the entry's `left` column and its `help` wrapped in column
// `indent`: beside `left` when two columns at least stay between them, else
// on the lines below.
void append_entry(std::string& out, std::string_view left, std::string_view help, std::size_t indent,
                  std::size_t width) {
  out += left;
  if (left.size() + 2 > indent) {
    out += '\n';
    out.append(indent, ' ');
  } else {
    out.append(indent - left.size(), ' ');
  }
  append_wrapped(out, help, indent, width);
}

// "  GTEST_FILTER" or "  GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX": the name
// column of --help's variables.
std::string variable_names(const VariableRow& row) {
  std::string text = "  " + std::string(row.name);
  if (!row.partner.empty()) text += ", " + std::string(row.partner);
  return text;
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

std::vector<std::string_view> documented_variable_names() {
  std::vector<std::string_view> names;
  for (const VariableRow& row : variable_table()) {
    names.push_back(row.name);
    if (!row.partner.empty()) names.push_back(row.partner);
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
      append_entry(text, synopsis(row), row.help, group == OptionGroup::Gtest ? gtest_indent : indent, width);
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
are on alone or with =1, off with =0. Their variables (Environment, below) do
not switch it, but for GTEST_OUTPUT.

Exit status:
  0  no selected test failed (also when no test was selected)
  1  a selected test failed
  2  the command line, or a variable of the environment, was not understood
  3  the report could not be written in full (standard error says why)
  4  no test was selected, with --no-tests fail

Environment (as test runners set it; an empty value is unset):
)";
  // A variable's help starts past the longest name; a pair's names stand on
  // a line of their own, their help below.
  std::size_t variable_indent = 0;
  for (const VariableRow& row : variable_table()) {
    if (row.partner.empty()) variable_indent = std::max(variable_indent, variable_names(row).size() + 2);
  }
  for (const VariableRow& row : variable_table()) {
    append_entry(text, variable_names(row), row.help, variable_indent, width);
  }
  text += R"(
The command line wins over the environment: a variable that acts as an option
is ignored, with a warning, when that option is given. Shard variables that
name no shard give exit status 2. The JUnit suite of a run with --partition
K/N or the shard K-1 of N is named 'NAME_shard_K/N', NAME being the
executable's name.
)";
  return text;
}

}  // namespace harness

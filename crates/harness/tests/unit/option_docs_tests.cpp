// The options and variables as documented: --help and the tables of
// docs/harness/command-line.md list exactly the options the parser takes, less
// the internal ones, and every variable the variable table reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/option_table.hpp"
#include "cli/variable_table.hpp"
#include "fixture_run.hpp"

namespace harness_tests {
namespace {

// What a child process of --isolate is started with; never documented.
constexpr std::string_view internal_options[] = {"--run-one", "--result-fd", "--parent-pid"};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> documented() {
  const std::vector<std::string_view> names = harness::documented_option_names();
  return sorted({names.begin(), names.end()});
}

std::vector<std::string> documented_variables() {
  const std::vector<std::string_view> names = harness::documented_variable_names();
  return sorted({names.begin(), names.end()});
}

// The `code spans` in the first column of the tables of the command-line
// page's section `heading`, such as "--skip PATTERN" and "GTEST_FILTER".
std::vector<std::string> page_first_column(std::string_view heading) {
  std::ifstream file(HARNESS_COMMAND_LINE_DOC);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<std::string> spans;
  bool in_section = false;
  for (const std::string& line : lines_of(text.str())) {
    if (line.starts_with("## ")) in_section = line.substr(3) == heading;
    if (!in_section || !line.starts_with("| ")) continue;
    const std::string_view first_column = std::string_view(line).substr(2, line.find(" | ") - 2);
    for (std::size_t open = first_column.find('`'); open != std::string_view::npos;) {
      const std::size_t close = first_column.find('`', open + 1);
      spans.emplace_back(first_column.substr(open + 1, close - open - 1));
      open = close == std::string_view::npos ? close : first_column.find('`', close + 1);
    }
  }
  return spans;
}

// The option names of the "## Options" section (its GoogleTest flags too):
// the start of each span that begins with '-', such as "--skip" from `--skip PATTERN`.
std::vector<std::string> page_option_names() {
  std::vector<std::string> names;
  for (const std::string& span : page_first_column("Options")) {
    if (span.starts_with('-')) names.push_back(span.substr(0, span.find_first_of(" =[")));
  }
  return names;
}

TEST(OptionDocs, CommandLinePageListsEachDocumentedOptionOnce) {
  const std::vector<std::string> page = sorted(page_option_names());
  ASSERT_FALSE(page.empty()) << "no options table in " << HARNESS_COMMAND_LINE_DOC;
  EXPECT_EQ(page, documented()) << "the options table of " << HARNESS_COMMAND_LINE_DOC
                                << " and the option table differ";
}

TEST(OptionDocs, CommandLinePageListsEachVariableOnce) {
  EXPECT_EQ(sorted(page_first_column("Environment")), documented_variables())
      << "the environment table of " << HARNESS_COMMAND_LINE_DOC << " and the variable table differ";
}

// A variable that acts as an option names in its help each option that wins
// over it, as --help's rule says.
TEST(OptionDocs, VariablesNameTheOptionsThatWinOverThem) {
  for (const harness::VariableRow& row : harness::variable_table()) {
    for (std::string_view options : {row.option, row.overridden_by}) {
      while (!options.empty()) {
        const std::string_view option = options.substr(0, options.find(' '));
        options.remove_prefix(std::min(option.size() + 1, options.size()));
        EXPECT_TRUE(option == "FILTER" || harness::find_option(option) != nullptr) << row.name << ": " << option;
        EXPECT_TRUE(row.help.contains(option)) << row.name << "'s help does not name " << option;
      }
    }
  }
}

TEST(OptionDocs, InternalOptionsAreTakenButNotDocumented) {
  const std::string help = harness::help_text("t");
  const std::vector<std::string> names = documented();
  for (const std::string_view option : internal_options) {
    EXPECT_EQ(std::ranges::find(names, option), names.end()) << option;
    EXPECT_FALSE(help.contains(option)) << option;
  }
  const std::vector<std::string_view> args{"--run-one", "x", "--result-fd", "3"};
  const auto command_line = harness::parse_command_line(args);
  ASSERT_TRUE(command_line.has_value()) << command_line.error();
  EXPECT_TRUE(command_line->child);
}

// Each documented option starts one line of the help's option lists. Our
// options' text starts in the same column, which no line runs past 80; each
// GoogleTest flag stands on a line of its own, its text indented below it.
TEST(OptionDocs, HelpListsEachDocumentedOptionInAlignedColumns) {
  const std::string help = harness::help_text("t");
  std::vector<std::string> listed;
  std::vector<std::size_t> text_columns;
  enum class Section { None, Options, Gtest } section = Section::None;
  std::size_t gtest_lines = 0;
  for (const std::string& line : lines_of(help)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line == "Options:" || line == "GoogleTest compatibility:") {
      section = line == "Options:" ? Section::Options : Section::Gtest;
      continue;
    }
    if (line.empty()) section = Section::None;
    if (section == Section::None) continue;
    if (section == Section::Gtest) {
      ++gtest_lines;
      if (line.starts_with("      --gtest_")) {
        EXPECT_EQ(line.find(' ', 6), std::string::npos) << line;
        listed.emplace_back(line.substr(6, line.find_first_of("=[", 6) - 6));
      } else {
        EXPECT_TRUE(line.starts_with("          ") && line[10] != ' ') << line;
      }
      continue;
    }
    // An option's first line: its synopsis, a gap, its text; else a wrapped line of text.
    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t gap = line.find("  ", start);
    const std::size_t text = gap == std::string::npos ? start : line.find_first_not_of(' ', gap);
    ASSERT_NE(text, std::string::npos) << line;
    text_columns.push_back(text);
    if (gap == std::string::npos) continue;
    std::string_view synopsis = std::string_view(line).substr(0, text);
    while (!synopsis.empty()) {
      synopsis.remove_prefix(std::min(synopsis.find_first_not_of(" ,"), synopsis.size()));
      const std::string_view word = synopsis.substr(0, synopsis.find_first_of(" ,"));
      if (word.starts_with('-')) listed.emplace_back(word);
      synopsis.remove_prefix(word.size());
    }
  }
  EXPECT_EQ(sorted(listed), documented());
  EXPECT_GT(gtest_lines, 0u);
  ASSERT_FALSE(text_columns.empty());
  EXPECT_EQ(std::ranges::count(text_columns, text_columns.front()), std::ssize(text_columns));
}

// Each variable starts one line of the help's environment list, a pair's two
// on one line; their text starts in one column, beside a name or below a pair.
TEST(OptionDocs, HelpListsEachVariableInAlignedColumns) {
  const std::vector<std::string> lines = lines_of(harness::help_text("t"));
  const auto start = std::ranges::find_if(lines,
                                          [](const std::string& line) { return line.starts_with("Environment"); });
  ASSERT_NE(start, lines.end());
  std::vector<std::string> listed;
  std::vector<std::size_t> text_columns;
  for (auto line = start + 1; line != lines.end() && !line->empty(); ++line) {
    ASSERT_TRUE(line->starts_with("  ")) << *line;
    EXPECT_LE(line->size(), 80u) << *line;
    const std::size_t text = line->find_first_not_of(' ');
    if (text > 2) {
      text_columns.push_back(text);
      continue;
    }
    const std::size_t gap = line->find("  ", text);
    std::string_view names = std::string_view(*line).substr(text, gap - text);
    while (!names.empty()) {
      const std::string_view name = names.substr(0, names.find(", "));
      listed.emplace_back(name);
      names.remove_prefix(std::min(name.size() + 2, names.size()));
    }
    if (gap != std::string::npos) text_columns.push_back(line->find_first_not_of(' ', gap));
  }
  EXPECT_EQ(sorted(listed), documented_variables());
  ASSERT_FALSE(text_columns.empty());
  EXPECT_EQ(std::ranges::count(text_columns, text_columns.front()), std::ssize(text_columns));
}

}  // namespace
}  // namespace harness_tests

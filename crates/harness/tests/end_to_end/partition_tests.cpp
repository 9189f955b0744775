// --partition K/N: the N partitions of a selection run each of its tests once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

// Runs the golden fixture whole and in partitions, and compares which tests were reported. One
// helper reads names and the filtered-out count from a JSON run, the other reads names from
// --list. The runs use several threads, so their names are sorted before comparison, while the
// listing is compared in the order printed.
struct Reported {
  std::vector<std::string> names;  // the tests reported, ignored ones included
  std::size_t filtered_out = 0;
};

Reported run_json(std::vector<std::string> args) {
  args.insert(args.end(), {"--format", "json", "--test-threads", "3"});
  const JsonReport report = read_json_report(run_process(GOLDEN_FIXTURE, args).out);
  Reported result;
  for (const nlohmann::json& test : report.results) result.names.push_back(test["name"]);
  // With no summary in the report the count stays 0.
  if (!report.summary.is_null()) result.filtered_out = report.summary["filtered_out"];
  return result;
}

std::vector<std::string> listed(std::vector<std::string> args) {
  args.push_back("--list");
  std::vector<std::string> names;
  std::istringstream lines(run_process(GOLDEN_FIXTURE, args).out);
  // Cuts at the last ": test", so a name that contains the same text earlier stays whole.
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.rfind(": test")));
  return names;
}

// Selections to split: everything, a filter, and --skip with the ignored tests included.
const std::vector<std::vector<std::string>> selections = {
    {"--skip", "prints"},
    {"fails", "adds", "compares", "unicode", "--skip", "prints"},
    {"--skip", "prints", "--include-ignored", "--skip", "adds_up"},
};

TEST(Partition, PartitionsTogetherRunTheSelectionOnce) {
  for (const auto& selection : selections) {
    const Reported whole = run_json(selection);
    // With four tests or more, no partition is empty for N up to 4.
    ASSERT_GE(whole.names.size(), 4u);
    std::vector<std::string> expected = whole.names;
    std::ranges::sort(expected);
    // The last N exceeds the number of tests by three, so the final three partitions must be empty
    // and still report properly.
    for (const std::uint32_t n : {1u, 2u, 3u, 4u, static_cast<std::uint32_t>(whole.names.size() + 3)}) {
      SCOPED_TRACE(std::to_string(n) + " partitions of " + selection.front());
      std::vector<std::string> all;
      for (std::uint32_t k = 1; k <= n; ++k) {
        std::vector<std::string> args = selection;
        args.insert(args.end(), {"--partition", std::to_string(k) + "/" + std::to_string(n)});
        const Reported part = run_json(args);
        // Tests left to other partitions count as filtered out: if the selection reports 10 with 2
        // filtered out, a partition of 3 reports 2 + 10 - 3 = 9.
        EXPECT_EQ(part.filtered_out, whole.filtered_out + whole.names.size() - part.names.size());
        // Fair shares, in registry order: partition K takes the K-th, K+N-th, ... selected test.
        EXPECT_EQ(part.names.size(), (whole.names.size() + n - k) / n);
        all.insert(all.end(), part.names.begin(), part.names.end());
      }
      std::ranges::sort(all);
      EXPECT_EQ(all, expected);  // each once: sorting keeps duplicates
    }
  }
}

TEST(Partition, IsTakenInRegistryOrderBeforeShuffling) {
  const std::vector<std::string> everything = listed({});
  ASSERT_GE(everything.size(), 6u);
  const std::vector<std::string> second_of_three = listed({"--partition", "2/3"});
  std::vector<std::string> expected;
  // Partition 2 of 3 starts at zero-based index 1 and takes 1, 4, 7 and so on.
  for (std::size_t i = 1; i < everything.size(); i += 3) expected.push_back(everything[i]);
  EXPECT_EQ(second_of_three, expected);

  std::vector<std::string> shuffled = run_json({"--isolate", "--partition", "2/3", "--shuffle-seed", "9"}).names;
  std::ranges::sort(shuffled);
  // Only now may the order be dropped, because the comparison with the listing above depends on
  // it.
  std::ranges::sort(expected);
  EXPECT_EQ(shuffled, expected);
}

}  // namespace
}  // namespace harness_tests

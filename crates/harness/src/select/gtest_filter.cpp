// Matching names against GoogleTest's glob patterns and filters.
#include "select/gtest_filter.hpp"

#include <algorithm>

namespace harness {
namespace {

// Empty pieces are kept, so there is at least one pattern: "a::b" gives "a", "" and "b".
std::vector<std::string> split_patterns(std::string_view list) {
  std::vector<std::string> patterns;
  while (true) {
    const std::size_t colon = list.find(':');
    // Without a further colon, `colon` is npos and substr() takes all that is left.
    patterns.emplace_back(list.substr(0, colon));
    if (colon == std::string_view::npos) return patterns;
    list.remove_prefix(colon + 1);
  }
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view name) noexcept {
  return std::ranges::any_of(patterns, [name](const std::string& pattern) { return glob_matches(pattern, name); });
}

}  // namespace

void append_gtest_test_name(std::string& out, const TestEntry& test) {
  out += gtest_name_prefix(test);
  out += test.name;
}

std::string gtest_test_name(const TestEntry& test) {
  std::string name;
  append_gtest_test_name(name, test);
  return name;
}

bool glob_matches(std::string_view pattern, std::string_view name) noexcept {
  std::size_t p = 0;
  std::size_t n = 0;
  // Where to resume after a mismatch: just past the last '*' seen, with that
  // '*' taking one byte more of the name than the time before.
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, since the name may itself hold a '*', which must not
    // use up the pattern's as one plain byte.
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star;
      // "*ab" on "aab": the second 'a' is no 'b', so the '*' takes the first 'a' and matching
      // resumes at n = 1, where "ab" fits.
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so any pattern left besides stars has nothing to match.
  return p == pattern.size();
}

GtestFilter::GtestFilter(std::string_view filter) {
  // A '-' inside a test name splits as well: "S.a-b" selects "S.a" and excludes "b".
  const std::size_t dash = filter.find('-');
  if (dash == std::string_view::npos) {
    positive_ = split_patterns(filter);
    return;
  }
  const std::string_view positive = filter.substr(0, dash);
  positive_ = split_patterns(positive.empty() ? "*" : positive);
  negative_ = split_patterns(filter.substr(dash + 1));
}

bool GtestFilter::matches(std::string_view full_name) const noexcept {
  // Without a '-' in the filter `negative_` has no patterns, and so excludes nothing.
  return any_matches(positive_, full_name) && !any_matches(negative_, full_name);
}

bool GtestFilter::names_tests() const noexcept {
  const auto wildcard = [](const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; };
  const auto empty = [](const std::string& pattern) { return pattern.empty(); };
  return !std::ranges::any_of(positive_, wildcard) && !std::ranges::all_of(positive_, empty);
}

}  // namespace harness

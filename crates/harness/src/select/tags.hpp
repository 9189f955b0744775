// A test's tags as TestEntry::tags lists them: separated by commas, each
// without the spaces and tabs around it; an empty piece is no tag, so
// "slow, db," holds "slow" and "db".
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace harness {

// Calls `each` with every tag in `tags`, in order; an `each` that returns a
// bool stops the walk by returning false.
template <class Each>
void for_each_tag(std::string_view tags, Each each) {
  constexpr std::string_view blank = " \t";
  while (!tags.empty()) {
    const std::size_t comma = std::min(tags.find(','), tags.size());
    std::string_view tag = tags.substr(0, comma);
    tags.remove_prefix(std::min(comma + 1, tags.size()));
    const std::size_t first = tag.find_first_not_of(blank);
    if (first == std::string_view::npos) continue;
    tag = tag.substr(first, tag.find_last_not_of(blank) - first + 1);
    if constexpr (std::is_same_v<decltype(each(tag)), bool>) {
      if (!each(tag)) return;
    } else {
      each(tag);
    }
  }
}

inline bool has_tags(std::string_view tags) {
  bool found = false;
  for_each_tag(tags, [&](std::string_view) {
    found = true;
    return false;
  });
  return found;
}

// Whether `tags` holds any of `wanted`.
inline bool has_any_tag(std::string_view tags, const std::vector<std::string>& wanted) {
  bool found = false;
  for_each_tag(tags, [&](std::string_view tag) {
    found = std::ranges::find(wanted, tag) != wanted.end();
    return !found;
  });
  return found;
}

}  // namespace harness

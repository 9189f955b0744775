// Ordering and checking the registry, and reading the one the linker gathers.
#include "select/registry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <utf8/utf8.hpp>

#include "text/escape.hpp"

namespace harness {
namespace {

// C0, DEL or C1: a name holding one would break the one-line forms of --list
// and the reports, or a program reading them.
bool has_control_character(std::string_view name) {
  // Printable ASCII, as nearly every name is, needs no decoding.
  if (std::ranges::all_of(name, [](char c) { return c >= ' ' && c < '\x7f'; })) return false;
  bool found = false;
  utf8::for_each(name, [&found](utf8::Decoded unit) {
    found = unit.valid && is_control_character(unit.scalar);
    return !found;
  });
  return found;
}

// Pointers to the entries in name order, by a natural merge sort: an
// unsorted registry is usually a few sorted runs put together (one per
// source file, some in reverse), which drives std::sort's quicksort into its
// slow heapsort fallback. The runs are found first, a descending one turned
// round, and then merged pairwise: a registry of k runs costs log2(k)
// passes, not log2(n); a sorted one, a look at each pair.
std::vector<const TestEntry*> sorted(std::span<const TestEntry> tests) {
  const std::size_t n = tests.size();
  std::vector<const TestEntry*> order;
  order.reserve(n);
  for (const TestEntry& test : tests) order.push_back(&test);
  const auto name = [](const TestEntry* test) { return test->name; };
  std::vector<std::size_t> runs;  // where each run starts, then n
  for (std::size_t low = 0; low < n;) {
    runs.push_back(low);
    std::size_t high = low + 1;
    if (high < n && order[high]->name < order[low]->name) {
      while (high < n && order[high]->name < order[high - 1]->name) ++high;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(low), order.begin() + static_cast<std::ptrdiff_t>(high));
    } else {
      while (high < n && !(order[high]->name < order[high - 1]->name)) ++high;
    }
    low = high;
  }
  runs.push_back(n);
  if (runs.size() <= 2) return order;
  std::vector<const TestEntry*> merged(n);
  while (runs.size() > 2) {
    std::vector<std::size_t> next;  // the bounds of the merged runs
    for (std::size_t run = 0; run + 1 < runs.size(); run += 2) {
      next.push_back(runs[run]);
      const auto at = [&](std::size_t index) { return order.begin() + static_cast<std::ptrdiff_t>(index); };
      const std::size_t middle = runs[run + 1];
      const std::size_t last = run + 2 < runs.size() ? runs[run + 2] : middle;
      std::ranges::merge(at(runs[run]), at(middle), at(middle), at(last),
                         merged.begin() + static_cast<std::ptrdiff_t>(runs[run]), {}, name, name);
    }
    next.push_back(n);
    order.swap(merged);
    runs.swap(next);
  }
  return order;
}

}  // namespace

std::expected<std::vector<const TestEntry*>, std::string> name_ordered(std::span<const TestEntry> registry) {
  std::vector<const TestEntry*> tests = sorted(registry);
  const auto name = [](const TestEntry* test) { return test->name; };
  if (const auto odd = std::ranges::find_if(tests, has_control_character, name); odd != tests.end()) {
    return std::unexpected("test name '" + shown((*odd)->name) + "' holds a control character");
  }
  if (const auto twin = std::ranges::adjacent_find(tests, {}, name); twin != tests.end()) {
    return std::unexpected("more than one test is named '" + shown((*twin)->name) + "'");
  }
  return tests;
}

namespace detail {

// The addresses are compared as integers: the bounds are two symbols, not one array.
TestList entries_between(const TestEntry* start, const TestEntry* stop) {
  const auto bytes = reinterpret_cast<std::uintptr_t>(stop) - reinterpret_cast<std::uintptr_t>(start);
  if (bytes % sizeof(TestEntry) != 0) {
    std::fprintf(stderr, "error: the section harness_tests holds %zu bytes, not a whole number of %zu-byte tests\n",
                 static_cast<std::size_t>(bytes), sizeof(TestEntry));
    std::abort();
  }
  return {start, bytes / sizeof(TestEntry)};
}

}  // namespace detail
}  // namespace harness

// Ordering and checking the registry, and reading the one the linker gathers.
#include "registry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <utf8/utf8.hpp>

#include "escape.hpp"

namespace harness {
namespace {

bool by_name(const TestEntry& a, const TestEntry& b) { return a.name < b.name; }

// C0, DEL or C1: a name holding one would break the one-line forms of --list
// and the reports, or a program reading them.
bool has_control_character(std::string_view name) {
  bool found = false;
  utf8::for_each(name, [&found](utf8::Decoded unit) {
    found = unit.valid && is_control_character(unit.scalar);
    return !found;
  });
  return found;
}

// Pointers are sorted, not entries, as they move cheaply, by a bottom-up merge
// sort: an unsorted registry is usually a few sorted runs put together (one
// per source file, some in reverse), which drives std::sort's quicksort into
// its slow heapsort fallback.
std::span<const TestEntry> sorted_copy(std::span<const TestEntry> tests, std::vector<TestEntry>& storage) {
  const std::size_t n = tests.size();
  std::vector<const TestEntry*> order;
  order.reserve(n);
  for (const TestEntry& test : tests) order.push_back(&test);
  std::vector<const TestEntry*> merged(n);
  const auto name = [](const TestEntry* test) { return test->name; };
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t low = 0; low < n; low += 2 * width) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(low);
      const auto middle = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + width, n));
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + 2 * width, n));
      std::ranges::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(low), {}, name, name);
    }
    order.swap(merged);
  }
  storage.clear();
  storage.reserve(n);
  for (const TestEntry* test : order) storage.push_back(*test);
  return storage;
}

}  // namespace

std::expected<std::span<const TestEntry>, std::string> name_ordered(std::span<const TestEntry> registry,
                                                                    std::vector<TestEntry>& storage) {
  const std::span<const TestEntry> tests =
      std::ranges::is_sorted(registry, by_name) ? registry : sorted_copy(registry, storage);
  if (const auto odd = std::ranges::find_if(tests, has_control_character, &TestEntry::name); odd != tests.end()) {
    return std::unexpected("test name '" + shown(odd->name) + "' holds a control character");
  }
  if (const auto twin = std::ranges::adjacent_find(tests, {}, &TestEntry::name); twin != tests.end()) {
    return std::unexpected("more than one test is named '" + shown(twin->name) + "'");
  }
  return tests;
}

namespace detail {

// The addresses are compared as integers: the bounds are two symbols, not one array.
std::span<const TestEntry> entries_between(const TestEntry* start, const TestEntry* stop) {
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

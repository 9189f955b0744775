// name_ordered() called in process: registries of every shape come out in
// name order, each entry once; a name given twice is refused
// wherever its twins stand, and so is a name holding a control character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "select/registry.hpp"

namespace harness_tests {
namespace {

// Entries named by `names`, which they point into, each with its index as
// its source line, so that an entry given in place of another would show.
std::vector<harness::TestEntry> entries(const std::vector<std::string>& names) {
  std::vector<harness::TestEntry> tests;
  for (std::size_t i = 0; i < names.size(); ++i) {
    tests.push_back(
        {.name = names[i], .source = {.file = "registry_tests.cpp", .start_line = static_cast<std::uint32_t>(i)}});
  }
  return tests;
}

// "t0000" ... : names whose byte order is their number's order.
std::string numbered(std::size_t n) {
  std::string name = std::to_string(n);
  return "t" + std::string(4 - name.size(), '0') + name;
}

struct Shape {
  const char* what;
  std::vector<std::size_t> order;  // the registry's names, by number
};

std::vector<std::size_t> ascending(std::size_t from, std::size_t to, std::size_t step = 1) {
  std::vector<std::size_t> numbers;
  for (std::size_t n = from; n < to; n += step) numbers.push_back(n);
  return numbers;
}

std::vector<std::size_t> joined(std::vector<std::vector<std::size_t>> parts) {
  std::vector<std::size_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::size_t> reversed(std::vector<std::size_t> numbers) {
  std::ranges::reverse(numbers);
  return numbers;
}

std::vector<std::size_t> shuffled(std::size_t count, unsigned seed) {
  std::vector<std::size_t> numbers = ascending(0, count);
  std::ranges::shuffle(numbers, std::mt19937(seed));
  return numbers;
}

TEST(NameOrdered, EveryShapeComesOutInNameOrder) {
  const Shape shapes[] = {
      {"one entry", {0}},
      {"sorted already", ascending(0, 50)},
      {"two, reversed", {1, 0}},
      {"one descending run", reversed(ascending(0, 100))},
      {"even then odd, as a file of generated tests", joined({ascending(0, 101, 2), ascending(1, 101, 2)})},
      {"the same, each run reversed", joined({reversed(ascending(0, 101, 2)), reversed(ascending(1, 101, 2))})},
      {"three runs, one reversed", joined({ascending(20, 30), reversed(ascending(0, 20)), ascending(30, 37)})},
      {"runs of one", {5, 3, 4, 1, 2, 0}},
      {"a sorted registry but its last entry", joined({ascending(1, 64), {0}})},
      {"shuffled", shuffled(257, 1)},
      {"shuffled again", shuffled(1000, 2)},
  };
  for (const Shape& shape : shapes) {
    std::vector<std::string> names;
    for (const std::size_t n : shape.order) names.push_back(numbered(n));
    const std::vector<harness::TestEntry> registry = entries(names);
    const auto ordered = harness::name_ordered(registry);
    ASSERT_TRUE(ordered.has_value()) << shape.what << ": " << ordered.error();
    ASSERT_EQ(ordered->size(), registry.size()) << shape.what;
    for (std::size_t i = 0; i < ordered->size(); ++i) {
      const harness::TestEntry& entry = *(*ordered)[i];
      ASSERT_EQ(entry.name, numbered(i)) << shape.what << ", at " << i;
      // An entry of the registry itself, each once.
      EXPECT_EQ(&entry, &registry[entry.source.start_line]) << shape.what << ", at " << i;
    }
  }
}

// Byte by byte, each byte unsigned, as std::string_view orders: a UTF-8 lead
// byte comes after every ASCII one, and a name after its own prefix.
TEST(NameOrdered, NamesOrderByTheirBytesAsUnsigned) {
  const std::vector<std::string> in_order = {"a", "ab", "a\xc3\xa9", "b", "bz", "\xc3\xa9", "\xc3\xa9z", "\xff"};
  std::vector<std::string> names(in_order.rbegin(), in_order.rend());
  std::swap(names[1], names[5]);
  const std::vector<harness::TestEntry> registry = entries(names);
  const auto ordered = harness::name_ordered(registry);
  ASSERT_TRUE(ordered.has_value()) << ordered.error();
  ASSERT_EQ(ordered->size(), in_order.size());
  for (std::size_t i = 0; i < in_order.size(); ++i) EXPECT_EQ((*ordered)[i]->name, in_order[i]) << "at " << i;
}

TEST(NameOrdered, ATwinIsFoundWhereverItStands) {
  const std::vector<std::vector<std::string>> registries = {
      {"b", "a", "b"},
      {"c", "b", "a", "a"},
      {"a", "c", "e", "b", "d", "c"},
      {"e", "d", "c", "b", "a", "e"},
  };
  for (const auto& names : registries) {
    const std::vector<harness::TestEntry> registry = entries(names);
    const auto ordered = harness::name_ordered(registry);
    ASSERT_FALSE(ordered.has_value()) << names.size();
    EXPECT_TRUE(ordered.error().starts_with("more than one test is named '")) << ordered.error();
  }
}

// Around the edges of printable ASCII, and the C1 controls, which only decoding finds.
TEST(NameOrdered, ANameHoldingAControlCharacterIsRefused) {
  const struct {
    std::string name;
    bool refused;
  } cases[] = {
      {"space in name", false}, {"tilde~", false},  {"\x1f", true},          {"tab\tname", true},
      {"del\x7f", true},        {"\xc2\x85", true}, {"\xc2\x9f", true},      {"\xc2\xa0", false},
      {"caf\xc3\xa9", false},   {"\xff", false},    {"\xe2\x80\xa8", false},
  };
  for (const auto& test : cases) {
    const std::vector<std::string> names = {"alpha", test.name};
    const std::vector<harness::TestEntry> registry = entries(names);
    const auto ordered = harness::name_ordered(registry);
    EXPECT_EQ(!ordered.has_value(), test.refused) << testing::PrintToString(test.name);
    if (!ordered) {
      EXPECT_TRUE(ordered.error().ends_with("' holds a control character")) << ordered.error();
    }
  }
}

}  // namespace
}  // namespace harness_tests

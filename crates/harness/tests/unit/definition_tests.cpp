// The entries HARNESS_TEST_TABLE and HARNESS_TEST_F put in the registry, read
// back in process: names, source spans, options and bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "failure_of.hpp"
#include "harness/harness.hpp"

namespace harness_tests {
namespace {

// Throws when the name is missing, so the calling test fails with that name and does not read past
// the end. The reference is used after the local tests is gone, so this relies on the entries
// themselves living on in the registry.
const harness::TestEntry& registered(std::string_view name) {
  const auto tests = harness::registered_tests();
  const auto found = std::ranges::find(tests, harness::Text(name), &harness::TestEntry::name);
  if (found == tests.end()) throw std::runtime_error("not registered: " + std::string(name));
  return *found;
}

// A test body returns nothing, so the table's body leaves its trace here.
int sum_of_values = 0;

constexpr harness::TableCase<int> values[] = {{"one", 1}, {"forty", 40}};
// Must stay on the line right above the macro: the + 1 counts on it, and any line put between them
// breaks the span checks.
constexpr std::uint32_t table_line = __LINE__ + 1;
HARNESS_TEST_TABLE(sums_values, values, {.kind = harness::TestKind::Integration, .tags = "math"}) {
  sum_of_values += param;
}

TEST(TableTest, RegistersACasePerNameWithTheTablesOptions) {
  // Both cases have the same span, since one macro line defines them all.
  for (const std::string_view name : {"sums_values/one", "sums_values/forty"}) {
    SCOPED_TRACE(name);
    const harness::TestEntry& entry = registered(name);
    EXPECT_EQ(entry.name, name);
    EXPECT_EQ(entry.source.file, UNIT_TESTS_RELATIVE "/definition_tests.cpp");
    EXPECT_EQ(entry.source.start_line, table_line);
    EXPECT_EQ(entry.source.end_line, table_line);
    // The span is the table's name, where the macro puts it.
    EXPECT_EQ(entry.source.start_column, 20u);
    // The end column is one past the name: "HARNESS_TEST_TABLE(" takes 19 columns, so the 11
    // letters of the name run from 20 up to 31.
    EXPECT_EQ(entry.source.end_column, 20u + std::string_view("sums_values").size());
    EXPECT_EQ(entry.kind, harness::TestKind::Integration);
    EXPECT_EQ(entry.tags, "math");
    EXPECT_FALSE(entry.ignored);
  }
}

TEST(TableTest, EachCasesBodyGetsItsValue) {
  // The sum outlives a run, so it starts from zero here. The bodies then add to it in turn: 40,
  // then 40 + 1.
  sum_of_values = 0;
  registered("sums_values/forty").body();
  EXPECT_EQ(sum_of_values, 40);
  registered("sums_values/one").body();
  EXPECT_EQ(sum_of_values, 41);
}

constexpr harness::TableCase<int> twins[] = {{"a", 1}, {"b", 2}, {"a", 3}};
constexpr harness::TableCase<int> unnamed[] = {{"a", 1}, {"", 2}};
static_assert(harness::detail::well_named(values));
// The first and third cases share a name, which would give two tests the same full name.
static_assert(!harness::detail::well_named(twins));
static_assert(!harness::detail::well_named(unnamed));

// A name is built whole at compile time, whatever the lengths.
constexpr harness::TableCase<char> long_names[] = {{"x", 'x'}, {"a_much_longer_case_name_than_its_table", 'y'}};
// The index picks the case. The table name is shorter than the case name here and longer in the
// next check.
static_assert(harness::detail::CaseName<"t", long_names, 1>::name == "t/a_much_longer_case_name_than_its_table");
static_assert(harness::detail::CaseName<"table", long_names, 0>::name == "table/x");

// Counts its objects over all runs, while uses belongs to one object. With copying deleted, the
// counts cannot be thrown off by a copy.
struct Counted {
  Counted() { ++made; }
  ~Counted() { ++destroyed; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  static inline int made = 0;
  static inline int destroyed = 0;
  int uses = 0;
};

// As with table_line, nothing may come between this line and the macro.
constexpr std::uint32_t fixture_line = __LINE__ + 1;
HARNESS_TEST_F(Counted, uses_a_counted_fixture, {.tags = "fixture"}) {
  // Gives 1 only on a new object; a fixture kept from an earlier run would give 2.
  HARNESS_ASSERT_EQ(++fixture.uses, 1);
  // While the body runs, exactly one fixture is alive.
  HARNESS_ASSERT_EQ(Counted::destroyed + 1, Counted::made);
}

TEST(FixtureTest, EachRunHasAFreshFixtureDestroyedAfterTheBody) {
  const harness::TestEntry& entry = registered("uses_a_counted_fixture");
  EXPECT_EQ(entry.source.start_line, fixture_line);
  // HARNESS_TEST_F(Counted, uses_a_counted_fixture: the name starts after "Counted, ".
  EXPECT_EQ(entry.source.start_column, std::string_view("HARNESS_TEST_F(Counted, ").size() + 1);
  EXPECT_EQ(entry.source.end_column, entry.source.start_column + entry.name.size());
  EXPECT_EQ(entry.tags, "fixture");
  // Counted from here on, as the fixture may have been made before in this process.
  const int made = Counted::made;
  for (int run = 0; run < 2; ++run) EXPECT_EQ(failure_of(entry.body), std::nullopt);
  EXPECT_EQ(Counted::made, made + 2);
  EXPECT_EQ(Counted::destroyed, Counted::made);
}

}  // namespace
}  // namespace harness_tests

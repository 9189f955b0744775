// A test executable whose tests carry tags, written in the ways TestOptions
// takes them, besides one without. tag_report_tests runs it and checks the
// listing, the selection by tag and the tags in the JSON and JUnit reports.
// A line ending in `// at: NAME` is where a failure of test NAME points.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(untagged) {}

HARNESS_TEST(loads_catalogue, {.tags = "slow,db"}) {}

// Spaces around a tag are not part of it, and an empty piece is no tag.
HARNESS_TEST(parses_row, {.tags = " fast , parser,"}) {}

HARNESS_TEST(fails_tagged, {.tags = "db"}) {
  HARNESS_ASSERT(1 > 2);  // at: fails_tagged
}

HARNESS_TEST(ignored_tagged, {.ignored = true, .tags = "slow"}) {}

// Reports escape a tag as they escape a name.
HARNESS_TEST(odd_tag, {.tags = "a\"<&>b"}) {}

constexpr harness::TableCase<int> sizes[] = {{"small", 1}, {"large", 1000}};

// Every case of a table has the table's tags.
HARNESS_TEST_TABLE(sized, sizes, {.tags = "table"}) { HARNESS_ASSERT(param > 0); }

}  // namespace

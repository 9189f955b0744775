// The examples of docs/harness/writing-tests.md, built and run with the other tests.
// Every C++ block the page shows stands here verbatim: snippets_in_sync.cpp
// checks it, so the blocks keep the layout the page shows. Run with --isolate,
// as ctest does (see the isolation example).
// clang-format off
#include <harness/harness.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// What the examples test: small functions of the kind tests are written for.
int parse_count(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("empty count");
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw std::invalid_argument(std::string("not a digit: ") + c);
    value = value * 10 + (c - '0');
  }
  return value;
}

std::expected<int, std::string> checked_count(std::string_view text) {
  try {
    return parse_count(text);
  } catch (const std::invalid_argument& error) {
    return std::unexpected(error.what());
  }
}

std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + "!"; }

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

HARNESS_TEST(parses_a_count) {
  HARNESS_ASSERT(parse_count("7") == 7);
}

HARNESS_TEST(counts_compare_by_value) {
  HARNESS_ASSERT_EQ(parse_count("42"), 42);
  HARNESS_ASSERT_NE(parse_count("0"), 1);
  HARNESS_ASSERT_LT(parse_count("9"), 10u);  // signed and unsigned compare by value
  HARNESS_ASSERT_GE(greeting("Bo").size(), 5);
}

HARNESS_TEST(mean_is_near_expected) {
  HARNESS_ASSERT_NEAR(mean({0.1, 0.2, 0.3}), 0.2, 1e-12);
  HARNESS_ASSERT_NEAR(mean({1e9, 1e9 + 2}), 1e9 + 1, harness::Tolerance{.rel = 1e-12});
}

HARNESS_TEST(greeting_names_the_guest) {
  const std::string text = greeting("Grace");
  HARNESS_ASSERT_STARTS_WITH(text, "Hello");
  HARNESS_ASSERT_CONTAINS(text, "Grace");
  HARNESS_ASSERT_ENDS_WITH(text, '!');
}

HARNESS_TEST(rejects_bad_counts) {
  HARNESS_ASSERT_THROWS(parse_count(""));
  HARNESS_ASSERT_THROWS_AS(parse_count("x"), std::invalid_argument);
  HARNESS_ASSERT_THROWS_WITH(parse_count("4x"), std::invalid_argument, "not a digit: x");
  HARNESS_ASSERT_NO_THROW(parse_count("12"));
}

HARNESS_TEST(expects_a_count) {
  const int count = harness::expect(checked_count("5"), "count");
  HARNESS_ASSERT_EQ(count, 5);
}

HARNESS_TEST(parses_every_row) {
  const std::vector<std::string> rows = {"1", "22", "333"};
  HARNESS_NOTE("parsing ", rows.size(), " rows");
  for (std::size_t row = 0; row < rows.size(); ++row) {
    HARNESS_ASSERT_EQ(std::to_string(parse_count(rows[row])), rows[row]) << "row " << row;
  }
}

HARNESS_TEST(greeting_checks_every_part) {
  const std::string text = greeting("Linus");
  HARNESS_CHECK_STARTS_WITH(text, "Hello, ");
  HARNESS_CHECK_CONTAINS(text, "Linus");
  HARNESS_CHECK_EQ(text.size(), 13u);
}

struct CountCase {
  std::string_view text;
  int value;
};

constexpr harness::TableCase<CountCase> counts[] = {
    {"zero", {"0", 0}},
    {"leading_zero", {"07", 7}},
    {"largest_short", {"65535", 65535}},
};

HARNESS_TEST_TABLE(parses_count, counts) {
  HARNESS_ASSERT_EQ(parse_count(param.text), param.value);
}

// Writes a count to a file of its own and removes the file afterwards. Tests
// run side by side on threads of one process, so the name is unique to the
// fixture, not to the process: mkstemp makes a new file each time.
struct CountFile {
  CountFile() : path(std::filesystem::temp_directory_path() / "count_XXXXXX") {
    std::string name = path.string();
    const int fd = ::mkstemp(name.data());
    HARNESS_ASSERT(fd >= 0) << "cannot make " << name;
    ::close(fd);
    path = name;
    std::ofstream(path) << "3\n";
  }
  ~CountFile() {
    std::error_code error;
    HARNESS_CHECK(std::filesystem::remove(path, error)) << error.message();
  }

  std::filesystem::path path;
};

HARNESS_TEST_F(CountFile, reads_the_count_from_a_file) {
  std::ifstream file(fixture.path);
  std::string line;
  HARNESS_ASSERT(std::getline(file, line));
  HARNESS_ASSERT_EQ(parse_count(line), 3);
}

// Two fixtures alive at once, as two tests on threads have them, have files of their own.
HARNESS_TEST_F(CountFile, keeps_a_file_of_its_own) {
  const CountFile other;
  HARNESS_ASSERT_NE(other.path, fixture.path);
}

HARNESS_TEST(parses_counts_to_a_million, {.tags = "slow,parser"}) {
  for (int n = 0; n <= 1'000'000; n += 997) HARNESS_ASSERT_EQ(parse_count(std::to_string(n)), n);
}

HARNESS_TEST(parses_hex, {.ignored = true, .ignore_message = "hexadecimal counts are not supported yet"}) {
  HARNESS_ASSERT_EQ(parse_count("0x10"), 16);
}

// Changes the whole process's environment: run it with --isolate.
HARNESS_TEST(reads_the_count_from_the_environment) {
  ::setenv("COUNT", "12", 1);
  HARNESS_ASSERT_EQ(parse_count(std::getenv("COUNT")), 12);
}

HARNESS_TEST(reads_the_count_from_a_device) {
  if (!std::filesystem::exists("/dev/count0")) HARNESS_SKIP("no counting device here");
  std::ifstream device("/dev/count0");
  std::string line;
  HARNESS_ASSERT(std::getline(device, line));
  HARNESS_ASSERT_EQ(parse_count(line), 1);
}

void check_count(std::string_view text, int expected) {
  HARNESS_ASSERT_EQ(parse_count(text), expected);
}

HARNESS_TEST(parses_counts_through_a_helper) {
  HARNESS_TRACE("small counts");
  check_count("1", 1);
  check_count("22", 22);
}

[[noreturn]] void parse_or_exit(std::string_view text) {
  try {
    std::exit(parse_count(text) == 0 ? 0 : 1);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "bad count: %s\n", error.what());
    std::exit(2);
  }
}

HARNESS_TEST(exits_with_the_verdict) {
  HARNESS_ASSERT_EXITS(parse_or_exit("0"), 0);
  HARNESS_ASSERT_EXITS(parse_or_exit("x"), 2);
  HARNESS_ASSERT_DIES(parse_or_exit("x"), "bad count: not a digit: x");
  HARNESS_ASSERT_DIES(std::abort(), "");
}

HARNESS_TYPED_TEST(counts_fit_the_type, short, int, long long) {
  const TestType count = static_cast<TestType>(parse_count("32767"));
  HARNESS_ASSERT_EQ(count, TestType{32767});
}

}  // namespace

int main(int argc, char** argv) { return harness::test_main(harness::registered_tests(), argc, argv); }

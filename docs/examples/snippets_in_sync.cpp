// Keeps docs/harness/writing-tests.md true: each C++ block it shows must stand
// verbatim in writing_tests.cpp, which is built and run, so that no example on
// the page can stop compiling or passing unnoticed.
#include <harness/harness.hpp>
#include <harness/read_file.hpp>

#include <string>
#include <string_view>

namespace {

HARNESS_TEST(every_cpp_block_of_the_page_is_an_example) {
  const std::string page = harness::expect(harness::read_text_file(WRITING_TESTS_PAGE), WRITING_TESTS_PAGE);
  const std::string examples = harness::expect(harness::read_text_file(WRITING_TESTS_EXAMPLES), WRITING_TESTS_EXAMPLES);
  constexpr std::string_view open = "```cpp\n";
  constexpr std::string_view close = "\n```\n";
  std::size_t blocks = 0;
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    const std::size_t begin = at + open.size();
    const std::size_t end = page.find(close, begin);
    HARNESS_ASSERT(end != std::string::npos) << "the block at byte " << at << " is not closed";
    const std::string_view block = std::string_view(page).substr(begin, end + 1 - begin);  // with its last newline
    ++blocks;
    HARNESS_CHECK(examples.contains(block)) << "block " << blocks << " is not in writing_tests.cpp:\n" << block;
    at = end;
  }
  HARNESS_ASSERT_NE(blocks, 0u) << "no ```cpp block in the page";
}

}  // namespace

// The report text builder: a char is a character and an unsigned integer a
// number, whatever the platform's char signedness; other integers are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness_tests {
namespace {

using harness::AppendPart;

// Checked at compile time, so a change to what the concept takes stops the build. unsigned char is
// refused, and std::uint8_t with it, while the wider unsigned types pass.
static_assert(AppendPart<char> && !AppendPart<unsigned char> && !AppendPart<std::uint8_t>);
static_assert(AppendPart<std::uint16_t> && AppendPart<std::uint32_t> && AppendPart<std::size_t>);
static_assert(!AppendPart<int> && !AppendPart<std::int64_t> && !AppendPart<bool> && !AppendPart<signed char>);
static_assert(!AppendPart<char8_t> && !AppendPart<char32_t> && !AppendPart<double>);
static_assert(AppendPart<char[4]> && AppendPart<const char*> && AppendPart<std::string> &&
              AppendPart<std::string_view>);

TEST(Append, WritesEachPartAfterWhatIsThere) {
  std::string out = "<";
  // The character '7' and the number 7 both give a 7, hence "77"; the long number is the largest
  // 64-bit value, and 0u must still write a digit.
  harness::append(out, "a", '7', std::uint16_t{7}, std::size_t{18446744073709551615u}, std::string("bc"),
                  std::string_view("de"), ':', 0u);
  EXPECT_EQ(out,
            "<a77"
            "18446744073709551615"
            "bcde:0");
}

TEST(Append, TextKeepsEmbeddedNulAndEmptyPartsAddNothing) {
  using namespace std::string_literals;
  std::string out;
  // The s suffix takes the literal's whole length, so the NUL inside stays and four characters are
  // expected.
  harness::append(out, ""s, "x\0y"s, std::string_view{}, '\0');
  EXPECT_EQ(out, "x\0y\0"s);
}

TEST(Append, FormattedPartsWriteThemselves) {
  std::string out;
  // Seconds keeps the three decimals asked for, while Shortest adds no zeros.
  harness::append(out, harness::Seconds{std::chrono::milliseconds(1500), 3}, ' ', harness::Shortest{0.5}, ' ',
                  harness::JsonString{"a\"b"}, ' ', harness::XmlText{"<&>"});
  EXPECT_EQ(out, R"(1.500 0.5 "a\"b" &lt;&amp;&gt;)");
}

}  // namespace
}  // namespace harness_tests

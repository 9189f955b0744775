// XML escaping of any bytes: the five markup characters, characters XML 1.0
// cannot hold, and ill-formed UTF-8, in text and in attribute values.
#include <gtest/gtest.h>

#include "escape.hpp"

namespace {

struct XmlCase {
  std::string input;
  std::string text;       // as character data
  std::string attribute;  // as an attribute value, quotation marks included
};

using namespace std::string_literals;

const XmlCase xml_cases[] = {
    {"", "", R"("")"},
    {"plain é 名", "plain é 名", R"("plain é 名")"},
    {R"(<a b="c" d='e'>&amp;</a>)", "&lt;a b=&quot;c&quot; d=&apos;e&apos;&gt;&amp;amp;&lt;/a&gt;",
     R"("&lt;a b=&quot;c&quot; d=&apos;e&apos;&gt;&amp;amp;&lt;/a&gt;")"},
    {"]]>", "]]&gt;", R"("]]&gt;")"},
    // Whitespace: kept in text except CR, which readers would turn into LF; kept
    // in attributes only as references, which readers would turn into spaces.
    {"a\tb\nc\rd", "a\tb\nc&#13;d", R"("a&#9;b&#10;c&#13;d")"},
    // C0 controls, NUL included, cannot be written even as references.
    {"\0\x01\x08\x0B\x0C\x1B\x1F!"s, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!",
     "\"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!\""},
    // Noncharacters XML excludes; U+FFFD and U+FFFC themselves are fine.
    {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBC", "\uFFFD\uFFFD\uFFFD\uFFFC",
     "\"\uFFFD\uFFFD\uFFFD\uFFFC\""},
    // DEL, C1 controls and characters beyond the BMP are allowed.
    {"\x7F\xC2\x85\xF0\x9F\x98\x80", "\x7F\xC2\x85\xF0\x9F\x98\x80", "\"\x7F\xC2\x85\xF0\x9F\x98\x80\""},
    // Ill-formed UTF-8, one U+FFFD per maximal ill-formed subsequence: a lone
    // continuation byte, a truncated sequence, an overlong form, a surrogate,
    // a value past U+10FFFF, and a truncation at the very end.
    {"a\x80" "b\xE2\x82" "c\xC0\xAF" "d\xED\xA0\x80" "e\xF4\x90\x80\x80" "f\xF0\x9F\x98",
     "a\uFFFDb\uFFFDc\uFFFD\uFFFDd\uFFFD\uFFFD\uFFFDe\uFFFD\uFFFD\uFFFD\uFFFDf\uFFFD",
     "\"a\uFFFDb\uFFFDc\uFFFD\uFFFDd\uFFFD\uFFFD\uFFFDe\uFFFD\uFFFD\uFFFD\uFFFDf\uFFFD\""},
    // An ill-formed byte does not swallow the markup after it.
    {"\xC3<\xE2&", "\uFFFD&lt;\uFFFD&amp;", "\"\uFFFD&lt;\uFFFD&amp;\""},
};

TEST(XmlEscape, EscapesTextAndAttributes) {
  for (const XmlCase& c : xml_cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::string text = "x";
    harness::append_xml_text(text, c.input);
    EXPECT_EQ(text, "x" + c.text);
    std::string attribute;
    harness::append_xml_attribute(attribute, c.input);
    EXPECT_EQ(attribute, c.attribute);
  }
}

}  // namespace

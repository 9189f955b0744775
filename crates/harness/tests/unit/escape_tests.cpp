// The escapes of the harness: the debug quote of failure reports, the console's
// names and messages, JSON string literals and XML text and attributes. Each
// takes any bytes and must give valid UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <harness/debug_format.hpp>

#include "text/escape.hpp"

namespace harness_tests {
namespace {

using namespace std::string_literals;

struct EscapeCase {
  std::string input;
  std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << testing::PrintToString(c.input); }

class Quote : public testing::TestWithParam<EscapeCase> {};

TEST_P(Quote, EscapesQuotesControlsAndIllFormedBytes) {
  EXPECT_EQ(harness::quote(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Quote,
    testing::Values(
        EscapeCase{"", R"("")"}, EscapeCase{"plain text", R"("plain text")"}, EscapeCase{"a\"b", R"("a\"b")"},
        EscapeCase{"back\\slash", R"("back\\slash")"}, EscapeCase{"\n\r\t", R"("\n\r\t")"},
        EscapeCase{"a\0b"s, R"("a\0b")"}, EscapeCase{"\x01\x1b\x1f", R"("\u{1}\u{1b}\u{1f}")"},
        // The ends of the escaped ranges and of the one-digit form.
        EscapeCase{"\x0f", R"("\u{f}")"}, EscapeCase{"\x10", R"("\u{10}")"}, EscapeCase{"\x1f ", R"("\u{1f} ")"},
        EscapeCase{"\x7f", R"("\u{7f}")"}, EscapeCase{"~\x7f", R"("~\u{7f}")"},
        EscapeCase{"\xc2\x80\xc2\x9f", R"("\u{80}\u{9f}")"}, EscapeCase{"\xc2\x9f", R"("\u{9f}")"},
        EscapeCase{"\xc2\xa0", "\"\xc2\xa0\""},
        EscapeCase{"\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa8", "\"\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa8\""},
        EscapeCase{"\xff", R"("\xff")"}, EscapeCase{"x\xc3", R"("x\xc3")"}, EscapeCase{"\xe2\x82(", R"("\xe2\x82(")"},
        EscapeCase{"\xed\xa0\x80", R"("\xed\xa0\x80")"}, EscapeCase{"\xc0\xaf", R"("\xc0\xaf")"},
        EscapeCase{"a\xf4\x90\x80\x80z", R"("a\xf4\x90\x80\x80z")"}, EscapeCase{"\x80\xc3\xa9", "\"\\x80\xc3\xa9\""}));

struct ConsoleCase {
  std::string input;
  std::string line;   // as a name or a file name
  std::string lines;  // as a message
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << testing::PrintToString(c.input); }

class ConsoleText : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleText, EscapesWhatWouldDriveATerminal) {
  std::string line = "x";
  harness::append_console_text(line, GetParam().input, harness::ConsoleText::Line);
  EXPECT_EQ(line, "x" + GetParam().line);
  std::string lines = "x";
  harness::append_console_text(lines, GetParam().input, harness::ConsoleText::Lines);
  EXPECT_EQ(lines, "x" + GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleText,
    testing::Values(ConsoleCase{"", "", ""},
                    // Quotation marks and backslashes as they are: the text is not a literal.
                    ConsoleCase{R"(a "b" \c\)", R"(a "b" \c\)", R"(a "b" \c\)"},
                    ConsoleCase{"  left: 1\n right: 2\t.", R"(  left: 1\n right: 2\t.)", "  left: 1\n right: 2\t."},
                    ConsoleCase{"a\r\nb", R"(a\r\nb)", "a\\r\nb"},
                    ConsoleCase{"\x1b[2Jgone", R"(\u{1b}[2Jgone)", R"(\u{1b}[2Jgone)"},
                    ConsoleCase{"a\0b"s, R"(a\0b)", R"(a\0b)"},
                    ConsoleCase{"\x01\x0f\x10\x1f ", R"(\u{1}\u{f}\u{10}\u{1f} )", R"(\u{1}\u{f}\u{10}\u{1f} )"},
                    ConsoleCase{"~\x7f", R"(~\u{7f})", R"(~\u{7f})"},
                    ConsoleCase{"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "\\u{80}\\u{9b}\\u{9f}\xc2\xa0",
                                "\\u{80}\\u{9b}\\u{9f}\xc2\xa0"},
                    ConsoleCase{"\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8", "\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8",
                                "\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8"},
                    // An ill-formed byte, 0x9B among them (CSI to a terminal reading 8-bit controls).
                    ConsoleCase{"\x9b"
                                "2J\xff\n",
                                R"(\x9b2J\xff\n)", "\\x9b2J\\xff\n"},
                    ConsoleCase{"\xe2\x82\txy\xc3", R"(\xe2\x82\txy\xc3)", "\\xe2\\x82\txy\\xc3"}));

class JsonString : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonString, AppendsAnEscapedLiteral) {
  std::string out = "[";
  harness::append_json_string(out, GetParam().input);
  EXPECT_EQ(out, "[" + GetParam().expected);
}

const std::string replacement = "\xef\xbf\xbd";

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonString,
    testing::Values(EscapeCase{"", R"("")"}, EscapeCase{"a\"b\\c/d", R"("a\"b\\c/d")"},
                    EscapeCase{"\n\r\t", R"("\n\r\t")"}, EscapeCase{"\b\f", R"("\u0008\u000c")"},
                    EscapeCase{"a\0b"s, R"("a\u0000b")"}, EscapeCase{"\x1b\x1f\x7f", R"("\u001b\u001f\u007f")"},
                    EscapeCase{"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
                    EscapeCase{"\xc2\x80\xc3\xa9\xf0\x9f\x98\x80", "\"\xc2\x80\xc3\xa9\xf0\x9f\x98\x80\""},
                    EscapeCase{"\xff", "\"" + replacement + "\""}, EscapeCase{"\xe2\x82(", "\"" + replacement + "(\""},
                    EscapeCase{"\xed\xa0\x80", "\"" + replacement + replacement + replacement + "\""},
                    EscapeCase{"\xf0\x9f\x98", "\"" + replacement + "\""},
                    EscapeCase{"\xc0\xaf", "\"" + replacement + replacement + "\""}));

// Whether `text` is valid UTF-8, by nlohmann-json, which refuses to write anything else.
bool valid_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// Every string of up to two bytes, and three-byte strings around the lead bytes whose
// second byte has a narrowed range.
std::vector<std::string> short_byte_strings() {
  std::vector<std::string> texts{""};
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  for (const int a : {0xC2, 0xE0, 0xE1, 0xED, 0xF0, 0xF4}) {
    for (int b = 0; b < 256; ++b) {
      for (const int c : {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
        texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
  return texts;
}

TEST(JsonString, AnyBytesGiveJsonThatRoundTripsValidText) {
  for (const std::string& text : short_byte_strings()) {
    std::string literal;
    harness::append_json_string(literal, text);
    nlohmann::json parsed;
    try {
      parsed = nlohmann::json::parse(literal);
    } catch (const nlohmann::json::exception& error) {
      ADD_FAILURE() << testing::PrintToString(text) << ": " << error.what();
      continue;
    }
    ASSERT_TRUE(parsed.is_string());
    if (valid_utf8(text)) {
      EXPECT_EQ(parsed.get<std::string>(), text) << testing::PrintToString(text);
    } else {
      EXPECT_TRUE(parsed.get<std::string>().contains(replacement)) << testing::PrintToString(text);
    }
  }
}

// Whether valid UTF-8 `text` holds a quotation mark, a backslash or a control character.
bool needs_escape(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;  // C1
  }
  return false;
}

TEST(Quote, AnyBytesGiveValidUtf8WithoutControlCharacters) {
  for (const std::string& text : short_byte_strings()) {
    const std::string quoted = harness::quote(text);
    EXPECT_TRUE(valid_utf8(quoted)) << testing::PrintToString(text);
    for (const char c : quoted) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << testing::PrintToString(text);
    }
    // Valid text needing no escape comes out as it went in.
    if (valid_utf8(text) && !needs_escape(text)) {
      EXPECT_EQ(quoted, "\"" + text + "\"") << testing::PrintToString(text);
    }
  }
}

// No byte string gives a control character but, in a message, a newline or a tab.
TEST(ConsoleText, AnyBytesGiveValidUtf8WithoutControlCharacters) {
  for (const std::string& text : short_byte_strings()) {
    for (const auto kind : {harness::ConsoleText::Line, harness::ConsoleText::Lines}) {
      std::string shown;
      harness::append_console_text(shown, text, kind);
      EXPECT_TRUE(valid_utf8(shown)) << testing::PrintToString(text);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        const bool kept = kind == harness::ConsoleText::Lines && (byte == '\n' || byte == '\t');
        EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || kept) << testing::PrintToString(text);
        const bool c1 = byte == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0;
        EXPECT_FALSE(c1) << testing::PrintToString(text);
      }
    }
  }
}

// XML escaping of any bytes: the five markup characters, characters XML 1.0
// cannot hold, and ill-formed UTF-8, in text and in attribute values.
struct XmlCase {
  std::string input;
  std::string text;       // as character data
  std::string attribute;  // as an attribute value, quotation marks included
};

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
    {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBC", "\uFFFD\uFFFD\uFFFD\uFFFC", "\"\uFFFD\uFFFD\uFFFD\uFFFC\""},
    // DEL, C1 controls and characters beyond the BMP are allowed.
    {"\x7F\xC2\x85\xF0\x9F\x98\x80", "\x7F\xC2\x85\xF0\x9F\x98\x80", "\"\x7F\xC2\x85\xF0\x9F\x98\x80\""},
    // Ill-formed UTF-8, one U+FFFD per maximal ill-formed subsequence: a lone
    // continuation byte, a truncated sequence, an overlong form, a surrogate,
    // a value past U+10FFFF, and a truncation at the very end.
    {"a\x80"
     "b\xE2\x82"
     "c\xC0\xAF"
     "d\xED\xA0\x80"
     "e\xF4\x90\x80\x80"
     "f\xF0\x9F\x98",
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
}  // namespace harness_tests

// CDATA sections of any bytes: what ends a section or changes on reading is
// written between sections, and what XML cannot hold becomes U+FFFD. Each
// case is also read back with expat, which must give the text a reader sees.
#include <gtest/gtest.h>

#include "text/escape.hpp"
#include "xml_reader.hpp"

namespace harness_tests {
namespace {

using namespace std::string_literals;

struct CdataCase {
  std::string input;
  std::string written;
  std::string read;  // the character data expat reports
};

TEST(XmlCdata, KeepsTextAReaderGetsBack) {
  const CdataCase cases[] = {
      {"", "<![CDATA[]]>", ""},
      {"<a & 'b'> \"c\"", "<![CDATA[<a & 'b'> \"c\"]]>", "<a & 'b'> \"c\""},
      {"a]]>b", "<![CDATA[a]]]]>&gt;<![CDATA[b]]>", "a]]>b"},
      {"]]]>", "<![CDATA[]]]]]>&gt;<![CDATA[]]>", "]]]>"},
      {"]]>]]>", "<![CDATA[]]]]>&gt;<![CDATA[]]]]>&gt;<![CDATA[]]>", "]]>]]>"},
      {"]>]]", "<![CDATA[]>]]]]>", "]>]]"},
      // A reader turns CR and CR LF into LF inside CDATA; a reference keeps the CR.
      {"a\r\nb\rc", "<![CDATA[a]]>&#13;<![CDATA[\nb]]>&#13;<![CDATA[c]]>", "a\r\nb\rc"},
      {"tab\tline\n", "<![CDATA[tab\tline\n]]>", "tab\tline\n"},
      {"\0\x01\x1f\xef\xbf\xbe\xef\xbf\xbf!"s, "<![CDATA[\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!]]>",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!"},
      {"a\xff"
       "b\xe2\x82"
       "c\xed\xa0\x80",
       "<![CDATA[a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD]]>", "a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD"},
      // An ill-formed byte between "]]" and ">" leaves nothing to escape.
      {"]]\xff>", "<![CDATA[]]\uFFFD>]]>", "]]\uFFFD>"},
      {"\x7f\xc2\x85 \xc3\xa9 \xf0\x9f\x98\x80", "<![CDATA[\x7f\xc2\x85 \xc3\xa9 \xf0\x9f\x98\x80]]>",
       "\x7f\xc2\x85 \xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const CdataCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::string written = "<r>";
    harness::append_xml_cdata(written, c.input);
    EXPECT_EQ(written, "<r>" + c.written);
    written += "</r>";
    const XmlDocument document = read_xml(written);
    ASSERT_EQ(document.error, "");
    ASSERT_EQ(document.elements.size(), 1u);
    EXPECT_EQ(document.elements[0].text, c.read);
  }
}

}  // namespace
}  // namespace harness_tests

// XML CDATA sections, which GoogleTest's XML file uses for failure texts.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Appends `text` as one or more CDATA sections that an XML reader joins back
// into `text`. Characters XML 1.0 cannot hold and each ill-formed UTF-8
// subsequence become U+FFFD, as in append_xml. "]]>", which would end the
// section, and carriage returns, which a reader would turn into line feeds,
// are written between sections as references.
//   "a]]>b" -> "<![CDATA[a]]]]>&gt;<![CDATA[b]]>"
void append_xml_cdata(std::string& out, std::string_view text);

}  // namespace harness

// Escaping text for the places the harness writes it: debug quotes in failure
// reports, JSON strings and XML. Any bytes go in; what comes out is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Appends `text` as a JSON string literal, quotation marks included. Each
// ill-formed UTF-8 subsequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends `text` as XML 1.0 character data. & < > " ' become entity
// references, carriage return a character reference (a reader would turn it
// into a newline). Characters XML 1.0 cannot hold (C0 controls other than tab,
// newline and carriage return, U+FFFE, U+FFFF) and each ill-formed UTF-8
// subsequence become U+FFFD.
void append_xml_text(std::string& out, std::string_view text);

// Appends `text` as an XML attribute value between double quotation marks,
// escaped as character data is, with tab and newline also as character
// references: a reader would turn them into spaces.
void append_xml_attribute(std::string& out, std::string_view text);

// The escapes as parts of append().
struct JsonString {
  std::string_view text;
  void append_to(std::string& out) const { append_json_string(out, text); }
};
struct XmlText {
  std::string_view text;
  void append_to(std::string& out) const { append_xml_text(out, text); }
};

}  // namespace harness

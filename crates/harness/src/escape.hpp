// Escaping text for the places the harness writes it: debug quotes in failure
// reports, JSON strings and XML. Any bytes go in; what comes out is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Appends `text` as a JSON string literal, quotation marks included. Each
// ill-formed UTF-8 subsequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends `text` as XML 1.0 character data, or as an attribute value between
// double quotation marks when `attribute`. & < > " ' become entity references;
// in attributes tab, newline and carriage return become character references so
// that a reader keeps them, in text only carriage return does. Characters XML 1.0
// cannot hold (C0 controls other than tab, newline and carriage return, U+FFFE,
// U+FFFF) and each ill-formed UTF-8 subsequence become U+FFFD.
void append_xml(std::string& out, std::string_view text, bool attribute);

}  // namespace harness

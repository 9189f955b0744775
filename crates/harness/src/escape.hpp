// Escaping text for the places the harness writes it: debug quotes in failure
// reports and JSON strings. Any bytes go in; what comes out is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Appends `text` as a JSON string literal, quotation marks included. Each
// ill-formed UTF-8 subsequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace harness

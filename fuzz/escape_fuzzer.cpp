// Fuzzes the report escapers with real parsers: whatever bytes go in, the
// JSON string literal parses (nlohmann-json) to the input's characters, each
// ill-formed UTF-8 unit as U+FFFD, and keeps the characters a line-oriented
// or JavaScript reader trips over out of the raw output. The XML escapes of
// text and of attribute values parse (expat) to the input's characters with
// U+FFFD also for those XML 1.0 cannot hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <expat.h>
#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "reference_utf8.hpp"
#include "text/escape.hpp"

namespace {

void check_json_string(std::string_view input) {
  const std::string prefix = "[1,";
  std::string out = prefix;
  harness::append_json_string(out, input);
  fuzz::check(out.starts_with(prefix), "append_json_string changed what was already there");
  const std::string_view literal = std::string_view(out).substr(prefix.size());

  for (const reference::Unit& unit : reference::decode(literal)) {
    fuzz::check(unit.valid, "JSON output is not valid UTF-8");
    fuzz::check(unit.scalar >= 0x20 && unit.scalar != 0x7F && unit.scalar != 0x2028 && unit.scalar != 0x2029,
                "JSON output holds a raw control character, DEL, U+2028 or U+2029");
  }

  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(out + "]");
  } catch (const nlohmann::json::exception& error) {
    fuzz::mismatch(std::string("JSON output does not parse: ") + error.what());
  }
  fuzz::check(parsed.is_array() && parsed.size() == 2 && parsed[1].is_string(), "JSON output is not one string");
  fuzz::check(parsed[1].get<std::string>() == reference::sanitized(input),
              "parsed JSON string differs from the input with U+FFFD for ill-formed units");
}

// The input as an XML reader must see it: ill-formed units and the characters
// XML 1.0 cannot hold (C0 controls but tab, newline, carriage return; U+FFFE,
// U+FFFF) as U+FFFD.
std::string xml_sanitized(std::string_view input) {
  std::string out;
  for (const reference::Unit& unit : reference::decode(input)) {
    const char32_t c = unit.scalar;
    const bool allowed = unit.valid && (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r') && c != 0xFFFE &&
                         c != 0xFFFF;
    reference::append_encoded(out, allowed ? c : U'\uFFFD');
  }
  return out;
}

struct ParsedElement {
  std::string attribute;
  std::string text;
  int elements = 0;
};

void check_xml(std::string_view input) {
  std::string document = "<r a=";
  harness::append_xml_attribute(document, input);
  document += '>';
  harness::append_xml_text(document, input);
  document += "</r>";

  const auto parser = XML_ParserCreate("UTF-8");
  fuzz::check(parser != nullptr, "XML_ParserCreate failed");
  ParsedElement parsed;
  XML_SetUserData(parser, &parsed);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char*, const XML_Char** attributes) {
        auto& element = *static_cast<ParsedElement*>(data);
        ++element.elements;
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          if (std::string_view(attributes[i]) == "a") element.attribute = attributes[i + 1];
        }
      },
      [](void*, const XML_Char*) {});
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    static_cast<ParsedElement*>(data)->text.append(text, static_cast<std::size_t>(length));
  });
  const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  fuzz::check(ok, "XML output does not parse: " + error);
  fuzz::check(parsed.elements == 1, "XML output holds more than the one element");
  const std::string expected = xml_sanitized(input);
  fuzz::check(parsed.attribute == expected, "parsed XML attribute differs from the sanitized input");
  fuzz::check(parsed.text == expected, "parsed XML text differs from the sanitized input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_json_string(input);
  check_xml(input);
  return 0;
}

// Fuzzes the report escapers with real parsers: whatever bytes go in, the
// JSON string literal parses (nlohmann-json) to the input's characters, each
// ill-formed UTF-8 unit as U+FFFD, and keeps the characters a line-oriented
// or JavaScript reader trips over out of the raw output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "escape.hpp"
#include "fuzz_check.hpp"
#include "reference_utf8.hpp"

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

// The XML escaper joins here once the harness has one: its text and attribute
// forms parsed with expat, compared against the same sanitized input.

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_json_string(input);
  return 0;
}

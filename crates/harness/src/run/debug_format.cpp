// The out-of-line half of the debug form: numbers, addresses, bytes, type
// names and the standard library's values, and what needs string streams.
#include "harness/debug_format.hpp"

#include <array>
#include <charconv>
#include <sstream>

#include "harness/detail/compare.hpp"

namespace harness::detail {
namespace {

// Without a format or precision, std::to_chars writes the fewest digits that read back as the same
// value, whatever the locale: 0.1 gives "0.1", not "0.1000000". It writes no terminating null, so
// the string is built from the pointer range.
template <class T>
std::string chars_of(T value) {
  std::array<char, 128> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return {digits.data(), end};
}

std::string address_text(const void* address) {
  if (address == nullptr) return "nullptr";
  std::array<char, 32> digits{};
  const auto end =
      std::to_chars(digits.data(), digits.data() + digits.size(), reinterpret_cast<std::uintptr_t>(address), 16).ptr;
  return "0x" + std::string(digits.data(), end);
}

// Bytes come in memory order, none left out: the two bytes 0x0A 0xFF give "2-byte object <0A FF>",
// and a size of 0 gives "0-byte object <>" without reading `bytes`.
std::string bytes_text(const unsigned char* bytes, std::size_t size) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out = chars_of(static_cast<unsigned long long>(size));
  out += "-byte object <";
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    out += hex[bytes[i] >> 4U];
    out += hex[bytes[i] & 0xFU];
  }
  out += '>';
  return out;
}

// Cuts the name out of a compiler's function signature: "[with T = ns::Color]" gives "ns::Color".
// A signature without the marker falls back to "enum".
std::string type_name_of(std::string_view signature) {
  // GCC: "... type_signature() [with T = NAME]", Clang: "... [T = NAME]".
  constexpr std::string_view marker = "T = ";
  const std::size_t start = signature.find(marker);
  if (start == std::string_view::npos) return "enum";
  std::string_view name = signature.substr(start + marker.size());
  // The last bracket closes the list, so a name with brackets of its own stays whole: "T = int
  // [3]]" gives "int [3]".
  std::size_t end = name.rfind(']');
  if (end == std::string_view::npos) end = name.size();
  name = name.substr(0, end);
  // GCC may list further substitutions after the first, set off by "; ".
  if (const std::size_t more = name.find("; "); more != std::string_view::npos) name = name.substr(0, more);
  // As the demangler and Clang name an unnamed namespace, whichever compiler built the test.
  std::string out(name);
  constexpr std::string_view gcc_unnamed = "{anonymous}";
  // The search can resume at the replaced spot because the new text does not contain the old;
  // nested unnamed namespaces are each renamed.
  for (std::size_t at = out.find(gcc_unnamed); at != std::string::npos; at = out.find(gcc_unnamed, at))
    out.replace(at, gcc_unnamed.size(), "(anonymous namespace)");
  return out;
}

std::string error_code_text(const char* category, int value, const std::string& message) {
  std::string out = category;
  out += ':';
  out += chars_of(value);
  out += " (";
  out += message;
  out += ')';
  return out;
}

// Appends the unit to a count already in text: "5" with 1/1000 gives "5ms", with 1/3 "5[1/3]s",
// with 86400/1 "5[86400]s". The match is exact, so the ratio has to be in lowest terms: 2/2000
// would read "[2/2000]s", not "ms".
std::string duration_text(std::string count, std::intmax_t num, std::intmax_t den) {
  struct Unit {
    std::intmax_t num;
    std::intmax_t den;
    std::string_view suffix;
  };
  static constexpr std::array<Unit, 9> units{{{1, 1'000'000'000'000'000'000, "as"},
                                              {1, 1'000'000'000'000'000, "fs"},
                                              {1, 1'000'000'000'000, "ps"},
                                              {1, 1'000'000'000, "ns"},
                                              {1, 1'000'000, "us"},
                                              {1, 1'000, "ms"},
                                              {1, 1, "s"},
                                              {60, 1, "min"},
                                              {3600, 1, "h"}}};
  for (const Unit& unit : units) {
    if (unit.num == num && unit.den == den) return count += unit.suffix;
  }
  count += '[';
  count += chars_of(num);
  if (den != 1) {
    count += '/';
    count += chars_of(den);
  }
  count += "]s";
  return count;
}

}  // namespace

void put(Out& out, Text text) { out.text += std::string_view(text); }
void put_quoted(Out& out, Text text) { out.text += quote(text); }
void put_number(Out& out, long long value) { out.text += chars_of(value); }
void put_number(Out& out, unsigned long long value) { out.text += chars_of(value); }
void put_number(Out& out, double value) { out.text += chars_of(value); }
// Kept apart from double because the shortest digits depend on the type: 0.1f reads "0.1" here,
// but "0.10000000149011612" once widened.
void put_number(Out& out, float value) { out.text += chars_of(value); }
void put_number(Out& out, long double value) { out.text += chars_of(value); }
void put_address(Out& out, const void* address) { out.text += address_text(address); }
void put_bytes(Out& out, const unsigned char* bytes, std::size_t size) { out.text += bytes_text(bytes, size); }
void put_type_name(Out& out, const char* signature) { out.text += type_name_of(signature); }
void put_error_code(Out& out, const char* category, int value, Text message) {
  out.text += error_code_text(category, value, std::string(message));
}
// The count must already be the last thing in `out`, since the unit goes directly after it.
void put_duration_unit(Out& out, std::intmax_t num, std::intmax_t den) {
  out.text = duration_text(std::move(out.text), num, den);
}

// Ends after the label's ": ", so that whatever is put next becomes its value.
void put_label(Out& out, Text label) { out.text += difference_line(label, ""); }
// Sizes 3 and 4 add a new line reading "  size: 3 vs 4", the label padded to six characters.
void put_sizes(Out& out, unsigned long long left, unsigned long long right) {
  out.text += difference_line("size", number_text(left) + " vs " + number_text(right));
}

// Compares bytes, case included; an empty `part` holds for every kind.
bool text_holds(TextCheck kind, Text whole, Text part) noexcept {
  const std::string_view text(whole);
  if (kind == TextCheck::Contains) return text.find(std::string_view(part)) != std::string_view::npos;
  if (kind == TextCheck::StartsWith) return text.starts_with(std::string_view(part));
  return text.ends_with(std::string_view(part));
}

// A fresh stream for each value keeps one value's formatting flags from reaching the next, and
// `out` is unchanged if `write` throws.
void put_streamed(Out& out, void (*write)(std::ostream&, const void*), const void* value) {
  std::ostringstream stream;
  write(stream, value);
  out.text += std::move(stream).str();
}

std::string number_text(long long value) { return chars_of(value); }
std::string number_text(unsigned long long value) { return chars_of(value); }
std::string number_text(double value) { return chars_of(value); }

}  // namespace harness::detail

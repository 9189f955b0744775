// The escapes: each walks its text as UTF-8 and writes every character as it
// is, escaped, or as U+FFFD.
#include "text/escape.hpp"

#include <algorithm>

#include <utf8/utf8.hpp>

#include "harness/debug_format.hpp"
#include "text/append.hpp"

namespace harness {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex(std::string& out, unsigned value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex_digits[(value >> shift) & 0xF];
}

void append_replacement_character(std::string& out) {
  char bytes[utf8::max_encoded_length];
  out.append(bytes, utf8::encode(utf8::replacement_character, bytes));
}

// "\u{1b}": a control character in the debug form, in as many hex digits as it needs.
void append_braced_escape(std::string& out, char32_t c) {
  out += "\\u{";
  append_hex(out, c, c < 0x10 ? 1 : 2);
  out += '}';
}

// Calls `each(unit, bytes)` for every UTF-8 unit of `text` in order, `bytes`
// being the unit's own: what an escape copies when the unit needs none.
template <class Each>
void for_each_unit(std::string_view text, Each each) {
  std::size_t offset = 0;
  utf8::for_each(text, [&](utf8::Decoded unit) {
    each(unit, text.substr(offset, unit.length));
    offset += unit.length;
    return true;
  });
}

// The two-character escape shared by both forms, or 0.
constexpr char short_escape(char32_t c) noexcept {
  switch (c) {
    case U'"': return '"';
    case U'\\': return '\\';
    case U'\n': return 'n';
    case U'\r': return 'r';
    case U'\t': return 't';
    default: return 0;
  }
}

// Both XML forms: an attribute is quoted and keeps its tab and newline as
// references, which a reader would otherwise turn into spaces.
void append_xml(std::string& out, std::string_view text, bool attribute) {
  if (attribute) out += '"';
  for_each_unit(text, [&](utf8::Decoded unit, std::string_view bytes) {
    const char32_t c = unit.scalar;
    if (!unit.valid || !xml_can_hold(c)) {
      append_replacement_character(out);
    } else if (c == U'&') {
      out += "&amp;";
    } else if (c == U'<') {
      out += "&lt;";
    } else if (c == U'>') {
      out += "&gt;";
    } else if (c == U'"') {
      out += "&quot;";
    } else if (c == U'\'') {
      out += "&apos;";
    } else if (c == U'\r' || (attribute && (c == U'\t' || c == U'\n'))) {
      out += "&#";
      append_number(out, c);
      out += ';';
    } else {
      out += bytes;
    }
  });
  if (attribute) out += '"';
}

// What append_escaped escapes besides the other control characters and ill-formed bytes.
struct Escapes {
  bool quotes;       // quotation marks and backslashes, as in a quoted literal
  bool line_breaks;  // newlines and tabs
};

// The debug form's escapes, used by quote() and by the console: each control
// character (C0, DEL, C1) as \n, \r, \t, \0 or \u{HEX}, each ill-formed UTF-8
// byte as \xNN.
void append_escaped(std::string& out, std::string_view text, Escapes escapes) {
  for_each_unit(text, [&](utf8::Decoded unit, std::string_view bytes) {
    const char32_t c = unit.scalar;
    if (!unit.valid) {
      for (const char byte : bytes) {
        out += "\\x";
        append_hex(out, static_cast<unsigned char>(byte), 2);
      }
    } else if ((c == U'"' || c == U'\\') && !escapes.quotes) {
      out += static_cast<char>(c);
    } else if ((c == U'\n' || c == U'\t') && !escapes.line_breaks) {
      out += static_cast<char>(c);
    } else if (const char escape = short_escape(c)) {
      out += '\\';
      out += escape;
    } else if (c == 0) {
      out += "\\0";
    } else if (is_control_character(c)) {
      append_braced_escape(out, c);
    } else {
      out += bytes;
    }
  });
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  append_escaped(out, text, {.quotes = true, .line_breaks = true});
  out += '"';
  return out;
}

std::string shown(std::string_view argument) {
  std::string out;
  append_escaped(out, argument, {.quotes = true, .line_breaks = true});
  return out;
}

void append_console_text(std::string& out, std::string_view text, ConsoleText kind) {
  // Names are mostly printable ASCII, which needs no decoding: a report of many tests stays cheap.
  if (std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; })) {
    out += text;
    return;
  }
  append_escaped(out, text, {.quotes = false, .line_breaks = kind == ConsoleText::Line});
}

void append_console_line(std::string& out, std::string_view text) { append_console_text(out, text, ConsoleText::Line); }

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for_each_unit(text, [&](utf8::Decoded unit, std::string_view bytes) {
    if (!unit.valid) {
      append_replacement_character(out);
    } else if (const char escape = short_escape(unit.scalar)) {
      out += '\\';
      out += escape;
    } else if (unit.scalar < 0x20 || unit.scalar == 0x7F || unit.scalar == 0x2028 || unit.scalar == 0x2029) {
      // Control characters must be escaped; DEL, U+2028 and U+2029 are escaped
      // too so the line stays safe for JavaScript and line-oriented readers.
      out += "\\u";
      append_hex(out, unit.scalar, 4);
    } else {
      out += bytes;
    }
  });
  out += '"';
}

void append_xml_text(std::string& out, std::string_view text) { append_xml(out, text, false); }

void append_xml_attribute(std::string& out, std::string_view text) { append_xml(out, text, true); }

void append_xml_cdata(std::string& out, std::string_view text) {
  constexpr std::string_view open_section = "<![CDATA[";
  constexpr std::string_view close_section = "]]>";
  out += open_section;
  for_each_unit(text, [&](utf8::Decoded unit, std::string_view bytes) {
    if (!unit.valid || !xml_can_hold(unit.scalar)) {
      append_replacement_character(out);
    } else if (unit.scalar == U'\r') {
      out += close_section;
      out += "&#13;";
      out += open_section;
    } else if (unit.scalar == U'>' && out.ends_with("]]")) {
      // The "]]" so far stays in the section; ">" goes after it.
      out += close_section;
      out += "&gt;";
      out += open_section;
    } else {
      out += bytes;
    }
  });
  out += close_section;
}

void append_tap_text(std::string& out, std::string_view text) {
  for_each_unit(text, [&](utf8::Decoded unit, std::string_view bytes) {
    const char32_t c = unit.scalar;
    if (!unit.valid) {
      append_replacement_character(out);
    } else if (c == U'#' || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (is_control_character(c) && c != U'\t') {
      append_braced_escape(out, c);
    } else {
      out += bytes;
    }
  });
}

void append_yaml_string(std::string& out, std::string_view text) {
  std::string json;
  append_json_string(json, text);
  for_each_unit(json, [&](utf8::Decoded unit, std::string_view bytes) {
    const char32_t c = unit.scalar;
    if ((c >= 0x80 && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) {
      out += "\\u";
      append_hex(out, c, 4);
    } else {
      out += bytes;
    }
  });
}

}  // namespace harness

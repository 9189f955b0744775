// Escaping text for the places the harness writes it: debug quotes in failure
// reports and error messages, the console, JSON strings, XML, TAP lines and
// YAML. Any bytes go in; what comes out is valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// C0, DEL or C1: the characters a terminal may act on instead of showing.
constexpr bool is_control_character(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// An argument as an error message shows it: control characters and ill-formed
// UTF-8 escaped, so that the message stays one line and cannot drive the terminal.
//   shown("a\nb") == "a\\nb"
std::string shown(std::string_view argument);

enum class ConsoleText : std::uint8_t {
  Line,   // a name or a file name: stays on its line, newlines and tabs escaped too
  Lines,  // a message: its newlines and tabs are kept
};

// Appends `text` for a terminal, which must not be driven by it: control
// characters (C0, DEL, C1) escaped as quote() escapes them, each ill-formed
// UTF-8 byte as \xNN, and the rest, quotation marks and backslashes included,
// as it is.
//   append_console_text(out, "bell\a \"x\"\n", ConsoleText::Line) appends  bell\u{7} "x"\n
//   append_console_text(out, "bell\a \"x\"\n", ConsoleText::Lines) appends bell\u{7} "x" and a newline
void append_console_text(std::string& out, std::string_view text, ConsoleText kind);
// append_console_text(out, text, ConsoleText::Line), as a plain function for
// the places that take an escape by address.
void append_console_line(std::string& out, std::string_view text);

// Appends `text` as a JSON string literal, quotation marks included. Each
// ill-formed UTF-8 subsequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// The characters XML 1.0 can hold: all but the C0 controls other than tab,
// newline and carriage return, and U+FFFE and U+FFFF. The XML forms below
// write U+FFFD for any other, as for each ill-formed UTF-8 subsequence.
constexpr bool xml_can_hold(char32_t c) noexcept {
  return (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r') && c != 0xFFFE && c != 0xFFFF;
}

// Appends `text` as XML 1.0 character data. & < > " ' become entity
// references, carriage return a character reference (a reader would turn it
// into a newline).
void append_xml_text(std::string& out, std::string_view text);

// Appends `text` as an XML attribute value between double quotation marks,
// escaped as character data is, with tab and newline also as character
// references: a reader would turn them into spaces.
void append_xml_attribute(std::string& out, std::string_view text);

// Appends `text` as one or more CDATA sections that an XML reader joins back
// into `text`. "]]>", which would end the section, and carriage returns, which
// a reader would turn into line feeds, are written between sections as references.
//   "a]]>b" -> "<![CDATA[a]]]]>&gt;<![CDATA[b]]>"
void append_xml_cdata(std::string& out, std::string_view text);

// Appends `text` for a TAP description, a directive's reason or a bail-out
// reason: '#' and '\' escaped with '\' as TAP 14 asks, so that no '#' in a
// name starts a directive; and kept on one line of valid UTF-8 that cannot
// drive a terminal: line breaks become "\n" and "\r", other control
// characters "\u{1b}", each ill-formed UTF-8 subsequence U+FFFD. A reader
// keeps a '\' before any other character, and a '\' of the text is always
// doubled, so these forms cannot be mistaken for the text's own.
void append_tap_text(std::string& out, std::string_view text);

// Appends `text` as a YAML double-quoted scalar: JSON's string form, which is
// YAML 1.2, with the characters YAML does not allow unescaped (C1 controls,
// U+FFFE, U+FFFF) escaped as well.
void append_yaml_string(std::string& out, std::string_view text);

// The escapes as parts of append().
struct JsonString {
  std::string_view text;
  void append_to(std::string& out) const { append_json_string(out, text); }
};
struct ConsoleLine {
  std::string_view text;
  void append_to(std::string& out) const { append_console_text(out, text, ConsoleText::Line); }
};
struct ConsoleLines {
  std::string_view text;
  void append_to(std::string& out) const { append_console_text(out, text, ConsoleText::Lines); }
};
struct XmlText {
  std::string_view text;
  void append_to(std::string& out) const { append_xml_text(out, text); }
};
// ` name="value"`, the value escaped.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
  void append_to(std::string& out) const {
    out += ' ';
    out += name;
    out += '=';
    append_xml_attribute(out, value);
  }
};

}  // namespace harness

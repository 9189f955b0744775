/*
 * Builds a flat list of elements from expat's callbacks, in the order of their start tags. A stack
 * of indexes ties each end tag and piece of text to its element, and a parse error leaves its
 * message beside the elements read so far.
 */
#include "xml_reader.hpp"

#include <expat.h>

namespace harness_tests {
namespace {

struct Reading {
  XmlDocument document;
  std::vector<std::size_t> open;  // indexes of the elements not yet closed
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<Reading*>(data);
  XmlElement element{name, {}, {}};
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) element.attributes[a[0]] = a[1];
  // Taken before the push, this is the index the new element will have; unlike a pointer, it
  // survives reallocation.
  reading.open.push_back(reading.document.elements.size());
  reading.document.elements.push_back(std::move(element));
}

void on_end(void* data, const XML_Char*) { static_cast<Reading*>(data)->open.pop_back(); }

void on_text(void* data, const XML_Char* text, int length) {
  auto& reading = *static_cast<Reading*>(data);
  if (!reading.open.empty()) {
    // expat may split one run of text over several calls, so the pieces are appended.
    reading.document.elements[reading.open.back()].text.append(text, static_cast<std::size_t>(length));
  }
}

}  // namespace

XmlDocument read_xml(std::string_view document) {
  Reading reading;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) != XML_STATUS_OK) {
    reading.document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return std::move(reading.document);
}

}  // namespace harness_tests

// Reading XML with expat, to check that a report is well-formed and to see
// the text and attribute values a reader gets from it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness_tests {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the character data directly inside, CDATA sections joined in
};

struct XmlDocument {
  std::string error;                 // empty when the document is well-formed
  std::vector<XmlElement> elements;  // in document order
};

XmlDocument read_xml(std::string_view document);

}  // namespace harness_tests

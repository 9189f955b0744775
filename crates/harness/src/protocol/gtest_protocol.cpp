// Naming and making the files of GoogleTest's protocol.
#include "protocol/gtest_protocol.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace harness {

// A path that names a file, such as "out/report.txt", is returned unchanged whatever the format;
// the extension is added only to the default name or the program's name.
std::string gtest_output_path(GtestOutputFormat format, std::string_view path, std::string_view program) {
  std::string file(path);
  if (file.empty()) file = "test_detail";
  else if (file.ends_with('/')) file += program;
  else return file;
  file += format == GtestOutputFormat::Xml ? ".xml" : ".json";
  return file;
}

bool create_parent_directories(const std::string& path, std::string& error) {
  // The search starts at 1 to pass over a leading '/', and the part after the last slash is not
  // made: "/a/b/c.xml" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace harness

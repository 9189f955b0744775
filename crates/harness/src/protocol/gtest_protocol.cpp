// Naming and making the files of GoogleTest's protocol.
#include "protocol/gtest_protocol.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/escape.hpp"

namespace harness {

std::string gtest_output_path(GtestOutputFormat format, std::string_view path, std::string_view program) {
  std::string file(path);
  if (file.empty()) file = "test_detail";
  else if (file.ends_with('/')) file += program;
  else return file;
  file += format == GtestOutputFormat::Xml ? ".xml" : ".json";
  return file;
}

bool create_parent_directories(const std::string& path, std::string& error) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool create_shard_status_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "error: cannot create the shard status file '%s': %s\n", shown(path).c_str(),
                 std::strerror(error));
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace harness

// Files the tests write and read back: a fixture's log file, a folder of a
// test's files, a golden report.
#pragma once

#include <string>
#include <string_view>

namespace harness_tests {

// The whole file at `path`; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);
// Replaces the file at `path` with `text`; throws std::runtime_error on failure.
void write_file(const std::string& path, const std::string& text);

// A fresh path in the temporary directory for a test's output file, unique to
// this process and `name`.
std::string temporary_path(const std::string& name);

// A folder of its own at temporary_path(`name`) for a test's files, made
// empty and removed with them.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& name);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The path of `name` in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The path of golden/`name`, a committed report (golden/README.md).
std::string golden_path(const std::string& name);
// The text of golden/`name`, for `report` to be compared with. Under
// HARNESS_UPDATE_GOLDEN=1, as the update_harness_golden target runs the
// tests, the file is first rewritten from `report`.
std::string golden_report(const std::string& name, const std::string& report);
// What a failed comparison with a golden report adds to its message.
inline constexpr std::string_view regenerate_golden =
    "regenerate with: cmake --build --preset <preset> --target update_harness_golden";

}  // namespace harness_tests

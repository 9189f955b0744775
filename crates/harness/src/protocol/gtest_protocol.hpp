// The files of GoogleTest's protocol that a run writes besides its reports:
// where --gtest_output puts the XML or JSON file, and the shard status file
// that tells a sharding runner the executable honours GTEST_TOTAL_SHARDS.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_line.hpp"

namespace harness {

// The file --gtest_output names, as GoogleTest reads it: test_detail.xml (or
// .json) in the working directory when no path is given, PROGRAM.xml inside
// a path that ends in '/', else the path itself.
//   gtest_output_path(GtestOutputFormat::Json, "out/", "dashboard_tests") == "out/dashboard_tests.json"
std::string gtest_output_path(GtestOutputFormat format, std::string_view path, std::string_view program);

// Creates the directories above `path` that do not exist yet, as GoogleTest
// does for its report file; false, with `error` set to the failure, when one
// cannot be made.
bool create_parent_directories(const std::string& path, std::string& error);

}  // namespace harness

// The files a run keeps for its test runner, in process. What the runner's
// variables set is in command_line_environment_tests.cpp, whole runs under a
// runner's environment in end_to_end/runner_environment_tests.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "protocol/runner_files.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(RunnerFiles, MarkTheRunWhileItLasts) {
  const TemporaryFolder folder("runner_files");
  // Text already in the file, so that the comparison at the end shows the run's lines being
  // appended after it and not replacing it.
  write_file(folder / "warnings", "earlier\n");
  write_file(folder / "status", "");
  ::timespec epoch[2] = {{0, 0}, {0, 0}};
  // Both timestamps go back to second 0 of 1970. The file exists already and is empty, so its
  // modification time is what shows whether create_shard_status_files touched it: opening it
  // without changing it would leave tv_sec at 0.
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "status").c_str(), epoch, 0), 0);
  const harness::RunnerRequest request{.shard_status_file = folder / "status",
                                       .premature_exit_file = folder / "premature",
                                       .warnings_file = folder / "warnings",
                                       .warnings = {"one", "two"}};
  // Capture has to start before the object is built, since the request's own warnings are expected
  // in the output ahead of "three".
  testing::internal::CaptureStderr();
  {
    // The inner block sets the object's lifetime: the premature-exit file is there while it lasts
    // and gone once the block closes, so the later checks must stay outside.
    const harness::RunnerFiles files(request);
    EXPECT_TRUE(exists(folder / "premature"));
    EXPECT_TRUE(files.create_shard_status_files(request));
    files.warn("three");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: one\nwarning: two\nwarning: three\n");
  EXPECT_FALSE(exists(folder / "premature"));
  EXPECT_EQ(read_file(folder / "warnings"), "earlier\nwarning: one\nwarning: two\nwarning: three\n");
  struct stat status {};
  ASSERT_EQ(::stat((folder / "status").c_str(), &status), 0);
  EXPECT_GT(status.st_mtim.tv_sec, 0) << "the status file was not touched";
}

TEST(RunnerFiles, ReportARefusalWithoutTouchingTheStatusFile) {
  const TemporaryFolder folder("runner_refusal");
  const harness::RunnerRequest request{.shard_status_file = folder / "status",
                                       .premature_exit_file = folder / "premature",
                                       .warnings_file = folder / "warnings",
                                       .error = "bad shard"};
  testing::internal::CaptureStderr();
  { const harness::RunnerFiles files(request); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: bad shard\n");
  EXPECT_EQ(read_file(folder / "warnings"), "error: bad shard\n");
  // Nothing here calls create_shard_status_files, so this shows that the object's lifetime alone
  // does not make the status file.
  EXPECT_FALSE(exists(folder / "status"));
  EXPECT_FALSE(exists(folder / "premature"));
}

// The premature-exit file is the runner's check on the harness, which goes on
// without it; a shard status file the runner asked for and cannot have is an error.
TEST(RunnerFiles, WarnWhenAFileCannotBeMade) {
  const TemporaryFolder folder("runner_unwritable");
  // This folder is never created, so making a file under it fails with ENOENT, even for root, whom
  // permission bits would not stop.
  const std::string missing = folder / "missing";
  const harness::RunnerRequest request{.shard_status_file = missing + "/status",
                                       .premature_exit_file = missing + "/premature"};
  testing::internal::CaptureStderr();
  {
    const harness::RunnerFiles files(request);
    EXPECT_FALSE(files.create_shard_status_files(request));
  }
  // The order matters: the warning comes from the object's construction, the error from the later
  // call that returned false.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: cannot create TEST_PREMATURE_EXIT_FILE '" + missing +
                                                        "/premature': No such file or directory\n"
                                                        "error: cannot create TEST_SHARD_STATUS_FILE '" +
                                                        missing + "/status': No such file or directory\n");
}

}  // namespace
}  // namespace harness_tests

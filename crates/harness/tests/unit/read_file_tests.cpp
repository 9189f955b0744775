// read_text_file against the bytes actually in the file: regular files around
// the sizes its buffer grows at, a /proc file and a FIFO that report no size,
// and the descriptors it leaves behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "harness/read_file.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

// `size` bytes of lines of ASCII text.
std::string text_of_size(std::size_t size) {
  std::string text(size, '\n');
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 64 != 63) text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

class ReadTextFile : public testing::TestWithParam<std::size_t> {};

TEST_P(ReadTextFile, ReturnsExactlyTheFilesBytes) {
  const std::string path = temporary_path("read_" + std::to_string(GetParam()) + ".txt");
  const std::string text = text_of_size(GetParam());
  write_file(path, text);
  const auto read = harness::read_text_file(path.c_str());
  std::remove(path.c_str());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->size(), text.size());
  EXPECT_TRUE(*read == text);  // not EXPECT_EQ: a megabyte would be printed on failure
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadTextFile, testing::Values(0, 1, 5, 4095, 4096, 4097, std::size_t{1} << 20));

// /proc files report a size of 0 whatever they hold.
TEST(ReadTextFile, ReadsAProcFileWhole) {
  const auto read = harness::read_text_file("/proc/self/cmdline");
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_FALSE(read->empty());
  EXPECT_EQ(*read, read_file("/proc/self/cmdline"));
}

// A FIFO whose writer delivers more than a page in pieces, with pauses between
// them: the read waits for each piece and ends when the writer closes.
TEST(ReadTextFile, WaitsForASlowWriterOfAFifo) {
  const std::string path = temporary_path("read.fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // A reader held open lets the writer open at once, and keeps the data
  // written before read_text_file opens its own end.
  const int keeper = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(keeper, 0);
  const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string text = text_of_size(6 * 1024);
  std::thread slow_writer([&] {
    for (std::size_t offset = 0; offset < text.size(); offset += 1024) {
      std::this_thread::sleep_for(std::chrono::milliseconds(offset == 0 ? 100 : 20));
      EXPECT_EQ(::write(writer, text.data() + offset, 1024), 1024);
    }
    ::close(writer);
  });
  const auto read = harness::read_text_file(path.c_str());
  slow_writer.join();
  ::close(keeper);
  std::remove(path.c_str());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, text);
}

class ReadTextPipe : public testing::TestWithParam<std::size_t> {};

// A pipe reports no size: it is read to its end up to the limit, the limit
// itself included, and refused one byte past it.
TEST_P(ReadTextPipe, IsReadUpToTheLimitAndRefusedPastIt) {
  const std::size_t size = GetParam();
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const std::string text = text_of_size(size);
  std::thread writer([&] {
    for (std::size_t offset = 0; offset < text.size();) {
      const ssize_t n = ::write(ends[1], text.data() + offset, text.size() - offset);
      if (n <= 0) break;  // the reader gave up
      offset += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
  const auto read = harness::read_text_file(path.c_str());
  ::close(ends[0]);  // a writer still blocked then sees the pipe broken
  writer.join();
  if (size <= harness::max_text_file_size) {
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(read->size(), size);
    EXPECT_TRUE(*read == text);
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, std::errc::file_too_large);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadTextPipe,
                         testing::Values(harness::max_text_file_size - 1, harness::max_text_file_size,
                                         harness::max_text_file_size + 1));

std::size_t open_descriptors() {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return 0;
  std::size_t count = 0;
  while (::readdir(directory) != nullptr) ++count;
  ::closedir(directory);
  return count;
}

// Read or refused for its bytes, a file leaves no descriptor open.
TEST(ReadTextFile, LeavesNoDescriptorOpen) {
  const std::string valid = temporary_path("valid.txt");
  const std::string invalid = temporary_path("invalid.txt");
  write_file(valid, "valid\n");
  write_file(invalid, "in\xffvalid\n");
  const std::size_t before = open_descriptors();
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(harness::read_text_file(valid.c_str()).has_value());
    EXPECT_FALSE(harness::read_text_file(invalid.c_str()).has_value());
  }
  EXPECT_EQ(open_descriptors(), before);
  std::remove(valid.c_str());
  std::remove(invalid.c_str());
}

}  // namespace
}  // namespace harness_tests

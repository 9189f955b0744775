// The test protocols' environment variables: reading them into a run's
// options and keeping the files a test runner watches.
#include "environment.hpp"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expected>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "escape.hpp"
#include "output.hpp"

namespace harness {
namespace {

using Shard = std::pair<std::uint32_t, std::uint32_t>;  // K of N, as --partition has it

// The JUnit report's name until the run ends, beside XML_OUTPUT_FILE.
constexpr const char* partial_suffix = ".partial";

// Nothing when the variable is unset or empty.
std::optional<std::string> value_of(const Environment& environment, std::string_view name) {
  const std::optional<std::string_view> value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  // Copied, so that the result does not hang on the storage behind the environment's view.
  return std::string(*value);
}

// The whole text must be decimal digits that fit 32 bits. "4x" stops before its end, "4294967296"
// is out of range, and "", "+4" and " 4" do not parse; all of these give nothing, while "007"
// gives 7.
std::optional<std::uint32_t> whole_number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value comes from outside and is escaped by shown(); the other two arguments are the callers'
// own text and go in as they are.
std::string invalid_value(std::string_view variable, std::string_view value, std::string_view expected) {
  return "invalid value '" + shown(value) + "' for " + std::string(variable) + ": expected " +
         std::string(expected);
}

// The shard the two variables name, nothing when neither is set, or why they name none.
std::expected<std::optional<Shard>, std::string> shard_of(const std::optional<std::string>& total,
                                                          const std::optional<std::string>& index) {
  // This is success with an empty optional, which callers must tell apart from the error cases
  // below.
  if (!total && !index) return std::nullopt;
  if (!total) {
    return std::unexpected("TEST_SHARD_INDEX is set, to '" + shown(*index) + "', but TEST_TOTAL_SHARDS is not");
  }
  if (!index) {
    return std::unexpected("TEST_TOTAL_SHARDS is set, to '" + shown(*total) + "', but TEST_SHARD_INDEX is not");
  }
  const auto n = whole_number(*total);
  // Zero is refused here, before the index is looked at, so that *n - 1 in the message below
  // cannot wrap around.
  if (!n || *n == 0) {
    return std::unexpected(invalid_value("TEST_TOTAL_SHARDS", *total, "a whole number from 1 to 4294967295"));
  }
  const auto i = whole_number(*index);
  if (!i || *i >= *n) {
    return std::unexpected(invalid_value("TEST_SHARD_INDEX", *index,
                                         "a whole number from 0 to " + std::to_string(*n - 1) +
                                             ", one less than TEST_TOTAL_SHARDS"));
  }
  // The variables count from 0 and the partition from 1: index 0 of 4 becomes 1/4 and index 3
  // becomes 4/4. The sum cannot overflow, since the index is below the total.
  return Shard{*i + 1, *n};
}

// Creates the file, or updates its time when it exists; the errno of a failure, else 0.
int touch(const std::string& path) {
  // Without O_TRUNC, an existing file keeps its contents.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // A null time pointer sets both access and modification time to now. The errno is saved before
  // close(), which may change it.
  const int error = ::futimens(fd, nullptr) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::string cannot(std::string_view what, std::string_view variable, const std::string& path, int error) {
  return "cannot " + std::string(what) + " " + std::string(variable) + " '" + shown(path) +
         "': " + std::strerror(error);
}

}  // namespace

// Runs after the command line is parsed, since it fills only what options leaves open and warns
// about the rest. It touches no files: names, warnings and a possible error go into the request,
// which RunnerFiles acts on.
RunnerRequest read_runner_environment(Options& options, const Environment& environment) {
  RunnerRequest request;
  request.premature_exit_file = value_of(environment, "TEST_PREMATURE_EXIT_FILE").value_or("");
  request.warnings_file = value_of(environment, "TEST_WARNINGS_OUTPUT_FILE").value_or("");

  const auto total = value_of(environment, "TEST_TOTAL_SHARDS");
  const auto index = value_of(environment, "TEST_SHARD_INDEX");
  // Bazel exports GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX with the same
  // values, which the command line has already read as the partition: a
  // partition that agrees with the shard is the shard, not an override.
  const auto shard = shard_of(total, index);
  // The checks go from outside in: no error, then a shard present, then equal pairs. Total 4 and
  // index 1 make 2/4, which agrees with --partition 2/4 but not with 3/4.
  const bool agrees = shard && *shard && options.selection.partition == **shard;
  // Values that name no shard also end here when a partition is given, so they cost a warning
  // rather than the run.
  if (options.selection.partition && (total || index) && !agrees) {
    request.warnings.emplace_back("TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given");
  } else if (!shard) {
    request.error = shard.error();
  } else if (*shard) {
    // If a partition was given, it equals the shard by now, so this changes nothing. The status
    // file is requested in this branch alone, so a shard that was overridden does not get it
    // touched.
    options.selection.partition = **shard;
    request.shard_status_file = value_of(environment, "TEST_SHARD_STATUS_FILE").value_or("");
  }

  if (auto filter = value_of(environment, "TESTBRIDGE_TEST_ONLY")) {
    if (options.selection.filters.empty()) {
      // The value becomes one filter, whole and unsplit.
      options.selection.filters.push_back(std::move(*filter));
    } else {
      request.warnings.emplace_back("TESTBRIDGE_TEST_ONLY is ignored: a FILTER is given");
    }
  }

  if (auto junit_file = value_of(environment, "XML_OUTPUT_FILE")) {
    if (options.logfile) {
      request.warnings.emplace_back("XML_OUTPUT_FILE is ignored: --logfile is given");
    } else {
      request.junit_file = std::move(*junit_file);
    }
  }
  return request;
}

RunnerFiles::RunnerFiles(const RunnerRequest& request)
    : premature_exit_file_(request.premature_exit_file),
      warnings_file_(request.warnings_file),
      junit_file_(request.junit_file) {
  // Comes first, so that a run dying at any later point leaves the file behind.
  if (!premature_exit_file_.empty()) {
    if (const int error = touch(premature_exit_file_)) {
      warn(cannot("create", "TEST_PREMATURE_EXIT_FILE", premature_exit_file_, error));
      // With the name cleared, the destructor does not try to remove a file that could not be set
      // up.
      premature_exit_file_.clear();
    }
  }
  for (const std::string& warning : request.warnings) warn(warning);
  if (request.error) {
    write("error", *request.error);
    // With an error there is no shard to run, so no status file is touched.
    return;
  }
  if (!request.shard_status_file.empty()) {
    if (const int error = touch(request.shard_status_file)) {
      warn(cannot("touch", "TEST_SHARD_STATUS_FILE", request.shard_status_file, error));
    }
  }
}

RunnerFiles::~RunnerFiles() {
  if (junit_output_) {
    // Must come before the rename, so that the file is complete when it appears under its final
    // name. Since the partial file lies in the same directory, the rename replaces an older report
    // in one step.
    junit_output_.reset();  // written out and closed
    const std::string partial = junit_file_ + partial_suffix;
    if (::rename(partial.c_str(), junit_file_.c_str()) != 0) {
      warn(cannot("write", "XML_OUTPUT_FILE", junit_file_, errno));
      ::unlink(partial.c_str());
    }
  }
  // Last, so that the file's absence means the report has already been dealt with.
  if (!premature_exit_file_.empty()) ::unlink(premature_exit_file_.c_str());
}

// Opens the partial file on the first call and hands out the same pointer afterwards, valid until
// this object is destroyed. Null means that no report is wanted or that the file could not be
// opened.
Output* RunnerFiles::junit_output() {
  if (junit_output_ || junit_file_.empty()) return junit_output_ ? &*junit_output_ : nullptr;
  const std::string partial = junit_file_ + partial_suffix;
  // O_TRUNC drops what a run that died may have left under the partial name.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    warn(cannot("write", "XML_OUTPUT_FILE", junit_file_, errno));
    // Later calls then return null at once, without trying and warning again.
    junit_file_.clear();
    return nullptr;
  }
  junit_output_.emplace(fd, false, true);
  return &*junit_output_;
}

void RunnerFiles::warn(std::string_view message) const { write("warning", message); }

// The line is put together first and then written to standard error and, if one is named, the
// warnings file. That file is opened anew for each message and appended to, so earlier lines stay.
void RunnerFiles::write(std::string_view severity, std::string_view message) const {
  std::string line(severity);
  line += ": ";
  line += message;
  line += '\n';
  write_all(STDERR_FILENO, line);
  if (warnings_file_.empty()) return;
  const int fd = ::open(warnings_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;  // standard error has it
  write_all(fd, line);
  ::close(fd);
}

// The first variable that is set and not empty wins. Whether the directory exists is not checked
// here.
std::string temporary_directory(const Environment& environment) {
  if (auto directory = value_of(environment, "TEST_TMPDIR")) return std::move(*directory);
  if (auto directory = value_of(environment, "TMPDIR")) return std::move(*directory);
  return "/tmp";
}

// The literal starts with a line break, so the section is set off by a blank line when it follows
// text ending in a newline. Its rules restate read_runner_environment() and RunnerFiles and must
// change with them.
std::string_view environment_help() {
  return R"(
Environment (as test runners such as Bazel set it; an empty value is unset):
  TEST_TOTAL_SHARDS, TEST_SHARD_INDEX
      run shard INDEX (from 0) of TOTAL, as --partition INDEX+1/TOTAL, and touch
      TEST_SHARD_STATUS_FILE; values that name no shard give exit status 2
  TESTBRIDGE_TEST_ONLY       a FILTER, as Bazel's --test_filter gives it
  XML_OUTPUT_FILE            write the JUnit report there too
  TEST_PREMATURE_EXIT_FILE   created at the start, removed when the run ends in
                             order, so that a runner can tell a run that died
  TEST_WARNINGS_OUTPUT_FILE  warnings about these variables are added there too
  TEST_TMPDIR                where temporary files go
The command line wins: --partition, a FILTER and --logfile override their
variables, with a warning. The JUnit suite of a run with --partition K/N or
the shard K-1 of N is named 'NAME_shard_K/N', NAME being the executable's name.
)";
}

}  // namespace harness

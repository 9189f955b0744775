/*
 * Turns a test's result into one flat string and back. Encoding puts the optional count of
 * leftovers first, then a lone P or the failure's fields; decoding peels the same parts off the
 * front of a view in the same order, so the two must change together. Input that doesn't parse
 * gives a default ChildResult, whose `complete` is false.
 */
#include "isolate/result_record.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include "text/append.hpp"

namespace harness {
namespace {

// Takes a decimal number and the '\n' after it off the front of `record`.
std::optional<std::uint64_t> take_number(std::string_view& record) {
  const auto newline = record.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  // An empty number, a sign or an overflow is an error here, and "12x\n" is refused because
  // parsing stops before the newline.
  const auto [end, error] = std::from_chars(record.data(), record.data() + newline, value);
  if (error != std::errc{} || end != record.data() + newline) return std::nullopt;
  record.remove_prefix(newline + 1);
  return value;
}

// The record after its count of leftovers: the test's pass or failure.
ChildResult decode_outcome(std::string_view record);

}  // namespace

std::string encode_result(const std::optional<Failure>& failure, std::size_t leftovers) {
  std::string record;
  if (leftovers > 0) {
    record += 'L';
    append_number(record, leftovers);
    record += '\n';
  }
  if (!failure) return record += 'P';
  record += failure->kind == FailureKind::Skipped ? 'S' : 'F';
  append_number(record, failure->line);
  record += '\n';
  append_number(record, failure->file.size());
  record += '\n';
  record += failure->file;
  record += failure->message;
  return record;
}

ChildResult decode_result(std::string_view record) {
  std::size_t leftovers = 0;
  if (record.starts_with('L')) {
    record.remove_prefix(1);
    const auto count = take_number(record);
    // Zero is malformed, since encode_result() leaves the L part out for it.
    if (!count || *count == 0) return {};
    leftovers = static_cast<std::size_t>(*count);
  }
  ChildResult result = decode_outcome(record);
  if (result.complete) result.leftovers = leftovers;
  return result;
}

namespace {

ChildResult decode_outcome(std::string_view record) {
  if (record == "P") return {.complete = true, .failure = std::nullopt};
  if (!record.starts_with('F') && !record.starts_with('S')) return {};
  const FailureKind kind = record.front() == 'S' ? FailureKind::Skipped : FailureKind::Failed;
  record.remove_prefix(1);
  const auto line = take_number(record);
  const auto file_length = take_number(record);
  if (!line || *line > std::numeric_limits<std::uint32_t>::max()) return {};
  // Measured against what remains after both numbers, so the substr() calls below stay in range.
  if (!file_length || *file_length > record.size()) return {};
  const auto file_size = static_cast<std::size_t>(*file_length);
  return {.complete = true,
          .failure = Failure{std::string(record.substr(file_size)), std::string(record.substr(0, file_size)),
                             static_cast<std::uint32_t>(*line), kind}};
}

}  // namespace
}  // namespace harness

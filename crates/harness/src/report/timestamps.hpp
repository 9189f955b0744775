// Points in time as the reports write them, in ISO 8601: the one writer, and
// the form each report that has timestamps gives them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

enum class TimeZone : std::uint8_t { Utc, Local };

struct TimestampForm {
  TimeZone zone;
  bool milliseconds;            // ".010" after the seconds
  std::string_view designator;  // after the time: "Z", or nothing
};

// JUnit's: UTC to the second, without a zone designator (the form the common
// JUnit schemas accept).
inline constexpr TimestampForm junit_timestamp{TimeZone::Utc, false, ""};
// GoogleTest's XML file's: local time to the millisecond, without a zone
// designator, as GoogleTest writes it.
inline constexpr TimestampForm gtest_xml_timestamp{TimeZone::Local, true, ""};
// GoogleTest's JSON file's: RFC 3339 in UTC to the second. (GoogleTest
// writes its local time there, under the same "Z".)
inline constexpr TimestampForm gtest_json_timestamp{TimeZone::Utc, false, "Z"};

// Appends `time` in `form`:
//   "2024-05-06T07:08:09", then ".010" with milliseconds, then the designator
void append_timestamp(std::string& out, std::chrono::system_clock::time_point time, TimestampForm form);

// A timestamp as a part of append().
struct Timestamp {
  std::chrono::system_clock::time_point time;
  TimestampForm form;
  void append_to(std::string& out) const { append_timestamp(out, time, form); }
};

}  // namespace harness

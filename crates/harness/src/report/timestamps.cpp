// Writing a point in time with the C library's calendar, which knows the
// local time zone.
#include "report/timestamps.hpp"

#include <ctime>

namespace harness {

void append_timestamp(std::string& out, std::chrono::system_clock::time_point time, TimestampForm form) {
  const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(time);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(whole_seconds);
  std::tm calendar{};
  if (form.zone == TimeZone::Utc) ::gmtime_r(&seconds, &calendar);
  else ::localtime_r(&seconds, &calendar);
  char text[32];
  out.append(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &calendar));
  if (form.milliseconds) {
    const auto milliseconds = static_cast<unsigned>(
        std::chrono::floor<std::chrono::milliseconds>(time - whole_seconds).count());
    out += '.';
    for (const unsigned place : {100u, 10u, 1u}) out += static_cast<char>('0' + milliseconds / place % 10);
  }
  out += form.designator;
}

}  // namespace harness

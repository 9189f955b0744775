// The out-of-line half of the tests with a fixture: a set-up that threw or skipped.
#include "harness/fixture.hpp"

#include <string>
#include <utility>

#include "harness/detail/messages.hpp"
#include "harness/skip.hpp"
#include "harness/throws.hpp"

namespace harness::detail {

void set_up_threw(Text fixture, const char* file, std::uint32_t line) {
  // A set-up that fails an assertion or skips the test does so, as its body would.
  try {
    throw;
  } catch (const AssertionFailure&) {
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (...) {  // NOLINT(bugprone-empty-catch): any other exception is the failure below
  }
  std::string message = "set-up of ";
  message += std::string_view(fixture);
  message += " threw ";
  message += describe_current_exception();
  throw AssertionFailure(std::move(message), file, line);
}

}  // namespace harness::detail

// The out-of-line half of the tests with a fixture: a set-up that threw.
#include "harness/fixture.hpp"

#include <string>
#include <utility>

#include "harness/throws.hpp"

namespace harness::detail {

void set_up_threw(std::string_view fixture, const char* file, std::uint32_t line) {
  std::string message = "set-up of ";
  message += fixture;
  message += " threw ";
  message += describe_current_exception();
  throw AssertionFailure(std::move(message), file, line);
}

}  // namespace harness::detail

// The out-of-line half of the checks of exceptions: naming the exception
// being handled, and the failures that say what was, or was not, thrown.
#include "harness/throws.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>

namespace harness::detail {
namespace {

std::string type_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
}

// The failure "threw: WHAT", with a line "part: PART" when `part` is not empty.
std::string threw(std::string_view check, std::string_view expression, std::string what, std::string_view part) {
  if (part.empty()) return check_message(check, expression, {{"threw", std::move(what)}});
  return check_message(check, expression, {{"threw", std::move(what)}, {"part", std::string(part)}});
}

}  // namespace

std::string describe_current_exception() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "an unknown exception";
  std::string text = type_name(*type);
  try {
    throw;
  } catch (const std::exception& error) {
    const char* what = error.what();  // an override may return null
    text += ": ";
    if (what != nullptr) text += what;
  } catch (...) {
  }
  return text;
}

CheckResult threw_nothing(std::string_view check, std::string_view expression, std::string_view part) {
  return failure(threw(check, expression, "nothing", part));
}

CheckResult threw_other(std::string_view check, std::string_view expression, std::string_view part) {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type != nullptr && (*type == typeid(AssertionFailure) || *type == typeid(TestSkipped))) throw;
  return failure(threw(check, expression, describe_current_exception(), part));
}

}  // namespace harness::detail

// The out-of-line half of the checks of exceptions: naming the exception
// being handled, and the failures that say what was, or was not, thrown.
#include "harness/throws.hpp"

#include "harness/skip.hpp"

#include "harness/detail/messages.hpp"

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

// The failure "threw: WHAT", with a line "part: PART" when there is a `part`.
CheckResult threw(Text check, Text expression, std::string what, const Shown* part) {
  if (part == nullptr) return failure(check_message(check, expression, {{"threw", std::move(what)}}));
  return failure(
      check_message(check, expression, {{"threw", std::move(what)}, {"part", printed(part->value, part->print)}}));
}

// What ends a test, a failed assertion or a skip, passes through every check
// of exceptions but one that asks for exactly its type.
bool handling_an_end_of_the_test() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr && (*type == typeid(AssertionFailure) || *type == typeid(TestSkipped));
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

CheckResult threw_expected() {
  if (handling_an_end_of_the_test()) throw;
  return nullptr;
}

CheckResult threw_nothing(Text check, Text expression, const Shown* part) {
  return threw(check, expression, "nothing", part);
}

CheckResult threw_other(Text check, Text expression, const Shown* part) {
  if (handling_an_end_of_the_test()) throw;
  return threw(check, expression, describe_current_exception(), part);
}

CheckResult threw_without_part(Text check, Text expression, Text text, const Shown& part) {
  std::string what = describe_current_exception();
  try {
    throw;
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): its what() is in the description
  } catch (...) {
    what += ": ";
    what += std::string_view(text);
  }
  return threw(check, expression, std::move(what), &part);
}

}  // namespace harness::detail

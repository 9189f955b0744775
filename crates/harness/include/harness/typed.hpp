// Typed tests: one body run for each type of a list, each a test of its own
// named "<test><<type>>" with the type as written, listed, selected, run,
// isolated and reported like any other. The body names its type TestType:
//   HARNESS_TYPED_TEST(starts_empty, std::vector<int>, std::string, std::deque<char>) {
//     const TestType container{};
//     HARNESS_ASSERT(container.empty());
//   }
// registers starts_empty<std::vector<int>>, starts_empty<std::string> and
// starts_empty<std::deque<char>>; --exact -- 'starts_empty<std::string>' runs
// one, and the filter 'starts_empty<' all of them. The names are made at
// compile time from the list as written, so a type written twice is refused
// there, and so is a list written with a macro or an alias that names one
// type twice.
#pragma once

#include "harness/detail/typed.hpp"
#include "harness/registry.hpp"

// Defines the body `name`, a template over TestType, and registers a test for
// each type after the name, all as `name##_tests`.
#define HARNESS_TYPED_TEST(name, ...)                                                                       \
  struct name##_typed {                                                                                     \
    template <class TestType>                                                                               \
    static void body();                                                                                     \
  };                                                                                                        \
  HARNESS_REGISTERED static constexpr auto name##_tests =                                                   \
      ::harness::detail::typed_entries<name##_typed, #name, #__VA_ARGS__, __VA_ARGS__>(__FILE__, __LINE__); \
  template <class TestType>                                                                                 \
  void name##_typed::body()

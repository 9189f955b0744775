// Notes on failures in process: the note streamed after a macro, scoped notes
// in order and out of scope, and that notes stay on the thread that made them.
#include <gtest/gtest.h>

#include <expected>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "failure_of.hpp"
#include "harness/assert.hpp"

namespace harness_tests {
namespace {

enum class Light : std::uint8_t { Red, Green };
constexpr std::string_view display_name(Light light) { return light == Light::Red ? "Red" : "Green"; }

TEST(StreamedNote, TextAsItIsAnythingElseInItsDebugForm) {
  const char* none = nullptr;
  const std::string name = "a \"b\"";
  EXPECT_EQ(failure_of([&] {
              HARNESS_ASSERT(1 > 2) << "name " << name << ", " << 3 << ' ' << 0.5 << ' ' << true << ' ' << Light::Green
                                    << ' ' << none;
            }),
            "assertion failed: 1 > 2\n  note: name a \"b\", 3 0.5 true Green nullptr");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_EQ(1, 2) << ""; }),
            "assertion `left == right` failed: 1 == 2\n  left: 1\n right: 2");
}

TEST(StreamedNote, EvaluatedOnlyWhenTheCheckFails) {
  int evaluated = 0;
  const auto part = [&] { return ++evaluated; };
  HARNESS_ASSERT_EQ(1, 1) << part();
  HARNESS_ASSERT_THROWS(throw 1) << part();
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_NE(1, 1) << part(); }),
            "assertion `left != right` failed: 1 != 1\n  left: 1\n right: 1\n  note: 1");
  EXPECT_EQ(evaluated, 1);
}

// A note whose part fails a check of its own, or throws, leaves each failure
// its own message and note, and the failures after it theirs.
TEST(StreamedNote, APartThatFailsOrThrowsMixesNoFailures) {
  const auto failing_part = [] {
    HARNESS_ASSERT_EQ(2, 3) << "inner";
    return "unreached";
  };
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT(false) << "outer " << failing_part(); }),
            "assertion `left == right` failed: 2 == 3\n  left: 2\n right: 3\n  note: inner");
  const auto throwing_part = []() -> int { throw std::runtime_error("no note"); };
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(HARNESS_ASSERT(false) << "kept? " << throwing_part(), std::runtime_error);
    EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_LT(2, 1) << "round " << round; }),
              "assertion `left < right` failed: 2 < 1\n  left: 2\n right: 1\n  note: round " + std::to_string(round));
  }
}

TEST(ScopedNote, OutermostFirstThenTheStreamedNote) {
  HARNESS_NOTE("file ", "a.txt");
  EXPECT_EQ(failure_of([] {
              const harness::ScopedNote line("line ", 3);
              HARNESS_NOTE("column ", 4);
              HARNESS_ASSERT(false) << "cell";
            }),
            "assertion failed: false\n  note: file a.txt\n  note: line 3\n  note: column 4\n  note: cell");
  // The inner notes ended with their scope.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT(false); }), "assertion failed: false\n  note: file a.txt");
}

TEST(ScopedNote, EndsWithItsScopeAndAnEmptyOneAddsNothing) {
  { HARNESS_NOTE("gone"); }
  const harness::ScopedNote empty("");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT(false); }), "assertion failed: false");
}

TEST(ScopedNote, OnFailAndExpectToo) {
  HARNESS_NOTE("step ", 2);
  EXPECT_EQ(failure_of([] { harness::fail("given up"); }), "given up\n  note: step 2");
  EXPECT_EQ(failure_of([] { harness::expect(std::expected<int, std::string>(std::unexpected("gone")), "reading"); }),
            "reading: gone\n  note: step 2");
}

// A failure carries the notes of the moment it was raised; unwinding ends them.
TEST(ScopedNote, AFailureUnwindingThroughANoteEndsIt) {
  const std::optional<std::string> inner = failure_of([] {
    HARNESS_NOTE("inner");
    HARNESS_ASSERT(false);
  });
  EXPECT_EQ(inner, "assertion failed: false\n  note: inner");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT(false); }), "assertion failed: false");
}

TEST(ScopedNote, BelongsToTheThreadThatMadeIt) {
  HARNESS_NOTE("main thread");
  std::latch noted(1);
  std::latch checked(1);
  std::optional<std::string> on_thread;
  std::thread other([&] {
    HARNESS_NOTE("other thread");
    noted.count_down();
    on_thread = failure_of([] { HARNESS_ASSERT(false); });
    checked.wait();
  });
  noted.wait();  // the other thread's note is alive now
  const std::optional<std::string> on_main = failure_of([] { HARNESS_ASSERT(false); });
  checked.count_down();
  other.join();
  EXPECT_EQ(on_main, "assertion failed: false\n  note: main thread");
  EXPECT_EQ(on_thread, "assertion failed: false\n  note: other thread");
}

}  // namespace
}  // namespace harness_tests

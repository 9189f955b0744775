// The exception assertions in process: what each lets through, how it names
// what was thrown, and that a failed assertion inside the expression passes
// through as itself unless the check asks for exactly AssertionFailure.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "failure_of.hpp"
#include "harness/assert.hpp"

namespace harness_tests {
namespace {

// Small functions that throw, return or fail an assertion are run through the exception assertion
// macros, so that a case differs only in the expression and in what is asked of it. The macro sits
// in a lambda given to failure_of, and the result is compared with std::nullopt where the check
// holds, or else with the whole failure message. Those messages quote the checked expression as it
// is spelled in the source, so renaming a helper or rewording an expression changes the expected
// text too. The helpers share no state, so the cases can run in any order.
struct Plain {};  // neither a std::exception nor with a what()

// Has a what() without deriving from std::exception, so its text can only be reached through its
// own type, which the ThrowsWith cases name.
struct Described {
  const char* what() const noexcept { return "described"; }
};

void throw_runtime_error() { throw std::runtime_error("boom"); }
void throw_int() { throw 7; }
void throw_plain() { throw Plain{}; }
void throw_described() { throw Described{}; }
void succeed() {}
// Fails whenever it is called, so the expression under check ends in harness::AssertionFailure
// rather than in an ordinary exception.
void fail_inside() { HARNESS_ASSERT_EQ(1, 2); }

// The full message of fail_inside(), whose operands 1 and 2 appear in it: change the two together.
constexpr std::string_view inner_failure = "assertion `left == right` failed: 1 == 2\n  left: 1\n right: 2";

TEST(Throws, AnythingButAFailedAssertion) {
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(throw_runtime_error()); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(throw_int()); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(throw_plain()); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(succeed()); }),
            "assertion `expr throws` failed: succeed() throws\n threw: nothing");
  // The inner message comes out unchanged: if this counted as a throw, a broken assertion inside
  // the expression would make the check pass.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(fail_inside()); }), inner_failure);
}

TEST(ThrowsAs, TheTypeOrOneDerivedFromIt) {
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_runtime_error(), std::runtime_error); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_runtime_error(), std::exception); }), std::nullopt);
  // The type may be written as in a catch clause, const and reference included.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_runtime_error(), const std::exception&); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_int(), int); }), std::nullopt);
  // std::runtime_error and std::logic_error are siblings under std::exception, so neither matches
  // the other. The message names the type thrown, not the base, followed by its what().
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_runtime_error(), std::logic_error); }),
            "assertion `expr throws Type` failed: throw_runtime_error() throws std::logic_error\n"
            " threw: std::runtime_error: boom");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_int(), std::exception); }),
            "assertion `expr throws Type` failed: throw_int() throws std::exception\n threw: int");
  // The requested type is printed as the source spells it, the thrown one with its full scope.
  // Plain has no text, so the line ends at the name.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(throw_plain(), int); }),
            "assertion `expr throws Type` failed: throw_plain() throws int\n"
            " threw: harness_tests::(anonymous namespace)::Plain");
  EXPECT_EQ(failure_of([] {
              HARNESS_ASSERT_THROWS_AS(throw std::system_error(std::make_error_code(std::errc::io_error)),
                                       std::invalid_argument);
            }),
            "assertion `expr throws Type` failed: throw std::system_error(std::make_error_code(std::errc::io_error)) "
            "throws std::invalid_argument\n threw: std::system_error: Input/output error");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(succeed(), std::exception); }),
            "assertion `expr throws Type` failed: succeed() throws std::exception\n threw: nothing");
}

TEST(ThrowsAs, AFailedAssertionOnlyWhenAskedForExactly) {
  // Even the broad std::exception does not take the inner failure.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(fail_inside(), std::exception); }), inner_failure);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(fail_inside(), Plain); }), inner_failure);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(fail_inside(), harness::AssertionFailure); }), std::nullopt);
  // Asking for AssertionFailure still requires a throw.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_AS(succeed(), harness::AssertionFailure); }),
            "assertion `expr throws Type` failed: succeed() throws harness::AssertionFailure\n threw: nothing");
}

TEST(ThrowsWith, TheTypeWithTheTextInWhat) {
  // The text may stand anywhere in what(): "oo" is inside "boom", and "crib" below is inside
  // "described". An empty text is found in any message.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(throw_runtime_error(), std::exception, "oo"); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(throw_runtime_error(), std::exception, ""); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(throw_described(), Described, "crib"); }), std::nullopt);
  const std::string part = "bang";
  // With a variable, the first line shows its name, part, and the last line its value, "bang".
  // With a literal the two look alike.
  EXPECT_EQ(failure_of([&] { HARNESS_ASSERT_THROWS_WITH(throw_runtime_error(), std::runtime_error, part); }),
            "assertion `expr throws Type containing part` failed: throw_runtime_error() throws std::runtime_error "
            "containing part\n threw: std::runtime_error: boom\n  part: \"bang\"");
  // The line break is shown escaped in both places, so each stays on its own line.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(throw_described(), Described, "\n"); }),
            "assertion `expr throws Type containing part` failed: throw_described() throws Described containing "
            "\"\\n\"\n threw: harness_tests::(anonymous namespace)::Described: described\n  part: \"\\n\"");
  // The type is already wrong here, yet the text asked for is still reported.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(throw_int(), std::exception, "boom"); }),
            "assertion `expr throws Type containing part` failed: throw_int() throws std::exception containing "
            "\"boom\"\n threw: int\n  part: \"boom\"");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(succeed(), std::exception, "boom"); }),
            "assertion `expr throws Type containing part` failed: succeed() throws std::exception containing "
            "\"boom\"\n threw: nothing\n  part: \"boom\"");
}

// What a test of a helper that asserts looks like: the helper's failure message is its what().
TEST(ThrowsWith, AFailedAssertionByItsMessage) {
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(fail_inside(), harness::AssertionFailure, "left: 1"); }),
            std::nullopt);
  // The inner message is inserted with its own line breaks, so the part line follows its "right:
  // 2" line. The std::string conversion lets the literals be joined to a string_view.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(fail_inside(), harness::AssertionFailure, "left: 3"); }),
            "assertion `expr throws Type containing part` failed: fail_inside() throws harness::AssertionFailure "
            "containing \"left: 3\"\n threw: harness::AssertionFailure: " +
                std::string(inner_failure) + "\n  part: \"left: 3\"");
  // "left" does occur in the inner message, but the type asked for is not exactly
  // AssertionFailure, so the text makes no difference.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS_WITH(fail_inside(), std::exception, "left"); }), inner_failure);
}

TEST(NoThrow, NamesWhatWasThrown) {
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(succeed()); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(throw_runtime_error()); }),
            "assertion `expr does not throw` failed: throw_runtime_error() does not throw\n"
            " threw: std::runtime_error: boom");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(throw_int()); }),
            "assertion `expr does not throw` failed: throw_int() does not throw\n threw: int");
  // A thrown string literal decays to a pointer, and the message gives only that type, not the
  // characters.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(throw "text"); }),
            "assertion `expr does not throw` failed: throw \"text\" does not throw\n threw: char const*");
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(fail_inside()); }), inner_failure);
}

// The expression may be any expression, a braced list or a discarded value included.
TEST(Throws, TakesAnyExpression) {
  // The preprocessor splits arguments at the comma in the braces, which do not protect it as
  // parentheses do, so the macro has to accept the pieces as one expression. The string has two
  // characters: at(2) throws and at(1) does not.
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_THROWS(std::string{'a', 'b'}.at(2)); }), std::nullopt);
  EXPECT_EQ(failure_of([] { HARNESS_ASSERT_NO_THROW(std::string{'a', 'b'}.at(1)); }), std::nullopt);
  EXPECT_EQ(failure_of([] {
              // Here a type follows the expression, so the extra parentheses are needed to keep
              // the comma inside the first argument.
              HARNESS_ASSERT_THROWS_AS((std::string{'a', 'b'}.at(2)), std::out_of_range);
            }),
            std::nullopt);
}

}  // namespace
}  // namespace harness_tests

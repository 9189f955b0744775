// A GoogleTest executable whose test skips itself with GTEST_SKIP(): what
// GoogleTest's own console, XML and JSON reports say of a skipped test, for
// feature_report_tests to hold the harness's GoogleTest dialect against.
#include <gtest/gtest.h>

TEST(Reference, skip_with_reason) { GTEST_SKIP() << "no network here"; }

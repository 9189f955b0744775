// Everything a test file needs: test definitions, assertions and the entry.
#pragma once

#include "harness/assert.hpp"
#include "harness/read_file.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_fixture.hpp"
#include "harness/test_main.hpp"
#include "harness/test_table.hpp"

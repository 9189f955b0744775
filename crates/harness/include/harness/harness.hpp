// Everything a test file needs: test definitions, assertions and the entry.
// Reading fixture files (harness/read_file.hpp) and the debug form as a
// std::string (harness/debug_format.hpp) have headers of their own.
#pragma once

#include "harness/assert.hpp"
#include "harness/death.hpp"
#include "harness/fixture.hpp"
#include "harness/main.hpp"
#include "harness/registry.hpp"
#include "harness/skip.hpp"
#include "harness/table.hpp"
#include "harness/trace.hpp"
#include "harness/typed.hpp"

// The `main` of harness::main: every test the executable's files register, run
// as the command line asks. A file of the executable that defines its own
// `main` keeps it, since the linker then never takes this one from the archive.
#include "harness/main.hpp"
#include "harness/registry.hpp"

int main(int argc, char** argv) { return harness::test_main(harness::registered_tests(), argc, argv); }

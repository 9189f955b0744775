// The floor for start-up time: a program that does nothing, built with the
// same compiler, flags and standard library as the test executables.
int main() {}

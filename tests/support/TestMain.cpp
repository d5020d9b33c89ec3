// The test programs' entry: every test runs inside the program's own start-up sequence.
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
    return orma::test::RunTests(argc, argv, orma::test::TTestApplications::ProgramSequence);
}

// The entry of test programs whose tests make their application objects themselves.
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
    return orma::test::RunTests(argc, argv, orma::test::TTestApplications::Own);
}

// Shared main for every test executable: GoogleTest, plus a fixed locale so that number
// formatting is never silently taken from the developer's environment.
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    // llvmpipe renders on the calling thread only, here and in the programs the tests start: with
    // its worker threads alive at exit, LeakSanitizer's stop-the-world tracer crashed in some
    // test executables. On two cores the workers buy nothing. A value set outside is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

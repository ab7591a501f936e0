// Shared main for every test executable: GoogleTest, plus a fixed locale so that number
// formatting is never silently taken from the developer's environment.
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    // Mesa's threads must be quiet when LeakSanitizer stops the world at exit: its shader-cache
    // writer thread, still storing shaders then, made the tracer crash ("Tracer caught signal
    // 11") in whichever test executable compiled shaders last. So no disk cache (tests would
    // not reuse it anyway), and llvmpipe renders on the calling thread, which on two cores costs
    // nothing. This holds for the programs the tests start too; values set outside are kept.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

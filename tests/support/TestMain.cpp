// Shared main for every test executable: GoogleTest, plus a fixed locale so that number
// formatting is never silently taken from the developer's environment.
#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

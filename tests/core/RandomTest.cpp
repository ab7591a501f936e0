// The process generator: the sequence is part of what scenes do, so it is checked exactly.
#include "core/Random.h"

#include <gtest/gtest.h>



TEST(Random, SequenceFromASeed)
{
    voxra::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int e : expected)
        EXPECT_EQ(voxra::rand(), e);
    voxra::srand(0);
    EXPECT_EQ(voxra::rand(), 38);
    voxra::srand(0xFFFFFFFFu);
    EXPECT_EQ(voxra::rand(), 35); // the 32-bit state wraps
}

TEST(Random, UnitValuesStayInRange)
{
    voxra::srand(12345);
    for (int i = 0; i < 10000; ++i) {
        float f = voxra::RandUnit();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

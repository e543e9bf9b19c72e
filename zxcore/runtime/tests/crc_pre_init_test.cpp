// Checksums used before the library's start-up (by a static initialiser, say) build their
// tables on first use: this program has its own main and never starts the library.
#include <gtest/gtest.h>

#include "zxcore/runtime/crc.h"

using namespace zelvo;

TEST(crc_before_start_up, tables_are_built_on_first_use)
{
    EXPECT_EQ(crc16("123456789", 9), 0x31C3u);
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc4("123456789", 9), 0x6u);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

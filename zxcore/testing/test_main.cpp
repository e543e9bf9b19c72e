// The main of every test program: starts the core library with malloc-based hooks and
// processor detection, runs the tests, and shuts the library down.
#include <cstdlib>

#include <gtest/gtest.h>

#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"

namespace {

void* test_new(size_t size) { return std::malloc(size ? size : 1); }
void test_delete(void* block) { std::free(block); }

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    zelvo::zxcore_init(test_new, test_new, test_delete, test_delete, zelvo::CPU_MODE_DETECT);
    const int result = RUN_ALL_TESTS();
    zelvo::zxcore_shutdown();
    return result;
}

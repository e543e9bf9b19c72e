// The main of every test program: starts the core library with malloc-based hooks and
// processor detection, runs the tests, and shuts the library down.
//
// The software rasterizer is told to draw on the calling thread. Tests run many at once, and
// its dozens of idle raster threads, still alive at exit, race the leak checker while it
// stops every thread to scan them (it crashes under load). Programs the tests start inherit
// the setting; a value already in the environment is kept.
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
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    zelvo::zxcore_init(test_new, test_new, test_delete, test_delete, zelvo::CPU_MODE_DETECT);
    const int result = RUN_ALL_TESTS();
    zelvo::zxcore_shutdown();
    return result;
}

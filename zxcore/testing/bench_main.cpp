// The main of every benchmark program: starts the core library with malloc-based hooks
// and processor detection (containers and transforms allocate through the library's
// hooks), runs the benchmarks asked for on the command line, and shuts the library down.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"

namespace {

void* bench_new(size_t size) { return std::malloc(size ? size : 1); }
void bench_delete(void* block) { std::free(block); }

}  // namespace

int main(int argc, char** argv)
{
    zelvo::zxcore_init(bench_new, bench_new, bench_delete, bench_delete, zelvo::CPU_MODE_DETECT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zelvo::zxcore_shutdown();
    return 0;
}

// Speed of the immediate cache: 10,000 UI quads (gfx_sub_bitmap) a frame between two sweeps,
// each a transient proto over the cache released again as a render queue would.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "host/cvar_registry.h"
#include "host/gfx_front.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "zxcore/geometry/projection.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// The front end started as the application starts its graphics: the scheduler with "mm",
// the renderer process and the cache.
struct gfx_world_t {
    gfx_world_t()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        cvar_registry().init();
        host_api_bind(os_library_open_program());
        gfx_register();
        process_list_init();
        sys_clocks_create();
        gfx_shared_init(os_library_open_program());
        process_add(new mm_proc_t(), nullptr);
        gfx_init_devices();
    }
    ~gfx_world_t()
    {
        gfx_shutdown_devices();
        process_terminate_all();
        for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {}
        sys_clocks_destroy();
        gfx_unregister();
        cvar_registry().shutdown();
    }
};

void sub_bitmap_frame(benchmark::State& state)
{
    static gfx_world_t world;
    constexpr int QUADS = 10000;
    const rect_t source{0.0f, 0.5f, 0.0f, 0.5f};
    for (auto _ : state) {
        gfx_cache_sweep();
        for (int i = 0; i < QUADS; ++i) {
            const float x = float(i % 100) * 8.0f;
            const float y = float(i / 100) * 8.0f;
            r_proto_t* proto = gfx_sub_bitmap(nullptr, rect_t{x, x + 8.0f, y, y + 8.0f}, source, 0xffffffffu);
            benchmark::DoNotOptimize(proto);
            if (proto) proto->release();
        }
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(sub_bitmap_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo

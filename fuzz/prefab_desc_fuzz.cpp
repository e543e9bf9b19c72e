// libFuzzer target of the prefab descriptor's layout check and its readers.
//
// Each input is taken as a descriptor's bytes. Checked on every input:
//   - the check neither crashes nor reads outside the bytes (the sanitizers);
//   - a descriptor the check accepts is walked whole (every exit with its lanes and edge
//     point range, every curve, every light locator) without a read outside its bytes,
//     and holds one to six exits;
//   - a refused descriptor gives its reason.
#include <cstdint>
#include <cstdlib>

#include "game/world/prefabs/prefab_desc_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    const prefab_desc_view_t view(data, size);
    if (!view.is_valid()) {
        if (view.get_problem().empty()) std::abort();
        return 0;
    }
    if (view.exit_count() < 1 || view.exit_count() > PREFAB_MAX_EXITS) std::abort();
    float sum = 0.0f;
    for (uint32_t e = 0; e < view.exit_count(); ++e) {
        const prefab_exit_t exit = view.exit(e);
        sum += exit.position.x + float(exit.lane_count());
        for (uint32_t i = 0; i < exit.edge_point_count; ++i) {
            sum += view.edge_point(exit.first_edge_point + i).y;
            sum += view.edge_normal(exit.first_edge_point + i).y;
        }
    }
    for (uint32_t c = 0; c < view.curve_count(); ++c) sum += view.curve(c).length;
    for (uint32_t l = 0; l < view.locator_count(); ++l) sum += view.locator(l).rotation.w;
    // Keeps the reads from being left out.
    volatile float kept = sum;
    (void)kept;
    return 0;
}

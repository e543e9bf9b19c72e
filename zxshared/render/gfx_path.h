// Render paths.
//
// A render path names the way a graphics device draws: which vertex, fragment and fog
// processing its effects may use. A device lists the paths it offers; effects choose their
// technique by the path the application renders with. The numbers are what passes between
// the application, the host's graphics front end and the driver.
#pragma once

#include <cstdint>

namespace zelvo {

enum gfx_path_t : int32_t {
    GFX_PATH_NONE = 0,        // no path
    GFX_PATH_GL1X = 1,
    GFX_PATH_GL2X = 2,
    GFX_PATH_ARB = 3,
    GFX_PATH_ARB2_FVP = 4,    // "fvp": fixed vertex processing, likewise below
    GFX_PATH_ARB2 = 5,
    GFX_PATH_NV1X = 6,
    GFX_PATH_NV2X_FVP = 7,
    GFX_PATH_NV2X = 8,
    GFX_PATH_NV3X_FVP = 9,
    GFX_PATH_NV3X = 10,
    GFX_PATH_NV4X_FVP = 11,
    GFX_PATH_NV4X = 12,
    GFX_PATH_R2XX_FVP = 13,
    GFX_PATH_R2XX = 14,
    GFX_PATH_R3XX_FVP = 15,
    GFX_PATH_R3XX = 16,
    GFX_PATH_R4XX_FVP = 17,
    GFX_PATH_R4XX = 18,
    GFX_PATH_D3D8_FFP = 19,   // fixed function
    GFX_PATH_D3D8_SM10 = 20,  // shader model 1.0
    GFX_PATH_D3D9_SM20 = 21,  // shader model 2.0
    GFX_PATH_D3D9_SM30 = 22,  // shader model 3.0
};

constexpr unsigned GFX_PATH_COUNT = 22;  // paths 1 to 22

// The path's name ("ARB2 (fvp)"); "<unknown path>" for any value outside 1 to 22.
const char* shd_path_description(gfx_path_t path);
// Whether the path draws with fixed-function vertex processing, fixed-function fog and the
// fixed path's texture enables; an unknown path answers true to all three.
bool shd_uses_fixed_vertex_processing(gfx_path_t path);
bool shd_uses_fixed_fog_processing(gfx_path_t path);
bool shd_uses_fixed_path_texture_enables(gfx_path_t path);

}  // namespace zelvo

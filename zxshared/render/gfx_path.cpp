/*
 * Answers questions about a render path from one constant table, so the four public functions
 * differ only in the field they return. Each goes through info(), which also handles values that
 * name no path.
 */
#include "zxshared/render/gfx_path.h"

namespace zelvo {

namespace {

// A row does not store its path number; its place in PATHS gives it. Rows must therefore stay in
// the order of gfx_path_t, and a new path needs both a row and a higher GFX_PATH_COUNT.
struct path_info_t {
    const char* description;
    bool is_fixed_vertex;
    bool is_fixed_fog;
    bool is_fixed_texture_enables;
};

constexpr path_info_t UNKNOWN_PATH = {"<unknown path>", true, true, true};

// By path value, from 1.
constexpr path_info_t PATHS[GFX_PATH_COUNT] = {
    {"GL1X", true, true, true},
    {"GL2X", false, false, false},
    {"ARB", true, true, true},
    {"ARB2 (fvp)", true, true, false},
    {"ARB2", false, false, false},
    {"NV1X", true, true, true},
    {"NV2X (fvp)", true, true, false},
    {"NV2X", false, true, false},
    {"NV3X (fvp)", true, true, false},
    {"NV3X", false, false, false},
    {"NV4X (fvp)", true, true, false},
    {"NV4X", false, false, false},
    {"R2XX (fvp)", true, true, true},
    {"R2XX", false, true, true},
    {"R3XX (fvp)", true, true, true},
    {"R3XX", false, false, false},
    {"R4XX (fvp)", true, true, true},
    {"R4XX", false, false, false},
    {"D3D8.X (FFP)", true, true, true},
    {"D3D8.X (SM10)", false, false, true},
    {"D3D9.X (SM20)", false, false, true},
    {"D3D9.X (SM30)", false, false, true},
};

const path_info_t& info(gfx_path_t path)
{
    const int32_t value = path;
    // Path 4 reads PATHS[3], "ARB2 (fvp)"; 0, 23 and negative values get UNKNOWN_PATH instead of
    // an index outside the table.
    return value >= 1 && value <= int32_t(GFX_PATH_COUNT) ? PATHS[value - 1] : UNKNOWN_PATH;
}

}  // namespace

const char* shd_path_description(gfx_path_t path) { return info(path).description; }
bool shd_uses_fixed_vertex_processing(gfx_path_t path) { return info(path).is_fixed_vertex; }
bool shd_uses_fixed_fog_processing(gfx_path_t path) { return info(path).is_fixed_fog; }
bool shd_uses_fixed_path_texture_enables(gfx_path_t path) { return info(path).is_fixed_texture_enables; }

}  // namespace zelvo

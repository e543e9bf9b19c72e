// The game process's video around a mode: the reflection textures and cube maps, the
// default view, the render path and its effects, and the mode and path changes.
#include <cstdlib>
#include <cstring>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/render/packets/scene_light.h"
#include "zxshared/common/common_effects.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

constexpr unsigned TEXTURE_REQUEST = 3;       // the memory manager's request type of a texture object
constexpr int QUERY_CUBE_MAPS = 1;            // gfx_query: one byte, whether cube maps are supported
constexpr int DRAWABLE_KIND_CUBE = 1;         // gfx_drawable_create: a render target for a cube map
constexpr float DEFAULT_NEAR = 1.0f;
constexpr float DEFAULT_FAR = 3500.0f;
constexpr float DEFAULT_FOV = 57.0f;          // degrees
constexpr float COLOR_SCALE = 1.0f / 255.0f;

// Indexed by reflection_t in the same order as CUBES, so one index pairs a texture with the cube
// it is aliased to.
const char* const REFLECTION_TEXTURE_NAMES[game_proc_t::REFLECTION_COUNT] = {
    "/material/environment/vehicle_reflection.tobj",
    "/material/environment/generic_reflection.tobj",
    "/material/environment/water_reflection.tobj",
};

struct cube_desc_t {
    const char* name;
    unsigned size;          // texels a side
    const char* failure;    // the error of a drawable that cannot be made; null: silent
};

const cube_desc_t CUBES[game_proc_t::REFLECTION_COUNT] = {
    {"/procedural/vehicle_env.tobj", 256, "[game_proc] Vehicle reflection cube creation failed."},
    {"/procedural/generic_env.tobj", 256, nullptr},
    {"/procedural/water_env.tobj", 64, "[game_proc] Water reflection cube creation failed."},
};

// The render paths the game draws with.
bool is_game_path(long path)
{
    switch (path) {
    case GFX_PATH_GL1X:
    case GFX_PATH_ARB:
    case GFX_PATH_ARB2:
    case GFX_PATH_NV1X:
    case GFX_PATH_NV2X:
    case GFX_PATH_NV3X:
    case GFX_PATH_NV4X:
    case GFX_PATH_R2XX:
        return true;
    default:
        return false;
    }
}

// Passes over a texture that was not obtained; a null target takes the alias away.
void set_alias(const c_item_ptr_t& texture, c_item_t* target)
{
    if (texture) texture->set_alias(target);
}

}  // namespace

void color_to_float4(float* out, uint32_t color)
{
    // Byte i is shifted down to the lowest place: 0xFF804020 gives 32/255, 64/255, 128/255 and
    // 1.0, about 0.125, 0.251, 0.502 and 1.
    for (unsigned i = 0; i < 4; ++i) out[i] = float((color >> (8 * i)) & 0xFFu) * COLOR_SCALE;
}

void scene_light_set_color(pp_scene_light_u* light, uint32_t color)
{
    if (!light) return;
    light->set_master(nullptr);
    light->blend_target.reset();
    light->blending = false;
    light->intensity = 1.0f;
    light->target_intensity = 1.0f;
    vec4_t packed;
    // Writes four floats from x on, so the vector's components must lie one after another in
    // memory.
    color_to_float4(&packed.x, color);
    light->ambient = packed * 0.5f;
    light->diffuse = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    light->specular = vec4_t(0.5f, 0.5f, 0.5f, 1.0f);
    light->environment = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    light->set_direction(vec3_t(0.0f, -1.0f, 0.0f));
}

void apply_reflection_cvar()
{
    if (game_proc_t* game = game_proc()) game->set_reflections_off(g_reflection.get_int() == 0);
}

bool game_proc_t::init_gfx2(const gfx_mode_t& requested, bool)
{
    // The caller's window flag is ignored and true is passed on. When the base refuses the mode,
    // neither cubes nor effects are made.
    if (!common_proc_t::init_gfx2(requested, true)) return false;
    create_cubes();
    get_default_view(&view_desc_);
    start_render_path();
    return true;
}

void game_proc_t::shutdown_gfx2()
{
    // The textures go first because their aliases may point at the cubes that destroy_cubes drops.
    // The effects end under the path they were started with, while the mode is still up.
    release_reflection_textures();
    common_shutdown_effects(context, gfx_path_t(render_path));
    destroy_cubes();
    common_proc_t::shutdown_gfx2();
}

void game_proc_t::freeze_gfx2()
{
    // Undone by the last line of thaw_gfx2, so a thaw that returns early leaves the input frozen.
    engine_api_table.inp_freeze_input();
    release_reflection_textures();
    common_shutdown_effects(context, gfx_path_t(render_path));
    destroy_cubes();
    common_proc_t::freeze_gfx2();
}

bool game_proc_t::thaw_gfx2(const gfx_mode_t& requested)
{
    if (!common_proc_t::thaw_gfx2(requested)) return false;
    create_cubes();
    // A mode of 1280 by 720 gives about 1.78; a height of 0 gives 1.0 instead of a division by
    // zero.
    aspect_ratio = mode.height ? float(mode.width) / float(mode.height) : 1.0f;
    // freeze_gfx2 released these, so they are fetched again here; init_gfx2 leaves that to
    // start_devices.
    obtain_reflection_textures();
    get_default_view(&view_desc_);
    start_render_path();
    // Needs both the cubes and the textures in place, since it aliases one to the other.
    set_reflections_off(g_reflection.get_int() == 0);
    return engine_api_table.inp_thaw_input();
}

void game_proc_t::start_render_path()
{
    // The choice is kept in the field because the effects must later be ended with the same path.
    render_path = choose_render_path();
    common_init_effects(context, gfx_path_t(render_path));
}

void game_proc_t::get_default_view(viewport_t* out) const
{
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    *out = viewport_t();
    // A window of 1280 by 720 gives 0, 1280, 720, 0.
    out->rect = rect_t{0.0f, float(width), float(height), 0.0f};
    out->near_distance = DEFAULT_NEAR;
    out->far_distance = DEFAULT_FAR;
    out->fov = DEFAULT_FOV;
    out->driver_flag = false;
    out->orthographic = false;
    out->ortho_rect = out->rect;
}

gfx_path_t game_proc_t::choose_render_path() const
{
    // Base 0 also reads hexadecimal with "0x" and octal with a leading 0. Text without a number
    // reads as 0, which is no game path and so becomes ARB.
    long path = std::strtol(r_path.get_string(), nullptr, 0);
    if (!is_game_path(path)) path = GFX_PATH_ARB;
    // ARB is tested again as the fallback; GL1X is the last resort and is taken without a test.
    if (!engine_api_table.gfx_is_path_available(device, gfx_path_t(path)))
        path = engine_api_table.gfx_is_path_available(device, GFX_PATH_ARB) ? GFX_PATH_ARB : GFX_PATH_GL1X;
    return gfx_path_t(path);
}

void game_proc_t::create_cubes()
{
    // Starts at 0, so a query that writes nothing counts as no support and no cube is made.
    uint8_t is_supported = 0;
    engine_api_table.gfx_query(context, QUERY_CUBE_MAPS, &is_supported);
    if (!is_supported) return;
    for (unsigned i = 0; i < REFLECTION_COUNT; ++i) {
        reflection_cubes_[i] = r_texobj_create_simple_cubemap(string(CUBES[i].name), CUBES[i].size);
        c_item_t* cube = reflection_cubes_[i].get();
        // One cube that fails does not stop the others; its drawable stays null.
        if (!cube) continue;
        cube->flags |= C_ITEM_KEEP_HW;
        reflection_drawables_[i] = engine_api_table.gfx_drawable_create(device, DRAWABLE_KIND_CUBE, cube);
        if (reflection_drawables_[i]) continue;
        // A cube without a drawable cannot be rendered into, so it is dropped too, and the two
        // arrays stay filled or empty together.
        reflection_cubes_[i].reset();
        if (CUBES[i].failure) error("%s", CUBES[i].failure);
    }
}

void game_proc_t::destroy_cubes()
{
    // The test comes before the decrement, so the unsigned index runs 2, 1, 0 and stops. Each
    // drawable goes before the cube it was made for, and the cleared entries make a repeated call
    // do nothing.
    for (unsigned i = REFLECTION_COUNT; i-- > 0;) {
        if (reflection_drawables_[i]) engine_api_table.gfx_drawable_destroy(reflection_drawables_[i]);
        reflection_drawables_[i] = nullptr;
        reflection_cubes_[i].reset();
    }
}

void game_proc_t::obtain_reflection_textures()
{
    for (unsigned i = 0; i < REFLECTION_COUNT; ++i) {
        c_item_t* item =
            engine_api_table._mm_obtain_resource(TEXTURE_REQUEST, string(REFLECTION_TEXTURE_NAMES[i]), nullptr, 0);
        reflection_textures_[i].set(item);
        // The texture starts unbound whatever alias the item came with; set_reflections_off binds
        // it later.
        set_alias(reflection_textures_[i], nullptr);
    }
}

void game_proc_t::release_reflection_textures()
{
    for (c_item_ptr_t& texture : reflection_textures_) {
        // Cleared before the reference is dropped: afterwards this process has no pointer left to
        // reach the item's alias.
        set_alias(texture, nullptr);
        texture.reset();
    }
}

void game_proc_t::set_reflections_off(bool is_off)
{
    // Covers all three textures, so turning reflections on also replaces what set_water_reflection
    // or bind_vehicle_reflection had set.
    for (unsigned i = 0; i < REFLECTION_COUNT; ++i)
        set_alias(reflection_textures_[i], is_off ? nullptr : reflection_cubes_[i].get());
}

void game_proc_t::bind_vehicle_reflection(c_item_t* texture)
{
    set_alias(reflection_textures_[REFLECTION_VEHICLE], texture);
}

void game_proc_t::set_water_reflection(bool is_on)
{
    set_alias(reflection_textures_[REFLECTION_WATER], is_on ? reflection_cubes_[REFLECTION_WATER].get() : nullptr);
}

bool game_proc_t::change_video_mode(const char* driver, const char* device_name, const char* mode_text,
                                    const char* full_screen)
{
    gfx_mode_t requested;
    // A null or any text other than "1" means windowed. Start-up reads r_fullscreen differently,
    // taking all but a leading '0' as full screen.
    requested.parse(driver, device_name, mode_text, full_screen && std::strcmp(full_screen, "1") == 0);
    // Copied before the freeze, because the fallback below needs the old mode after the new one
    // was tried.
    const gfx_mode_t previous = mode;
    freeze_gfx2();
    if (thaw_gfx2(requested)) return true;
    error("Failed to switch\tvideo mode.");
    if (!thaw_gfx2(previous)) {
        error("Failed to switch\tback to\tprevious video mode.");
        game_report_no_graphics();
    }
    // False even when the previous mode came back: the answer is about the requested mode.
    return false;
}

void game_proc_t::change_render_path(const char* path)
{
    // Must come before r_path and render_path change, since the effects are ended by the path they
    // run on.
    common_shutdown_effects(context, gfx_path_t(render_path));
    r_path.set(path);
    // Chosen from what r_path holds now, so a refused value leads back to the old setting.
    render_path = device ? choose_render_path() : GFX_PATH_NONE;
    common_init_effects(context, gfx_path_t(render_path));
}

}  // namespace zelvo

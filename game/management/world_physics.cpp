#include "game/management/world_physics.h"

#include "game/game_vars.h"
#include "game/physics/physics_scene.h"

namespace zelvo {

namespace {

constexpr unsigned STEP_RATE = 30;
constexpr float GRAVITY = 9.81f;

// The three floats of surfaces 0 to 4; the second is the friction factor.
constexpr float SURFACES[][3] = {{0, 0, 0}, {0, 80, 0}, {0, 30, 0}, {0, 10, 0}, {0, 10, 0}};

struct pair_t {
    unsigned a;
    unsigned b;
};

// Material 20 collides only with 12 to 18.
constexpr pair_t MATERIAL_20_PAIRS[] = {{20, 12}, {20, 13}, {20, 14}, {20, 15}, {20, 16}, {20, 17}, {20, 18}};
// Pairs that never collide.
constexpr pair_t SEPARATE_PAIRS[] = {
    {6, 12}, {6, 13}, {6, 14}, {6, 15}, {6, 16}, {6, 17}, {6, 10},
    {1, 5},  {3, 5},  {6, 5},  {7, 5},  {4, 5},
    {3, 4},  {11, 4}, {3, 6},  {3, 7},
};

// The collision table, starting from the scene's defaults. A row is cleared before the
// single pairs of it are set again, so the order matters.
void set_collision_table(physics_scene_t* scene)
{
    scene->set_collision_row(20, false);
    for (const pair_t& p : MATERIAL_20_PAIRS) scene->set_collision_pair(p.a, p.b, true);
    for (const pair_t& p : SEPARATE_PAIRS) scene->set_collision_pair(p.a, p.b, false);
    scene->set_collision_row(9, false);
    scene->set_collision_pair(1, 9, true);
}

}  // namespace

bool world_physics_wants_debug_boxes()
{
    const cvar_t* holder = g_colbox.get_effective();
    const char* text = holder->read_only || !holder->value_text[0] ? holder->default_text : holder->value_text;
    return text[0] == '1';
}

void world_physics_set_up(physics_scene_t* scene)
{
    scene->set_step_rate(STEP_RATE);
    scene->shift_origin(vec3_t(0, 0, 0));
    scene->set_gravity(vec3_t(0, -GRAVITY / WORLD_PHYSICS_SCALE, 0));
    if (world_physics_wants_debug_boxes()) scene->set_debug_draw_mode(1);
    for (unsigned i = 0; i < sizeof SURFACES / sizeof SURFACES[0]; ++i) scene->set_surface(i, SURFACES[i]);
    set_collision_table(scene);
}

}  // namespace zelvo

/*
 * Brings up the module's shared services with the guard process and takes them down as its life
 * state advances. The constructor starts them and publishes the guard in a file-level pointer,
 * through which the free lock functions reach it. The water noise texture is also file-level
 * state: the constructor makes and lists it, running frames update it through the shader library,
 * and shutdown deletes it.
 */
#include "game/game_guard.h"

#include <memory>

#include "game/engine_api.h"
#include "game/lang_pack.h"
#include "game/render/effects/fx_values.h"
#include "game/render/kdop/kdop_resource.h"
#include "game/render/effects/vek4_effects.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/support/gamesup.h"
#include "game/render/water/water_noise_texture.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/pml/pml.h"

namespace zelvo {

namespace {

game_guard_proc_t* guard = nullptr;
// The water's normal map, updated by the shader library while the guard runs.
std::unique_ptr<water_noise_texture_t> water_noise;

constexpr unsigned WATER_NOISE_SIZE = 64;

void water_noise_delete()
{
    if (!water_noise) return;
    // Taken off the list before it is deleted, so that the next shaderlib_update does not reach a
    // freed texture.
    shaderlib_remove_updatable(water_noise.get());
    water_noise.reset();
}

}  // namespace

game_guard_proc_t::game_guard_proc_t(void* module) : dlguard_proc_t(module)
{
    guard = this;
    lcl_api_request();
    lcl_callback(lang_pack_translate);
    shaderlib_startup();
    vek4_effects_register();
    // Drops a texture left from an earlier guard before the new one takes its name.
    water_noise_delete();
    water_noise.reset(new water_noise_texture_t(WATER_NOISE_SIZE, WATER_NOISE_SIZE,
                                                string(WATER_NOISE_TEXTURE_NAME), 0));
    shaderlib_add_updatable(water_noise.get());
    pml_init();
    pml_localized(true);
}

game_guard_proc_t::~game_guard_proc_t()
{
    // A newer guard may have taken the pointer, which then stays.
    if (guard == this) guard = nullptr;
}

void game_guard_proc_t::system()
{
    if (life_state == LIFE_RUNNING) {
        shaderlib_update(float(running_time));
    } else if (life_state == LIFE_SHUTDOWN) {
        water_noise_delete();
        pml_localized(false);
        pml_shutdown();
        lcl_api_release();
        lang_pack_release();
        fx_flat_factor_unregister();
        shaderlib_free_queues();
    } else if (life_state == LIFE_WAITING_LOCKS) {
        // Bound hulls hold locks on this process: the unreferenced ones go now.
        kdop_free_unreferenced();
    } else if (life_state == LIFE_DEAD) {
        engine_api_table.process_mm_unlock();
        gamesup_shutdown();
    }
    dlguard_proc_t::system();
}

game_guard_proc_t* game_guard()
{
    return guard;
}

void game_guard_lock()
{
    if (guard) guard->lock();
}

void game_guard_unlock()
{
    if (guard) guard->unlock();
}

}  // namespace zelvo

/*
 * Switches the game-support layer on and off and passes lock requests to the recorded callbacks.
 * Start-up marks the layer as on before its first step and returns at the first failed check
 * without undoing anything. Shutdown therefore has work to do even after a failed start, and
 * has_registered_loader tells it whether the hull loader has to come out. The lock callbacks do
 * not depend on whether the layer is on.
 */
#include "game/render/support/gamesup.h"

#include "game/engine_api.h"
#include "game/render/kdop/kdop_resource.h"
#include "game/render/particles/particle_gen.h"
#include "game/render/particles/particle_set.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxcore/log/message.h"

namespace zelvo {

// {name, default, type, change callback, stored, read-only}: kept in the variable file.
cvar_t p_profile_draws = {"p_profile_draws", "0", cvar_t::TYPE_INT, nullptr, true, false};

namespace {

gamesup_lock_fn lock_callback = nullptr;
gamesup_lock_fn unlock_callback = nullptr;
bool is_on = false;
bool has_registered_loader = false;

}  // namespace

void gamesup_set_lock_callbacks(gamesup_lock_fn lock, gamesup_lock_fn unlock)
{
    lock_callback = lock;
    unlock_callback = unlock;
}

void gamesup_lock()
{
    if (lock_callback) lock_callback();
}

void gamesup_unlock()
{
    if (unlock_callback) unlock_callback();
}

bool gamesup_init()
{
    if (is_on) {
        error("[gamesup] The game-support layer is started a second time.");
        return false;
    }
    is_on = true;
    engine_api_table.process_mm_lock();
    has_registered_loader = engine_api_table.mm_register_loader(kdop_get_loader());
    if (!has_registered_loader) return false;
    engine_api_table._cvar_register_variable(&p_profile_draws, false);
    if (!engine_api_table.cvar_get(p_profile_draws.name)) return false;
    unit_system_t* units = unit_system_t::get_default();
    if (!units) {
        error("[gamesup] There is no unit system to register the particle classes with.");
        return false;
    }
    particle_gen_u::register_class(units->get_bank());
    return particle_set_u::register_class(units->get_bank());
}

void gamesup_shutdown()
{
    if (!is_on) return;
    if (has_registered_loader) engine_api_table.mm_unregister_loader(kdop_get_loader());
    has_registered_loader = false;
    // Start-up took this lock before registering the loader, so it is released only after the
    // loader is out.
    engine_api_table.process_mm_unlock();
    is_on = false;
}

}  // namespace zelvo

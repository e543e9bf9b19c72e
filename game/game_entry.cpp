/*
 * Connects the game module to its host through one static entry object. Binding the host's
 * functions has to come first, because registration and execution call through engine_api_table.
 * Registration then ends by starting the guard process, and execution starts the game process or
 * loads a language pack.
 */
#include "game/game_entry.h"

#include "game/engine_api.h"
#include "game/game_classes.h"
#include "game/game_guard.h"
#include "game/game_proc.h"
#include "game/lang_pack.h"
#include "game/model/model_classes.h"
#include "game/model/model_lock.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/support/gamesup.h"

namespace zelvo {

bool game_dl_ops_t::dl_symbols(void* main_module, void*)
{
    engine_api_bind(main_module);
    return true;
}

bool game_dl_ops_t::dl_register(void*, void* library_module)
{
    // The lock callbacks are installed before the classes are registered, so these libraries can
    // already lock the module's guard when their first objects appear.
    shaderlib_set_lock_callbacks(game_guard_lock, game_guard_unlock);
    models_set_lock_callbacks(game_guard_lock, game_guard_unlock);
    gamesup_set_lock_callbacks(game_guard_lock, game_guard_unlock);
    game_register_unit_classes();
    models_register_classes();
    game_register_entity_classes();
    shaderlib_alloc_queues();
    gamesup_init();
    engine_api_table.process_mm_lock();
    engine_api_table.process_add(new game_guard_proc_t(library_module), nullptr);
    return true;
}

bool game_dl_ops_t::dl_unregister(void*, void*)
{
    return false;
}

bool game_dl_ops_t::dl_execute(void*, void*, unsigned mode, void*)
{
    if (mode == 0) {
        game_proc_t* game = new game_proc_t();
        if (!game) return false;
        // The process is in the scheduler before its start-up runs.
        engine_api_table.process_add(game, nullptr);
        game->startup();
        return true;
    }
    if (mode != 1) return false;
    lang_pack_load("en");
    return true;
}

}  // namespace zelvo

zelvo::dl_ops_t* game_get_dl_ops()
{
    static zelvo::game_dl_ops_t ops;
    return &ops;
}

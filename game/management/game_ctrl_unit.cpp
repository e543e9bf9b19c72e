#include "game/management/game_ctrl_unit.h"

#include <algorithm>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/physics/physics_server.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/world/environment/environment.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(game_ctrl_u);

namespace {

// The sound tag of a game in progress.
constexpr int GAME_SOUND_TAG = 10;

void release_environment(environment_u** field)
{
    unit_base_t* unit = *field;
    *field = nullptr;
    unit_base_t::release_owned(unit);
}

}  // namespace

controller_u* game_ctrl_make(unit_system_t* system)
{
    return static_cast<controller_u*>(game_ctrl_u::create_instance(system));
}

game_ctrl_u::game_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    reserve_segment_pool(GAME_SEGMENT_POOL);
    query_budget = GAME_QUERY_BUDGET_MS;
}

game_ctrl_u::~game_ctrl_u()
{
    release_environment(&environment);
}

void game_ctrl_u::destroy()
{
    clear_segment_pool();
    release_environment(&environment);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void game_ctrl_u::queue_exit()
{
    if (is_exit_queued_) return;
    is_exit_queued_ = true;
    engine_api_table._cmd_execute(string("exit"), GAME_QUEUE_ID);
}

void game_ctrl_u::start()
{
    base_ctrl_u::start();
    load_unit_directories();
    create_truck_storage();
    create_trailer_storage();
    create_ai_storage();
    create_resource_server();
    ui_pshow(-1);

    game_proc_t* process = game_proc();
    const string& path = process ? process->get_map_path() : string::EMPTY;
    file_t* file = path.is_empty() ? nullptr : fs_open(path, FS_TYPE_TREE);
    if (!file) {
        error("Map %s doesn't exist !", path.c_str());
        queue_exit();
        return;
    }
    if (!load_map(file, nullptr)) {
        error("Error loading map %s", path.c_str());
        file->close();
        delete file;
        queue_exit();
        return;
    }
    is_map_loaded_ = true;
    if (process) process->update_music();
    engine_api_table.snd_set_current_tag(GAME_SOUND_TAG);
    // The markers around the truck are taken in before the first frame.
    if (get_game_actor()) take_in_surroundings(get_observer_position());
    file->close();
    delete file;
}

void game_ctrl_u::take_in_surroundings(const vec3_t& p)
{
    const vec3_t half(GAME_START_VIEW_HALF_X, GAME_START_VIEW_HALF_Y, GAME_START_VIEW_HALF_Z);
    kdop_t box;
    box.set_box(p - half, p + half);
    for (auto& set : view_volumes) {
        for (kdop_t& volume : set) {
            std::copy(box.min, box.min + KDOP_AXES, volume.min);
            std::copy(box.max, box.max + KDOP_AXES, volume.max);
        }
    }
    query_time = 0.0f;
    take_in_markers();
}

void game_ctrl_u::update()
{
    base_ctrl_u::update();
    if (is_game_over) {
        // The game stands still while its message box is shown, and ends once it closed.
        const game_proc_t* box_owner = game_proc();
        if (!box_owner || !(box_owner->message_box_result() & UI_MSGBOX_OPEN)) queue_exit();
        return;
    }
    if (!environment || !environment->is_alive()) return;
    const game_proc_t* process = game_proc();
    const float dt = process ? float(process->last_delta) : 0.0f;
    if (physics_server) physics_server->step(dt);
}

void game_ctrl_u::render()
{
    if (!environment || !environment->is_alive()) return;
    update_visibility();
    draw_vegetation_batches();
    flush_batch(false);
}

}  // namespace zelvo

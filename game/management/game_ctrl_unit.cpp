/*
 * Runs a game in progress from the reading of its map to the queued exit. The start builds the
 * world, loads the map, then continues a save or makes the progress units anew; after that each
 * update advances those units and each render draws them, both stopping early without a live
 * environment. The truck, environment, missions and police are shared by these steps and may be
 * missing, so they are tested where they are used. Service points form a separate counted list
 * that can change even while it is walked.
 */
#include "game/management/game_ctrl_unit.h"

#include <algorithm>
#include <vector>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/mission_data_units.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/reflection_links.h"
#include "game/physics/physics_server.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/ui/system/ui_handler_system_bugreport.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/world/environment/environment.h"
#include "game/management/missions/mission_links.h"
#include "game/world/items/kdop_item.h"
#include "game/world/points/services_item.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(game_ctrl_u);

game_ctrl_u* current_game()
{
    return dynamic_cast<game_ctrl_u*>(current_controller());
}

namespace {

// The sound tag of a game in progress.
constexpr int GAME_SOUND_TAG = 10;

// Ends start's hold on the map file, which must not be null; the pointer is invalid afterwards.
void close_file(file_t* file)
{
    file->close();
    delete file;
}

}  // namespace

controller_u* game_ctrl_make(unit_system_t* system)
{
    return static_cast<controller_u*>(game_ctrl_u::create_instance(system));
}

game_ctrl_u::game_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    init_mirror_view();
    reserve_segment_pool(GAME_SEGMENT_POOL);
    query_budget = GAME_QUERY_BUDGET_MS;
}

// After destroy has run, the window handle, the check list and the unit holders are already empty,
// so these calls find nothing of theirs to release twice.
game_ctrl_u::~game_ctrl_u()
{
    release_bugreport_window();
    clear_service_checks();
    release_traffic();
    release_progress_units();
}

void game_ctrl_u::release_bugreport_window()
{
    // The handle is still null when start returned early, because the window is inserted only
    // after the map has loaded.
    if (c_item_t* window = bugreport_window.get()) ui_wremove(window);
    bugreport_window.reset();
}

void game_ctrl_u::release_progress_units()
{
    opening_point.reset();
    // The mission manager is handed the truck, so the link is undone while both are still held;
    // the resets below would otherwise leave it with a truck that is gone.
    unlink_truck();
    set_environment(nullptr);
    game_actor.reset();
    police.reset();
    mission_manager.reset();
}

void game_ctrl_u::destroy()
{
    release_bugreport_window();
    clear_service_checks();
    clear_segment_pool();
    release_traffic();
    release_progress_units();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// The new unit gets its reference before the former one is released, so passing the unit already
// held cannot lose it in between. The cast is unchecked: the caller must pass an environment_u or
// null.
void game_ctrl_u::set_environment(unit_base_t* unit)
{
    unit_base_t* former = environment;
    environment = static_cast<environment_u*>(unit);
    if (unit) {
        unit->set_owned(true);
        unit->add_ref();
    }
    unit_base_t::release_owned(former);
}

void game_ctrl_u::queue_exit()
{
    // update comes here every frame once the game is over and its box has closed; the flag turns
    // those calls into one command.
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
    create_traffic();
    game_proc_t* process = game_proc();
    // The default view is the window's; without a video mode there is none.
    if (process && process->context) {
        viewport_t view;
        process->get_default_view(&view);
        process->set_view_desc(view);
    }
    ui_pshow(-1);

    // Without a process the path is empty, and an empty path is treated like a map that cannot be
    // opened.
    const string& path = process ? process->get_map_path() : string::EMPTY;
    file_t* file = path.is_empty() ? nullptr : fs_open(path, FS_TYPE_TREE);
    if (!file) {
        error("Map %s doesn't exist !", path.c_str());
        if (process) process->show_loading_window(false);
        queue_exit();
        return;
    }
    if (!load_map(file, nullptr)) {
        error("Error loading map %s", path.c_str());
        close_file(file);
        if (process) process->show_loading_window(false);
        queue_exit();
        return;
    }
    is_map_loaded_ = true;

    // A missing second argument and a save that fails to load end the same way, in a new game. The
    // flag set with it later decides whether the truck is dropped to the ground and whether the
    // opening conversation starts.
    const bool has_save = process && !process->get_map_argument().is_empty();
    if (!has_save || !load_saved_game()) {
        new_game();
        is_new_game = true;
    }
    // Comes after the progress units are made or loaded, because it also sets a flag on the
    // environment.
    apply_reflection_setting();
    load_police();
    if (process) process->update_music();
    engine_api_table.snd_set_current_tag(GAME_SOUND_TAG);
    bugreport_window.set(
        ui_winsert(GAME_BUGREPORT_CLASS, GAME_BUGREPORT_NAME, GAME_BUGREPORT_FLAGS, GAME_BUGREPORT_SCRIPT, true));
    // The markers around the truck are taken in before the first frame.
    if (game_actor_u* actor = get_game_actor()) {
        take_in_surroundings(get_observer_position());
        if (is_new_game)
            if (vehicle_4wheel_u* truck = actor->get_vehicle()) truck->drop_to_ground();
    }
    if (process) process->show_loading_window(false);
    // The map file stays open until here, past the loading of the save; a return added after the
    // map is opened must close it too.
    close_file(file);
}

// Only the extents along the KDOP_AXES axes are copied into each volume. For p = (100, 5, 200) the
// box runs from (90, -25, 190) to (110, 35, 210).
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
    const game_proc_t* process = game_proc();
    if (is_game_over) {
        // The game stands still while its message box is shown, and ends once it closed.
        if (!process || !(process->message_box_result() & UI_MSGBOX_OPEN)) queue_exit();
        return;
    }
    // This return also holds back the opening timer and the service checks, which run at the end
    // of the frame.
    if (!environment || !environment->is_alive()) return;
    const float dt = game_frame_seconds();
    environment->update();
    game_actor_u* actor = get_game_actor();
    if (actor) actor->update();
    update_traffic(dt);
    if (mission_manager_u* missions = get_mission_manager()) missions->update_mission();
    update_police();
    if (actor && actor->get_vehicle()) query_box(actor->get_vehicle_placement().position, vec3_t(5, 5, 5));
    if (physics_server) physics_server->step(dt);
    // The impulse is asked first, so that its activation is used up in any case.
    if (engine_api_table.inp_impulse_is_activated(GAME_IMPULSE_BUGREPORT) && active_camera &&
        active_camera->is_alive() && bugreport_window.get()) {
        // The window is given the camera's position, not the truck's. Without a live camera that
        // position would be the origin, hence the test above.
        bugreport_window_set_position(bugreport_window.get(), get_camera_placement().position);
        ui_wshow(bugreport_window.get(), UI_SHOW_CENTRED);
    }
    step_opening(dt);
    update_service_checks();
}

// Works in two phases. While pending, it adds up frame times: with frames of 0.04 s the sums are
// 0.04, 0.08 and 0.12, so the third frame passes the 0.1 s delay. Later frames only watch for the
// end of the chat, then release the point.
void game_ctrl_u::step_opening(float dt)
{
    if (is_opening_pending) {
        opening_timer += dt;
        if (opening_timer <= GAME_OPENING_DELAY) return;
        is_opening_pending = false;
        if (is_new_game) start_opening_conversation();
        return;
    }
    // In a continued game opening_point is empty, and casting null gives null, so nothing happens
    // here.
    const auto* point = dynamic_cast<const quest_point_link_t*>(opening_point.get());
    if (is_opening_conversation && point && !point->is_chat_open()) {
        opening_point.reset();
        is_opening_conversation = false;
    }
}

void game_ctrl_u::start_opening_conversation()
{
    // Set ahead of the checks, so each early return below has to clear it. Left set without a
    // point, it would stay set, since step_opening clears it only through a point.
    is_opening_conversation = true;
    const unit_base_t* quest = unit_system_t::find_unit(string(GAME_START_QUEST));
    const bool is_quest =
        quest && quest->is_alive() && unit_system_t::inherits_from(quest->get_descriptor(), &quest_data_u::unit_descriptor);
    // The order matters: the type is proved before the static casts, and the count before the
    // first chat is read.
    if (!is_quest || static_cast<const quest_data_u*>(quest)->initial_chat.count == 0 ||
        !static_cast<const quest_data_u*>(quest)->initial_chat[0]) {
        warning("The quest %s is missing or has no initial chat: the game starts without its opening conversation.",
                GAME_START_QUEST);
        is_opening_conversation = false;
        return;
    }
    quest_data_u* opening = static_cast<quest_data_u*>(const_cast<unit_base_t*>(quest));
    opening_point = create_item(ITEM_TYPE_QUEST_POINT);
    auto* point = dynamic_cast<quest_point_link_t*>(opening_point.get());
    if (!point) {
        error("The quest %s has no quest point to hold its conversation: the game starts without it.",
              GAME_START_QUEST);
        opening_point.reset();
        is_opening_conversation = false;
        return;
    }
    // The point is filled in completely before show_chat opens the conversation.
    point->set_quest(opening);
    point->set_chat(static_cast<chat_data_u*>(opening->initial_chat[0]));
    point->set_avatar(string(GAME_START_AVATAR));
    point->set_final(true);
    point->show_chat();
}

void game_ctrl_u::render()
{
    if (!environment || !environment->is_alive()) return;
    game_proc_t* process = game_proc();
    r_context_t* context = process ? process->context : nullptr;
    if (!context) return;
    engine_api_table.gfx_set_time(context, float(process->running_time));
    engine_api_table.gfx_clear_color(context, vec4_t(0.0f, 0.0f, 0.0f, 1.0f));
    engine_api_table.gfx_clear(context, true, true, true);
    // The current camera follows first; without one the frame is seen from the origin.
    base_camera_u* current = camera_of(active_camera);
    if (current) current->update();
    const placement_t camera = current ? *current->get_placement() : placement_t(vec3_t(0, 0, 0), quat_t::zero);
    apply_camera(camera, context, false, false, false);
    environment->render_sun(context, false, false);
    update_visibility();
    reflection_truck_t* truck = get_reflection_truck();
    if (truck) truck->update_model_placement(context);
    if (traffic_drawing) traffic_drawing->render_traffic(0, false);
    mission_manager_u* missions = get_mission_manager();
    if (missions) missions->render_mission();
    if (police_ctrl_u* police_now = get_police()) police_now->place_models();
    draw_vegetation_batches();
    flush_batch(false);
    environment->render_precipitation(false);
    // Draws the queued world before the truck's decals, the mission's extras and the mirror; the
    // cab has a second flush at the end.
    shaderlib_queue_render_and_flush(context);
    if (game_actor_u* actor = get_game_actor()) {
        actor->render_shadow_decal(context);
        actor->render_beam_decal(context);
    }
    if (missions && missions->current_mission) missions->current_mission->render_extra();
    if (truck && truck->get_mirror_side() != MIRROR_SIDE_NONE)
        render_mirror(context, truck->get_mirror_side() == MIRROR_SIDE_LEFT);
    // The mirror looks through a camera of its own, so the game's camera is applied again before
    // the cab is drawn.
    apply_camera(camera, context, false, false, false);
    if (game_actor_u* actor = get_game_actor()) actor->render_cab(context);
    shaderlib_queue_render_and_flush(context);
}

// Unlike render, this does not update the camera; it reads the placement as it was last left.
placement_t game_ctrl_u::get_camera_placement() const
{
    const base_camera_u* current = camera_of(active_camera);
    return current ? *current->get_placement() : placement_t(vec3_t(0, 0, 0), quat_t(0, 0, 0, 0));
}

// The reference is taken only once the append has succeeded, so every entry stands for exactly one
// reference. Null and points already listed are ignored.
void game_ctrl_u::add_service_check(kdop_item_u* point)
{
    if (!point) return;
    for (unsigned i = 0; i < service_checks_.count; ++i)
        if (service_checks_.data[i] == point) return;
    if (!service_checks_.append(point)) return;
    point->add_ref();
}

// Taking B out of A, B, C moves C to index 1 and cuts the count from 3 to 2. The reference goes
// last, when the list no longer names the point. A point that is not listed changes nothing.
void game_ctrl_u::remove_service_check(kdop_item_u* point)
{
    for (unsigned i = 0; i < service_checks_.count; ++i) {
        if (service_checks_.data[i] != point) continue;
        for (unsigned j = i + 1; j < service_checks_.count; ++j) service_checks_.data[j - 1] = service_checks_.data[j];
        service_checks_.resize(service_checks_.count - 1);
        point->release_ref();
        return;
    }
}

void game_ctrl_u::rearm_service_checks()
{
    for (unsigned i = 0; i < service_checks_.count; ++i)
        if (auto* point = dynamic_cast<services_item_u*>(service_checks_.data[i])) point->check_done = true;
}

void game_ctrl_u::update_service_checks()
{
    // A check may leave the list while the list is walked: walk a held copy.
    std::vector<kdop_item_u*> checks(service_checks_.data, service_checks_.data + service_checks_.count);
    // Every copied point is held before the first check runs, since a check may drop the list's
    // own reference. The alive test then skips points destroyed by an earlier check, and points
    // added during the walk wait for the next frame.
    for (kdop_item_u* check : checks) check->add_ref();
    for (kdop_item_u* check : checks)
        if (auto* point = dynamic_cast<services_item_u*>(check); point && point->is_alive()) point->update_custom_check();
    // Released in a loop of its own, so that no pointer in the copy goes stale while checks still
    // run.
    for (kdop_item_u* check : checks) unit_base_t::release_link(check);
}

// Each entry leaves the list before its reference is released, so a point that calls
// remove_service_check while going away finds no entry and is not released twice. The count is
// read afresh on every turn.
void game_ctrl_u::clear_service_checks()
{
    while (service_checks_.count > 0) {
        kdop_item_u* point = service_checks_.data[service_checks_.count - 1];
        service_checks_.resize(service_checks_.count - 1);
        point->release_ref();
    }
}

}  // namespace zelvo

/*
 * Runs the map editor as a game controller. start() builds the world, templates, cameras and HUD
 * in a fixed order, update() and render() advance and draw each frame, and release_editor() takes
 * everything down once, whether destroy() or the destructor gets there first. Changes of tool,
 * kind, grid step and status text are passed on to the HUD's handler when there is one. Two pieces
 * of shared state steer much of the rest: index_mode decides which array an index refers to, and
 * the current camera, a counted link to one of two owned cameras, decides fog, pointer, key
 * bindings and cut planes.
 */
#include "game/editor/edit_ctrl_unit.h"

#include "game/actors/hud/game_hud.h"
#include "game/editor/dialogs/editor_own_dialogs.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_hud_handler.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/management/scene_frame.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/global_packets.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/support/debug_lines.h"
#include "game/world/environment/environment.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(edit_ctrl_u);

namespace {

constexpr int POINTER_DEFAULT = 0;
constexpr int POINTER_NONE = -1;

int cmd_g_info(cmd_call_t* call);
cmd_record_t g_info_record = {"g_info", &cmd_g_info};

int cmd_g_info(cmd_call_t*)
{
    // The cast to the base controller lets the command count the items of a running game as well
    // as the editor's; with no process or another kind of controller both counts are 0.
    const auto* world = dynamic_cast<const base_ctrl_u*>(game_proc() ? game_proc()->get_controller() : nullptr);
    message("Item count : %zu", size_t(world ? world->items.count : 0));
    message("Node count : %zu", size_t(world ? world->nodes.count : 0));
    return CMD_DONE;
}

// A new unit of the class in the default unit system, owned (the owned flag, one
// reference); null when it cannot be made.
template <class T>
T* make_owned(const unit_descriptor_t& descriptor)
{
    // The cast at the end is unchecked, so the descriptor has to be that of T.
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* unit = system ? system->create_unit(descriptor) : nullptr;
    if (!unit) return nullptr;
    unit->add_ref();
    unit->set_owned(true);
    return static_cast<T*>(unit);
}

// Takes ownership of a fresh unit (count 0), in place of the one held before.
template <class T>
void hold_owned(T** slot, T* unit)
{
    // The new unit gets its reference and its place in the slot before the former one is released,
    // so code reached by that release already finds the new unit. A null unit just empties the
    // slot.
    if (unit) {
        unit->add_ref();
        unit->set_owned(true);
    }
    T* former = *slot;
    *slot = unit;
    unit_base_t::release_owned(former);
}

template <class T>
void drop_owned(T** slot)
{
    // The slot is emptied first, so nothing reached by the release can find the departing unit
    // through it.
    T* former = *slot;
    *slot = nullptr;
    unit_base_t::release_owned(former);
}

void release_proto(r_proto_t** proto)
{
    if (*proto) (*proto)->release();
    *proto = nullptr;
}

}  // namespace

controller_u* edit_ctrl_make(unit_system_t* system)
{
    return static_cast<controller_u*>(edit_ctrl_u::create_instance(system));
}

edit_ctrl_u::edit_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    hud = new game_hud_t();
    bug_file.assign(string(EDIT_BUG_FILE));
    reserve_segment_pool(EDIT_SEGMENT_POOL);
    if (game_proc_t* process = game_proc()) {
        process->set_reflections_off(true);
        process->set_water_reflection(false);
    }
}

edit_ctrl_u::~edit_ctrl_u()
{
    // Does nothing when destroy() has already run, since release_editor() works just once.
    release_editor();
}

void edit_ctrl_u::destroy()
{
    // The editor is taken down first because that work still uses the attributes, for example to
    // write the settings.
    release_editor();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// An item or node that cannot be made leaves its slot null, which is why start() and the users of
// template_for() test for null. Called again, this replaces the former templates.
void edit_ctrl_u::create_templates()
{
    hold_owned(&template_node, node_create());
    hold_owned(&template_buildings, item_create(ITEM_TYPE_BUILDINGS));
    hold_owned(&template_model, item_create(ITEM_TYPE_MODEL));
    hold_owned(&template_prefab, item_create(ITEM_TYPE_PREFAB));
    hold_owned(&template_road, item_create(ITEM_TYPE_ROAD));
}

void edit_ctrl_u::release_templates()
{
    // The items go before the node, since start() links template_node into each of them as node 0.
    drop_owned(&template_buildings);
    drop_owned(&template_model);
    drop_owned(&template_prefab);
    drop_owned(&template_road);
    drop_owned(&template_node);
}

void edit_ctrl_u::release_cameras()
{
    // The current camera holds a reference of its own, taken in switch_camera(); it is given back
    // here before the two owned cameras are dropped.
    if (camera) {
        edit_camera_u* former = camera;
        camera = nullptr;
        unit_base_t::release_link(former);
    }
    drop_owned(&top_camera);
    drop_owned(&free_camera);
    drop_owned(&environment);
}

void edit_ctrl_u::start()
{
    game_proc_t* process = game_proc();
    // 1: the world, its directories, storages and definitions.
    base_ctrl_u::start();
    load_unit_directories();
    create_truck_storage();
    create_trailer_storage();
    create_ai_storage();
    create_resource_server();
    // 2, 3: the drawing's protos; the temporary tree and no undo steps left from before.
    build_protos();
    if (process) process->mounts.mount_temp();
    clear_undo_files();
    // 4, 5: the templates and the markup buffers.
    create_templates();
    editor_dialogs_bind();
    // Deleting first keeps a repeated start() from leaking the former buffer; on the first call
    // the pointer is expected to be null, and delete then does nothing.
    delete icon_buffer;
    icon_buffer = new pml_buffer_t(EDIT_ICON_BUFFER_BYTES);
    delete label_buffer;
    label_buffer = new pml_buffer_t(EDIT_LABEL_BUFFER_BYTES);
    // 6, 7: the pointer; the environment and the cameras.
    ui_pshow(POINTER_DEFAULT);
    environment = make_owned<environment_u>(environment_u::unit_descriptor);
    top_camera = make_owned<top_camera_u>(top_camera_u::unit_descriptor);
    free_camera = make_owned<free_camera_u>(free_camera_u::unit_descriptor);
    if (top_camera) top_camera->reset_view();
    if (free_camera) free_camera->reset_view();
    // 8, 9: the label queue and the HUD window; no fog.
    if (!label_queue) label_queue = gfx_queue_alloc();
    // The HUD has to exist before the tool, kind and grid step are set below, because without its
    // handler those calls show nothing.
    create_hud();
    if (environment_u* now = current_environment()) now->set_fog_enabled(false);
    // 10, 11: the top camera current; the tool, the kind and the grid step.
    switch_camera(EDIT_CAMERA_TOP);
    set_tool(EDIT_TOOL_NONE);
    edge_state = 0;
    place_type = ITEM_TYPE_ROAD;
    show_place_type(place_type);
    set_move_step(EDIT_START_MOVE_STEP);
    // 12: the map asked for.
    const string& path = process ? process->get_map_path() : string::EMPTY;
    if (!path.is_empty()) {
        string_dyn_t held;
        held.assign(path);
        // An over-long path is logged and refused in there, and the result is not looked at: the
        // editor then starts without that map.
        ask_save_and_open(held.c_str());
    }
    // 13 to 16: the start marker, the HUD object, the settings, the templates' node, the time.
    rebuild_start_marker();
    if (hud) {
        hud->open();
        // The in-game HUD is here for its mini map only; lying above the editor's HUD, its
        // views would take the clicks meant for the editor's buttons below them.
        ui_hold_t window(hud->get_window());
        if (ui_window_t* w = window.window()) w->flags |= UI_WINDOW_NO_FOCUS;
    }
    // Comes after the templates, the HUD and the first set_tool(), because it can fill the
    // template slots and puts the stored tool and kind in place of the starting ones.
    read_settings();
    // Done after read_settings() because the read can exchange the items in the slots; linked
    // earlier, such an item would be left without the shared node.
    for (kdop_item_u* item : {template_buildings, template_model, template_prefab, template_road})
        if (item) item->set_node(0, template_node);
    // Needs the hour that read_settings() may just have changed.
    apply_day_time();
    // 17: "g_info"; the music and the loading window.
    if (engine_api_table.cmd_get(string(g_info_record.name)) != &g_info_record)
        engine_api_table._cmd_register_command(&g_info_record, CMD_NO_QUEUE);
    if (process) {
        process->update_music();
        process->show_loading_window(false);
    }
}

void edit_ctrl_u::release_editor()
{
    // Both destroy() and the destructor come here; the flag keeps the second call from writing the
    // settings again after the templates are gone.
    if (is_released_) return;
    is_released_ = true;
    for (unit_ref_t<node_item_u>* node : {&edge_start, &hovered_node, &grabbed_node}) node->reset();
    quad_road.reset();
    hovered_sign.reset();
    hovered_sign_road.reset();
    grabbed_sign.reset();
    grabbed_sign_road.reset();
    if (hud) hud->close();
    clear_segment_pool();
    segment_set_preview(nullptr);
    release_proto(&start_marker_proto);
    release_proto(&background_proto);
    release_cameras();
    // The window is removed while the link still names it; the links to it and its handler are
    // reset afterwards, and from then on the show methods have no HUD to reach.
    if (c_item_t* window = hud_window.get()) ui_wremove(window);
    hud_window.reset();
    hud_handler.reset();
    // Has to run before release_templates() below, because the templates are saved along with the
    // settings.
    write_settings();
    delete icon_buffer;
    icon_buffer = nullptr;
    delete label_buffer;
    label_buffer = nullptr;
    // Takes back the editor's own record only: a different command registered under the same name
    // stays.
    if (engine_api_table.cmd_get && engine_api_table.cmd_get(string(g_info_record.name)) == &g_info_record)
        engine_api_table.cmd_unregister_command(&g_info_record);
    if (label_queue) {
        gfx_queue_flush(label_queue);
        gfx_queue_free(label_queue);
        label_queue = nullptr;
    }
    clear_selection();
    // The undo files are cleared before the temporary tree is unmounted further down, the reverse
    // of start(), which mounts the tree and then clears them.
    clear_undo_files();
    release_templates();
    // export_selection() empties both arrays itself before it returns, so there is normally
    // nothing left in them here.
    release_owned_units(&export_items);
    release_owned_units(&export_nodes);
    if (game_proc_t* process = game_proc()) process->mounts.unmount_temp();
    delete hud;
    hud = nullptr;
}

void edit_ctrl_u::create_hud()
{
    hud_window.set(ui_winsert(EDIT_HUD_CLASS, EDIT_HUD_NAME, EDIT_HUD_FLAGS, EDIT_HUD_SCRIPT, true));
    c_item_t* window = hud_window.get();
    // Without a window the handler link stays empty and the editor runs on without its HUD.
    if (!window) {
        error("[editor] The editor's HUD window '%s' cannot be made.", EDIT_HUD_SCRIPT);
        return;
    }
    {
        // The inner block ends the hold on the window before ui_wshow() is called on it.
        ui_hold_t hold(window);
        if (ui_window_t* view = hold.window()) hud_handler.set(view->get_handler());
    }
    ui_wshow(window, 0);
}

// Changes the display alone; the tool itself is set by set_tool(). Like the three methods after
// it, it does nothing when the HUD has no handler.
void edit_ctrl_u::show_tool(uint32_t shown)
{
    if (ui_handler_editor_hud_t* handler = edit_hud_handler_of(hud_handler.get())) handler->show_tool(shown);
}

void edit_ctrl_u::show_place_type(int32_t type)
{
    if (ui_handler_editor_hud_t* handler = edit_hud_handler_of(hud_handler.get())) handler->show_place_type(type);
}

void edit_ctrl_u::show_move_step(float step)
{
    if (ui_handler_editor_hud_t* handler = edit_hud_handler_of(hud_handler.get())) handler->show_move_step(step);
}

void edit_ctrl_u::set_status_text(const char* text)
{
    if (ui_handler_editor_hud_t* handler = edit_hud_handler_of(hud_handler.get())) handler->set_status_text(text);
}

void edit_ctrl_u::update()
{
    // The base update comes first, so the camera moves in the world as this frame left it, and the
    // HUD follows the camera.
    base_ctrl_u::update();
    if (camera) camera->tick();
    if (hud) hud->update(game_frame_seconds());
}

void edit_ctrl_u::render()
{
    game_proc_t* process = game_proc();
    r_context_t* context = process ? process->context : nullptr;
    if (!context) return;
    // 1, 2, 3: the clear; the camera, the sun and the listener; nothing carries lights.
    const placement_t view = camera ? camera->placement : placement_t(vec3_t(0, 0, 0), quat_t::zero);
    begin_scene_frame(context, float(process->running_time), view, environment);
    // 4, 5: the screen matrix; the scene and the editor lines of the markers and cut planes.
    if (camera) camera->prepare_render();
    draw_scene();
    for (unsigned i = 0; i < active_markers.count; ++i) active_markers.data[i]->draw_debug();
    for (unsigned i = 0; i < cut_planes_in_view.count; ++i) cut_planes_in_view.data[i]->draw_debug();
    // 6: the flares close up (the free camera's zoom is 0).
    if (camera && camera->get_zoom() < 0.2f) flush_batch(false);
    // 7: the precipitation, the queues, the debug lines.
    if (environment) environment->render_precipitation(false);
    shaderlib_queue_render_and_flush(context);
    debug_lines_draw(context);
}

// --- index modes and the observer ------------------------------------------------------------

namespace {

// A search from the front, so its cost grows with the array: an export that asks for many indices
// pays for each one.
uint32_t position_in(const owned_units_t& units, const unit_base_t* unit)
{
    for (unsigned i = 0; i < units.count; ++i)
        if (units.data[i] == unit) return i;
    return WORLD_INDEX_NONE;
}

}  // namespace

// The answer depends on what is being done. During an export it is the position among the copies:
// an item that is number 812 in the world but whose copy is the third made is asked for by that
// copy and gives 2. The search mode looks the item up in the world's array instead of relying on
// the base class's answer, and in any other mode there is no index. get_node_index() follows the
// same rules and has to stay in step.
uint32_t edit_ctrl_u::get_item_index(const kdop_item_u* item) const
{
    if (!item) return WORLD_INDEX_NONE;
    switch (index_mode) {
    case EDIT_INDEX_STORED:
        return base_ctrl_u::get_item_index(item);
    case EDIT_INDEX_EXPORT:
        return position_in(export_items, item);
    case EDIT_INDEX_SEARCH:
        return position_in(items, item);
    default:
        return WORLD_INDEX_NONE;
    }
}

uint32_t edit_ctrl_u::get_node_index(const node_item_u* node) const
{
    if (!node) return WORLD_INDEX_NONE;
    switch (index_mode) {
    case EDIT_INDEX_STORED:
        return base_ctrl_u::get_node_index(node);
    case EDIT_INDEX_EXPORT:
        return position_in(export_nodes, node);
    case EDIT_INDEX_SEARCH:
        return position_in(nodes, node);
    default:
        return WORLD_INDEX_NONE;
    }
}

bool edit_ctrl_u::is_cut_away(const kdop_item_u* item) const
{
    // The view from above shows items that cut planes would hide. The test for a null camera
    // matters: with both pointers null the comparison alone would be true and skip the base
    // class's answer.
    if (camera && camera == static_cast<edit_camera_u*>(top_camera)) return false;
    return base_ctrl_u::is_cut_away(item);
}

vec3_t edit_ctrl_u::get_observer_position() const
{
    return camera ? camera->placement.position : vec3_t(0, 0, 0);
}

quat_t edit_ctrl_u::get_observer_orientation() const
{
    // From above the observer counts as unturned, whatever rotation the top camera's placement
    // holds; the position is still the camera's own.
    if (!camera || camera == static_cast<edit_camera_u*>(top_camera)) return quat_t::zero;
    return camera->placement.rotation;
}

// --- tools, kinds and templates ----------------------------------------------------------------

namespace {

// Whether a live item of a type other than 0 hangs on the node's side.
bool holds_item(const unit_ref_t<kdop_item_u>& edge)
{
    const kdop_item_u* item = edge.get();
    return item && item->get_type() != ITEM_TYPE_UNDEF;
}

}  // namespace

void edit_ctrl_u::set_tool(uint32_t new_tool)
{
    tool = new_tool;
    show_tool(tool);
    // The dialog opens each time the brush is set, also when it was the tool already.
    if (tool == EDIT_TOOL_BRUSH) open_stamp_dialog();
    // A first node laid for an edge that was not finished would stay behind as a loose point, so
    // it is removed when no item hangs on either side. A node that already belongs to an item,
    // such as the end of a road the new edge was to continue, stays.
    if (node_item_u* first = edge_start.get()) {
        if (!holds_item(first->forward_edge) && !holds_item(first->backward_edge)) remove_node(first);
    }
    edge_start.reset();
    edge_state = 0;
    quad_found = false;
}

void edit_ctrl_u::set_place_type(int32_t type)
{
    edge_state = 0;
    // The type is taken without a check; read_settings() tests a stored one against the HUD's
    // kinds before it calls this.
    place_type = type;
    show_place_type(type);
}

kdop_item_u* edit_ctrl_u::template_for(int32_t type) const
{
    switch (type) {
    case ITEM_TYPE_BUILDINGS:
        return template_buildings;
    case ITEM_TYPE_ROAD:
        return template_road;
    case ITEM_TYPE_PREFAB:
        return template_prefab;
    case ITEM_TYPE_MODEL:
        return template_model;
    // Kinds without a template give null, and the callers then do nothing.
    default:
        return nullptr;
    }
}

void edit_ctrl_u::edit_template(bool masked)
{
    kdop_item_u* item = template_for(place_type);
    if (!item) return;
    // The masked bit is cleared for every kind, so a mark from an earlier call does not linger;
    // masked then has an effect on the road template alone.
    item->item_state = int32_t(uint32_t(item->item_state) & ~ITEM_STATE_MASKED);
    // This assigns the whole state, so a masked road template keeps no other state bit.
    if (item == template_road && masked) item->item_state = int32_t(ITEM_STATE_MASKED);
    item->edit_properties(1);
}

void edit_ctrl_u::cycle_template_model(bool forward)
{
    if (tool != EDIT_TOOL_NEW_ITEM) return;
    if (kdop_item_u* item = template_for(place_type)) item->cycle_model(forward);
}

void edit_ctrl_u::set_move_step(float step)
{
    if (top_camera) {
        top_camera->move_step = step;
        // The inverse is kept beside the step and has to change with it: a step of 0.25 gives 4. A
        // step of 0 has no usable inverse, so callers must pass another value.
        top_camera->move_step_inverse = 1.0f / step;
    }
    show_move_step(step);
}

void edit_ctrl_u::switch_camera(uint32_t kind)
{
    environment_u* now = current_environment();
    if (kind == EDIT_CAMERA_TOP) {
        if (now) now->set_fog_enabled(false);
        unit_base_t* former = camera;
        camera = top_camera;
        // The new camera is referenced before the former link is released, so switching to the
        // camera already in use does not let its count drop in between. The free camera's branch
        // keeps the same order.
        if (camera) camera->add_ref();
        unit_base_t::release_link(former);
        ui_pshow(POINTER_DEFAULT);
        game_bindings_apply_editor(false, false);
    } else if (kind == EDIT_CAMERA_FREE) {
        if (now) now->set_fog_enabled(true);
        unit_base_t* former = camera;
        camera = free_camera;
        if (camera) camera->add_ref();
        unit_base_t::release_link(former);
        free_camera_u::use_default_view();
        ui_pshow(POINTER_NONE);
        game_bindings_apply_editor(true, true);
    }
    // Runs for an unknown kind as well, which leaves the camera as it was and just makes it
    // current again.
    camera_set_current(this, camera);
}

// --- settings services ---------------------------------------------------------------------

void edit_ctrl_u::apply_day_time()
{
    if (!environment) return;
    environment->set_time_hours(day_hour);
    environment->reset_fog();
    // The top camera sees without fog; the reset above brought it back.
    if (is_top_view()) environment->set_fog_enabled(false);
}

void edit_ctrl_u::read_sun_file()
{
    if (environment) environment->read_sun_file();
}

bool edit_ctrl_u::write_sun_file()
{
    // False also when there is no environment to write from.
    return environment && environment->write_sun_file();
}

uint32_t edit_ctrl_u::get_hour_diffuse(unsigned hour) const
{
    // 0 stands for a missing environment, which a caller cannot tell from a stored colour of 0.
    return environment ? environment->get_hour_diffuse(hour) : 0;
}

void edit_ctrl_u::set_hour_diffuse(unsigned hour, uint32_t colour)
{
    if (environment) environment->set_hour_diffuse(hour, colour);
}

uint32_t edit_ctrl_u::get_hour_ambient(unsigned hour) const
{
    return environment ? environment->get_hour_ambient(hour) : 0;
}

void edit_ctrl_u::set_hour_ambient(unsigned hour, uint32_t colour)
{
    if (environment) environment->set_hour_ambient(hour, colour);
}

void edit_ctrl_u::apply_minimap()
{
    if (hud) hud->show_minimap(show_minimap);
}

void edit_ctrl_u::refresh_segment_items()
{
    // Reaches the items through the segments in the pool, so an item without a segment there is
    // not refreshed. Empty pool entries and segments whose item is gone are skipped.
    for (unsigned i = 0; i < segment_pool.count; ++i)
        if (kdop_item_u* item = segment_pool.data[i] ? segment_pool.data[i]->item.get() : nullptr) item->refresh();
    // Set even when nothing was refreshed, so the save question will come up afterwards.
    map_modified = true;
}

}  // namespace zelvo

/*
 * Draws the showroom's room as a UI view that has no camera of its own. Each draw looks up the
 * vehicle view in the menu windows, takes over its camera, draws the room, and then calls back
 * into that view for the floor pass. The room model and the busy count are taken in init and given
 * back in destroy, both at level 0.
 */
#include "game/ui/showroom/ui_comp_model.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/world/items/current_world.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

const char* const ROOM_MODEL = "/model/showroom/showroom.pmd";
const char* const MENU_GROUP = "menu";
// Tried in this order, and the first window that exists decides, even if it has no vehicle view.
const char* const VEHICLE_WINDOWS[] = {"showroom", "truck", "stop"};

}  // namespace

const level_list_t ui_comp_model_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_model_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_comp_model_t::ui_comp_model_t() = default;
ui_comp_model_t::~ui_comp_model_t() = default;

const level_list_t* ui_comp_model_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_model_t::get_destroy_list()
{
    return &destroy_list;
}

const char* ui_comp_model_t::get_class_name()
{
    return "ui.comp.model";
}

int ui_comp_model_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0 || level != 0) return result;
    // Raised only after the base view's level 0 has succeeded, so a failed init leaves no count
    // behind.
    busy.raise();
    model = showroom_model_create(ROOM_MODEL);
    return 0;
}

int ui_comp_model_t::destroy(int level)
{
    if (level == 0) {
        model.reset();
        busy.lower();
    }
    return ui_view_t::destroy(level);
}

bool ui_comp_model_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_view_t::action(source, type, param);
    return false;
}

void ui_comp_model_t::draw(r_queue_t*)
{
    if (!is_visible()) return;
    c_item_t* window_item = nullptr;
    for (const char* name : VEHICLE_WINDOWS) {
        window_item = ui_wget(MENU_GROUP, name, false);
        if (window_item) break;
    }
    if (!window_item) return;
    const ui_held_window_t window(window_item);
    const ui_held_view_t view(window.get(), SHOWROOM_VEHICLE_VIEW_ID);
    auto* vehicle = dynamic_cast<ui_comp_vehicle_t*>(view.get());
    r_context_t* context = ui_context();
    if (!vehicle || !context) return;

    // kept receives the viewport in force before this draw; the last line needs it.
    viewport_t kept;
    const viewport_t room_view = showroom_view_of(context, coords, &kept);
    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&room_view);
    set_projection_packets(&room_view, context);
    showroom_apply_camera(vehicle->camera_position, vehicle->camera_rotation, context, false);
    set_showroom_lighting();
    if (model) model->queue_render();
    if (base_ctrl_u* world = current_world()) world->flush_batch(false);
    shaderlib_queue_render_and_flush(context);
    // Called while the room's viewport and camera are still pushed, because its first step draws
    // the plates with them.
    vehicle->draw_floor_pass();
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    // Popping the stacks does not resend the projection packets, so they are set again from kept.
    set_projection_packets(&kept, context);
}

}  // namespace zelvo

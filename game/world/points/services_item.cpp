/*
 * Carries a service point from its map record to a finished service. refresh and build_segments
 * keep the marker, the HUD hint and the check registration in step with the player's truck;
 * on_activate tests the kind's conditions and opens a window, whose handler later calls
 * finish_service to apply the effect and lift the pauses. The points share the single window held
 * by service_window, so one open service blocks the others. The truck and the controller are
 * looked up afresh at each use and may be missing, hence the null tests. check_registered and
 * check_done move a check from unwatched to watched to passed and back.
 */
#include "game/world/points/services_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_marker.h"
#include "game/world/points/point_nodes.h"
#include "game/world/points/point_window.h"
#include "game/world/points/service_window_link.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(services_item_u);

namespace {

constexpr float BOUNDS_PADDING = 5.0f;

// Indexed by the kind's number, so the order must follow service_kind_t. A new kind goes in before
// the last entry, which serves the unknown kinds.
const service_kind_look_t kind_looks[SERVICE_KINDS + 1] = {
    {"Gas station", "/model/point/gas.pmd", "/model/point/gas.pma", 0xFF4080FF},
    {"Service station", "/model/point/service.pmd", "/model/point/service.pma", 0xFFFFFFFF},
    {"Truck Stop", "/model/point/truckstop.pmd", "/model/point/truckstop.pma", 0xFFFFB090},
    {"Scales station", "/model/point/scales.pmd", "/model/point/scales.pma", 0xFF900090},
    {"Truck Dealer", "/model/point/truckdealer.pmd", "/model/point/truckdealer.pma", 0xFF102080},
    {"Hotel", "/model/point/hotel2.pmd", "/model/point/hotel2.pma", 0xFFB02020},
    {"Custom check", "/model/point/customs.pmd", "/model/point/customs.pma", 0xFFB080FF},
    {"Photo point", SERVICE_FALLBACK_MODEL, "/model/point/rotation.pma", 0xFF102080},
    {nullptr, SERVICE_FALLBACK_MODEL, "/model/point/rotation.pma", 0xFF000000},
};

// The one service window of all service points.
c_item_ptr_t& service_window()
{
    // Made at the first call and kept until the program ends. Holding it here rather than in a
    // point is what lets on_activate of one point see a window opened by another.
    static c_item_ptr_t window;
    return window;
}

// The truck the game's mission manager holds, or null.
mission_truck_t* player_truck()
{
    const mission_manager_u* missions = game_mission_manager();
    return missions ? missions->truck : nullptr;
}

// The current controller when it is a game, else null.
game_ctrl_u* game_controller()
{
    // The current controller need not be a game, so its class is tested before the static_cast,
    // which checks nothing itself.
    base_ctrl_u* world = current_world();
    return world && unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor)
               ? static_cast<game_ctrl_u*>(world)
               : nullptr;
}

// Whether a quest mission (no company cargo job) runs.
bool is_on_quest_mission()
{
    const base_ctrl_u* world = current_world();
    return world && world->is_on_mission();
}

// The squared distance between the truck's vehicle and node.
float truck_distance_sq(const mission_truck_t* truck, const node_item_u* node)
{
    // Left squared to spare the root, so it must be compared with the squared limits: 3 m and 4 m
    // apart on two axes gives 25, which is not below SERVICE_HINT_DISTANCE_SQ. Callers test truck
    // and node for null first.
    return length_squared(truck->get_vehicle_placement().position - node->position);
}

}  // namespace

const service_kind_look_t& service_kind_look(uint32_t kind)
{
    // Kind 3 picks the scales; kind 12 from a record is clamped to entry 8, so a stored number
    // never reads past the table.
    return kind_looks[kind < SERVICE_KINDS ? kind : SERVICE_KINDS];
}

void services_item_u::destroy()
{
    // Passed or not, a check leaves the controller's list with its point: a dead point is
    // never checked again, so nothing else would take it out.
    if (check_registered) {
        if (game_ctrl_u* game = game_controller()) game->remove_service_check(this);
        check_registered = false;
    }
    if (service_window().get()) {
        // A service that never finishes would leave the game paused.
        close_window();
        if (game_proc_t* game = game_proc()) {
            game->set_render_paused(false);
            game->set_update_paused(false);
        }
    }
    // The point's own references and objects go before the attributes and the base part, which are
    // torn down last.
    node.reset();
    drop_marker();
    marker_light.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// --- the record ---

bool services_item_u::save(file_t* file)
{
    // The chain stops at the first failed write. The type code takes bytes 0 to 3, the common part
    // the next 45, so the kind lands at byte 49 and the node index at 53, 57 bytes in all. load
    // does not read the type code: its caller has already taken it.
    return record_write_u32(file, ITEM_TYPE_SERVICES) && kdop_item_u::save(file) && record_write_u32(file, kind) &&
           point_write_node(file, node.get());
}

bool services_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    // Read into a local, so a record that ends early leaves kind as it was. The value is not
    // limited here; service_kind_look and the default case of on_activate take kinds from 8 on.
    uint32_t read_kind = 0;
    if (!record_read_u32(file, &read_kind)) return false;
    kind = read_kind;
    return point_read_node(file, node_index_base, &node);
}

// --- nodes, bounds and the editor ---

node_item_u* services_item_u::get_node(uint32_t) const
{
    return node.get();
}

// Changes the reference only; set_nodes also ties the node to this point through point_hold_node.
void services_item_u::set_node(uint32_t, node_item_u* to)
{
    node.set(to);
}

void services_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    node.set(a);
    point_hold_node(this, a);
}

void services_item_u::refresh()
{
    bounds.clear();
    const node_item_u* point = node.get();
    if (point) bounds.extend(point->position);
    // Each axis is widened on both sides, the diagonal ones too: a node at x 100 gives 95 to 105
    // there.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.min[axis] -= BOUNDS_PADDING;
        bounds.max[axis] += BOUNDS_PADDING;
    }
    // Clearing the flag first gives a point whose model failed earlier a fresh attempt, and a
    // fresh report if it fails again. A marker that exists but is dead is replaced as well.
    if (!marker || !marker->is_alive()) {
        is_marker_reported_ = false;
        build_marker();
    }
    if (marker && point) marker->get_node().set_relative(placement_t(point->position, quat_t()));
}

int32_t services_item_u::edit_properties(int32_t)
{
    misc_item_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

// The node is left out, so the target stays where it stands. The class is tested before the cast
// because the source may be an item of another type, which changes nothing.
void services_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const services_item_u* from = static_cast<const services_item_u*>(source);
    kind = from->kind;
    item_flags = from->item_flags;
}

// --- marker, hint and checks ---

void services_item_u::build_segments(bool)
{
    mission_truck_t* truck = player_truck();
    const node_item_u* point = node.get();
    if (truck && truck->has_hud()) {
        // A truck 4 m away gives 16 and sees the hint; at exactly 5 m the hint is taken away, as
        // it is when the node or the vehicle is missing.
        if (point && truck->has_vehicle() && truck_distance_sq(truck, point) < SERVICE_HINT_DISTANCE_SQ)
            truck->show_action_hint(this);
        else
            truck->hide_action_hint(this);
    }
    if (!marker) {
        // A marker model that could not be had is not asked for again every frame (each
        // attempt is logged by the loader); a refresh tries again.
        if (!is_marker_reported_) build_marker();
    } else {
        const game_proc_t* game = game_proc();
        // Without a game process the step is 0 and the animation stands still.
        marker->update_animations(game ? game->last_delta : 0.0);
    }
    // Asked for again at each call; register_check returns early while the check is registered or
    // passed. Scales need a trailer at this moment only: unhitching later does not unregister the
    // check.
    if (kind == SERVICE_CUSTOMS || (kind == SERVICE_SCALES && truck && truck->has_trailer())) register_check();
}

void services_item_u::register_check()
{
    mission_truck_t* truck = player_truck();
    const node_item_u* point = node.get();
    game_ctrl_u* game = game_controller();
    if (check_done || check_registered || !truck || !point || !game) return;
    // Written as a negated comparison so that a distance that is not a number registers nothing.
    // Leaving is judged at 250 m, not 200 m, so a truck moving around the 200 m line does not flip
    // the state.
    if (!(truck_distance_sq(truck, point) < SERVICE_CHECK_DISTANCE_SQ)) return;
    check_registered = true;
    game->add_service_check(this);
}

void services_item_u::update_custom_check()
{
    mission_truck_t* truck = player_truck();
    const node_item_u* point = node.get();
    if (!truck || !point || !(truck_distance_sq(truck, point) > SERVICE_CHECK_LEFT_DISTANCE_SQ)) return;
    game_ctrl_u* game = game_controller();
    // Reached once the truck is beyond 250 m. A passed check is reset completely, so the next
    // approach within 200 m registers it anew.
    if (game && check_done) {
        check_done = false;
        check_registered = false;
        game->remove_service_check(this);
        return;
    }
    // Driven past without stopping.
    if (police_ctrl_u* police = game ? game->get_police() : nullptr)
        police->add_offence(SERVICE_AVOIDED_OFFENCE, SERVICE_AVOIDED_AMOUNT);
    if (truck->has_hud()) truck->show_hud_message(string(SERVICE_AVOIDED_MESSAGE), SERVICE_AVOIDED_SECONDS);
    // Marks the checks passed, this one included, so the next call takes the branch above and the
    // offence is not repeated.
    if (game) game->rearm_service_checks();
}

// The check flags stay untouched, so a registered check is still watched. With marker null again,
// the next build_segments makes a new one.
void services_item_u::on_segment_released()
{
    if (mission_truck_t* truck = player_truck(); truck && truck->has_hud()) truck->hide_action_hint(this);
    drop_marker();
}

void services_item_u::draw_extras()
{
    // A closed dealer keeps its marker and merely does not queue it, so it shows again after the
    // mission without a rebuild.
    if (!can_use()) return;
    if (marker && marker->is_visible()) marker->queue_render();
}

void services_item_u::drop_marker()
{
    // The member is cleared before the release, so nothing called meanwhile finds the outgoing
    // object through it. marker_light is not touched here.
    model_object_u* object = marker;
    marker = nullptr;
    unit_base_t::release_owned(object);
}

void services_item_u::build_marker()
{
    const service_kind_look_t& look = service_kind_look(kind);
    model_desc_u* desc = model_desc_obtain(string(look.model));
    // The fallback replaces the model alone; the kind's animation and colour are still used.
    if (!desc) desc = model_desc_obtain(string(SERVICE_FALLBACK_MODEL));
    const node_item_u* point = node.get();
    model_object_u* object = point_marker_create(desc, look.animation, look.colour,
                                                 point ? point->position : vec3_t(0, 0, 0), &marker_light);
    // Done whether or not the new object was made, so after a failure marker is null and not a
    // leftover.
    drop_marker();
    if (!object) {
        // Reported once per point: the controller asks again every frame.
        if (!is_marker_reported_)
            error("[world] neither the marker model '%s' nor '%s' can be had: the service point shows no marker",
                  look.model, SERVICE_FALLBACK_MODEL);
        is_marker_reported_ = true;
        return;
    }
    marker = object;
}

// --- the service ---

bool services_item_u::can_use() const
{
    return kind != SERVICE_DEALER || !is_on_quest_mission();
}

uint32_t services_item_u::get_map_color(uint32_t kind)
{
    return service_kind_look(kind).colour;
}

bool services_item_u::on_activate()
{
    // Tested before the switch, so a refused activation neither shows the money message nor
    // touches the open window.
    if (!can_use() || service_window().get()) return false;
    switch (kind) {
    case SERVICE_GAS:
    case SERVICE_HOTEL:
        return has_money() && open_delay_window();
    case SERVICE_REPAIR: {
        const mission_truck_t* truck = player_truck();
        // Damage is tested before money, so an undamaged truck gets no money message. Without a
        // vehicle the damage counts as 0 and the repair is refused; 0.005 is refused too, 0.02
        // goes on.
        const float damage = truck && truck->has_vehicle() ? truck->get_vehicle_damage() : 0.0f;
        if (!(damage > SERVICE_DAMAGE_MIN)) return false;
        return has_money() && open_delay_window();
    }
    case SERVICE_SCALES:
    // No money test: a player without money can still stop here, and opening the window marks the
    // check passed.
    case SERVICE_CUSTOMS:
        return open_delay_window();
    case SERVICE_TRUCK_STOP:
        return open_menu_window(SERVICE_STOP_NAME, SERVICE_STOP_FILE);
    case SERVICE_DEALER:
        return open_menu_window(SERVICE_DEALER_NAME, SERVICE_DEALER_FILE);
    // Photo points and kinds from 8 on.
    default:
        if (mission_truck_t* truck = player_truck(); truck && truck->has_hud()) truck->set_hud_visible(true);
        return true;
    }
}

bool services_item_u::has_money() const
{
    // Strictly above the limit: 0.05 is refused, 1 passes. Without a truck the answer is false and
    // no message appears.
    mission_truck_t* truck = player_truck();
    if (truck && truck->get_money() > SERVICE_MONEY_MIN) return true;
    if (truck && truck->has_hud()) truck->show_hud_message(string(SERVICE_NO_MONEY_MESSAGE), SERVICE_NO_MONEY_SECONDS);
    return false;
}

bool services_item_u::open_window(const char* group, const char* name, const char* file)
{
    // Stored before the test, so a failed insert leaves the shared slot empty and a later
    // activation can try again.
    service_window().set(ui_winsert(group, name, SERVICE_WINDOW_LAYER, file, true));
    c_item_t* window = service_window().get();
    if (!window) {
        error("[world] the service window '%s' cannot be had: the service point opens nothing", file);
        return false;
    }
    // The handler has this interface beside its own base, which takes a dynamic_cast. A handler
    // without it gives null, and the window is still shown, with no point set.
    if (auto* handler = dynamic_cast<service_window_link_t*>(point_window_handler(window)))
        handler->set_service_point(this);
    ui_wshow(window, 0);
    return true;
}

bool services_item_u::open_delay_window()
{
    if (!open_window(SERVICE_DELAY_GROUP, SERVICE_DELAY_NAME, SERVICE_DELAY_FILE)) return false;
    // Paused only after the window has opened; a failed opening must not stop the game, since no
    // handler would call finish_service.
    if (game_proc_t* game = game_proc()) game->set_update_paused(true);
    if (game_ctrl_u* game = game_controller()) game->rearm_service_checks();
    return true;
}

bool services_item_u::open_menu_window(const char* name, const char* file)
{
    if (!open_window(SERVICE_MENU_GROUP, name, file)) return false;
    if (game_proc_t* game = game_proc()) {
        game->set_update_paused(true);
        game->set_render_paused(true);
    }
    return true;
}

void services_item_u::finish_service()
{
    // Drawing resumes first and the update last, so the window is gone and the truck has its
    // service before the game moves on. The update resumes even without a truck.
    game_proc_t* game = game_proc();
    if (game) game->set_render_paused(false);
    close_window();
    if (mission_truck_t* truck = player_truck()) {
        if (truck->has_hud()) truck->set_hud_visible(true);
        switch (kind) {
        case SERVICE_GAS: truck->refuel(); break;
        case SERVICE_REPAIR: truck->pay_damage(); break;
        case SERVICE_SCALES:
            // A fine of 0 is not passed to pay_fine.
            if (const uint32_t fine = truck->get_scales_fine(); fine > 0) truck->pay_fine(fine);
            break;
        case SERVICE_HOTEL: truck->pay_hotel(); break;
        default: break;
        }
    }
    if (game) game->set_update_paused(false);
}

c_item_t* services_item_u::get_window()
{
    return service_window().get();
}

void services_item_u::close_window()
{
    c_item_ptr_t& window = service_window();
    if (c_item_t* item = window.get()) {
        ui_whide(item);
        ui_wremove(item);
    }
    // Released last, after the hide and remove that use the item; this also frees the slot for the
    // next activation.
    window.reset();
}

void services_item_u::swap_player_truck(uint32_t index)
{
    mission_truck_t* truck = player_truck();
    const base_ctrl_u* world = current_world();
    if (!truck || !world) return;
    const vehicle_storage_u* storage = world->truck_storage;
    // Without a storage the count is 0, so each index is refused. With 3 trucks, index 2 is the
    // last accepted.
    const unsigned count = storage ? storage->get_count() : 0;
    if (index >= count) {
        error("[world] the truck dealer's truck %u is not in the truck storage of %u trucks: the truck stays", index,
              count);
        return;
    }
    unit_base_t* vehicle = storage->get_vehicle(index);
    // An empty or dead storage entry is handed on as null.
    truck->replace_truck(vehicle && vehicle->is_alive() ? vehicle : nullptr, placement_t(vec3_t(0, 0, 0), quat_t::zero));
}

}  // namespace zelvo

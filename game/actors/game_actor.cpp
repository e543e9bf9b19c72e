/*
 * Runs the player's side of the game: the truck, its data, a hitched or offered trailer, the HUD
 * and two cameras, all advanced by one frame call. A truck comes into being through create_truck,
 * or is put in place from outside and then fitted out by setup_vehicle or on_vehicle_changed. The
 * vehicle and the cameras are held as owned units, while the data and trailer links are merely
 * counted. Any of them may be missing or dead, so the methods go through the checking getters and
 * fall back to neutral values. Input sets wishes and flags early in the frame, and the later steps
 * turn them into brakes, lamps, sounds and engine state.
 */
#include "game/actors/game_actor.h"

#include <algorithm>

#include "game/actors/base_camera.h"
#include "game/actors/hud/game_hud.h"
#include "game/actors/truck_cameras.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/world_data_units.h"
#include "game/physics/physics_actor.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

namespace {

// The descriptors tie the link attributes in the table below to a unit class: the truck's data,
// the vehicle itself and the entries of hired_drivers.
const unit_attr_t<UNIT_ATTR_LINKED_UNIT> data_link = {&driveable_vehicle_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> vehicle_domain = {&vehicle_4wheel_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_LINKED_UNIT> driver_link = {&driver_data_u::unit_descriptor, false};

// Null when there is no current controller or it is of another class, so callers test the result
// before use.
base_ctrl_u* world() { return dynamic_cast<base_ctrl_u*>(current_controller()); }

// Holds a counted reference to unit (null: none) in *slot, releasing the one held before.
void hold_link(unit_base_t** slot, unit_base_t* unit)
{
    // The order matters: the new unit gains its reference first, so storing the unit already held
    // cannot destroy it, and the slot is changed before the release, so code reached from the
    // release sees the new value.
    if (unit) unit->add_ref();
    unit_base_t* old = *slot;
    *slot = unit;
    unit_base_t::release_link(old);
}

}  // namespace

// The trailer, the attach candidate, the cameras and the HUD are not in this table, so
// _destroy_attributes does not cover them and destroy has to release them by hand.
ZX_UNIT_DEFINE_OWN_DESTROY(game_actor_u, ZX_UNIT_ATTR(vehicle_data, LINKED_UNIT, &data_link),
                           ZX_UNIT_ATTR(vehicle, OWNED_UNIT, &vehicle_domain), ZX_UNIT_ATTR(tank, REAL),
                           ZX_UNIT_ATTR(money, REAL), ZX_UNIT_ATTR(points, REAL), ZX_UNIT_ATTR(parking_brake, BOOL),
                           ZX_UNIT_ATTR(motor_brake, BOOL), ZX_UNIT_ATTR(hlights, BOOL), ZX_UNIT_ATTR(low_beam, BOOL),
                           ZX_UNIT_ATTR(wipers_active, BOOL), ZX_UNIT_ATTR(truck_color, UINT32),
                           ZX_UNIT_ATTR(inside_city, BOOL), ZX_UNIT_ATTR(total_game_time, REAL),
                           ZX_UNIT_ATTR(hauled_distance, REAL), ZX_UNIT_ATTR(drive_distance, REAL),
                           ZX_UNIT_ATTR(trekla_distance, REAL), ZX_UNIT_ATTR(trekla_time, REAL),
                           ZX_UNIT_ATTR(max_trekla_size, UINT32), ZX_UNIT_ATTR(job_delivered, UINT32),
                           ZX_UNIT_ATTR(quest_passed, UINT32), ZX_UNIT_ATTR(max_job_income, REAL),
                           ZX_UNIT_ATTR(min_job_income, REAL), ZX_UNIT_ATTR(total_job_income, REAL),
                           ZX_UNIT_ATTR(total_company_job_income, REAL), ZX_UNIT_ATTR(total_fine_amount, REAL),
                           ZX_UNIT_ATTR(total_service_amount, REAL), ZX_UNIT_ATTR(call911_count, UINT32),
                           ZX_UNIT_ATTR(special_offer_income, REAL), ZX_UNIT_ATTR(hired_drivers, LINKED_UNIT_ARRAY, &driver_link));

driveable_vehicle_data_u* game_actor_find_truck(const char* name)
{
    // A dead unit, or a living one of another class under that name, counts as not found.
    unit_base_t* unit = unit_system_t::find_unit(string(name));
    return unit && unit->is_alive() ? dynamic_cast<driveable_vehicle_data_u*>(unit) : nullptr;
}

game_actor_u::game_actor_u(unit_system_t* system) : unit_t(system)
{
    // The HUD comes first because the steps after it already use it, beginning with the panel and
    // the money shown.
    hud = new game_hud_t();
    hud->open();
    if (current_game()) hud->show_game_panel(true);
    hud->set_money(money);
    set_camera_mode(ACTOR_CAMERA_CHASE);
    if (unit_system_t* units = unit_system_t::get_default()) {
        actor_camera = units->create_unit(actor_camera_u::unit_descriptor);
        mirror_camera = units->create_unit(mirror_camera_u::unit_descriptor);
        // Each camera gets a counted reference and the owned mark together; release_view gives
        // both back through release_owned. A camera that could not be created stays null, and its
        // users check for that.
        for (unit_base_t* camera : {actor_camera, mirror_camera}) {
            if (!camera) continue;
            camera->add_ref();
            camera->set_owned(true);
        }
    }
    // The controller takes a reference of its own here, so the camera can outlast this actor's
    // hold on it. Without a controller nothing happens.
    camera_set_current(world(), actor_camera);
    high_beam_light.light.diffuse = vec4_t(6, 6, 6, 0);
    high_beam_light.light.position = vec4_t(0, 0, 0, 1);
    high_beam_light.light.spot_exponent = 12.0f;
    high_beam_light.light.spot_cutoff = 80.0f;
    high_beam_light.attenuation = vec3_t(1, 0, 0);
    // The low beam starts as a copy and so shares the position, exponent and cutoff set above; its
    // diffuse light is then lowered from 6 to 4. A change to the shared values must stay above
    // this line.
    low_beam_light = high_beam_light;
    low_beam_light.light.diffuse = vec4_t(4, 4, 4, 0);
    low_beam_light.attenuation = vec3_t(1, 0, 0);
    setup_controls();
}

game_actor_u::~game_actor_u()
{
    // Repeats the releases of destroy for an actor deleted without it. The vehicle, the links, the
    // cameras and the HUD leave null behind when released, so after destroy these steps find empty
    // slots.
    release_cab();
    owned_release(&driver_model);
    owned_release(&glass_0);
    owned_release(&glass_1);
    release_toy_physics();
    release_sounds_and_decals();
    release_vehicle();
    hold_link(&vehicle_data, nullptr);
    hold_link(&attach_candidate, nullptr);
    hold_link(&trailer, nullptr);
    release_view();
}

void game_actor_u::release_view()
{
    if (hud) {
        hud->close();
        delete hud;
        hud = nullptr;
    }
    // The member is emptied before the release, so is_own_camera_current and update_mirror_camera
    // cannot reach a camera that is going away.
    for (unit_base_t** camera : {&actor_camera, &mirror_camera}) {
        unit_base_t* held = *camera;
        *camera = nullptr;
        unit_base_t::release_owned(held);
    }
}

bool game_actor_u::is_own_camera_current() const
{
    // Decides whether the frame reads driving input: while a different camera is the controller's
    // current one, the truck does not listen to the player.
    const base_ctrl_u* controller = world();
    return controller && actor_camera && controller->active_camera == actor_camera && actor_camera->is_alive();
}

void game_actor_u::release_vehicle()
{
    // The slot is cleared before the release, so get_vehicle already answers null to any code that
    // runs while the vehicle is torn down.
    unit_base_t* held = vehicle;
    vehicle = nullptr;
    unit_base_t::release_owned(held);
}

void game_actor_u::destroy()
{
    // The parts are released by hand while the unit is still whole. The attributes follow, with
    // vehicle and vehicle_data already null by then, and the parent's destroy comes last.
    destroy_force_effects();
    release_toy_physics();
    release_cab();
    owned_release(&driver_model);
    release_vehicle();
    hold_link(&vehicle_data, nullptr);
    hold_link(&attach_candidate, nullptr);
    hold_link(&trailer, nullptr);
    release_view();
    release_sounds_and_decals();
    owned_release(&glass_0);
    owned_release(&glass_1);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool game_actor_u::_call_post_load()
{
    // finish_load runs only after the base step succeeded, and its false makes the whole load
    // fail.
    return unit_t::_call_post_load() && finish_load();
}

// --- life cycle ----------------------------------------------------------------------

vehicle_4wheel_u* game_actor_u::get_vehicle() const
{
    // The static_cast does not check the class. set_vehicle accepts any unit, so its callers must
    // pass nothing but a vehicle_4wheel_u.
    return vehicle && vehicle->is_alive() ? static_cast<vehicle_4wheel_u*>(vehicle) : nullptr;
}

driveable_vehicle_data_u* game_actor_u::get_truck_data() const
{
    return vehicle_data && vehicle_data->is_alive() ? dynamic_cast<driveable_vehicle_data_u*>(vehicle_data) : nullptr;
}

void game_actor_u::start()
{
    driveable_vehicle_data_u* data = game_actor_find_truck(GAME_ACTOR_INITIAL_TRUCK);
    if (!data) {
        // Without the initial truck there is nothing to drive: the game goes on without it.
        v_abort_fail("Unable to find initial truck.", "game_actor", __LINE__, __func__);
        return;
    }
    placement_t start;
    if (const base_ctrl_u* controller = world()) controller->get_start_position(0, &start.position, &start.rotation);
    // The truck is put in a little above the start point. Without a controller the default
    // placement is raised in the same way.
    start.position.y += GAME_ACTOR_START_RAISE;
    create_truck(data, start);
    // create_truck reports no result; a null vehicle here means that it failed.
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_paint_rgba(truck_color);
    build_toy_physics();
    create_decals();
}

void game_actor_u::create_truck(driveable_vehicle_data_u* data, const placement_t& placement)
{
    // The old vehicle goes first, so a failure further down leaves the actor with no vehicle
    // rather than the former one. A caller that needs the old placement must copy it before the
    // call.
    release_vehicle();
    unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), vehicle_4wheel_u::unit_descriptor);
    if (!unit) return;
    // The owned mark and the reference belong together; release_vehicle undoes both.
    unit->set_owned(true);
    unit->add_ref();
    vehicle = unit;
    vehicle_4wheel_u* truck = static_cast<vehicle_4wheel_u*>(unit);
    truck->use_truck_light = false;
    base_ctrl_u* controller = world();
    // The scene is null without a controller, and replace_truck may pass null data. The answer of
    // setup decides whether the truck stays.
    if (!truck->setup(controller ? controller->physics_scene : nullptr, data)) {
        error("[game_actor] The truck's vehicle data cannot be driven; the truck has no vehicle.");
        release_vehicle();
        return;
    }
    truck->set_placement(placement);
    // The link follows the data the truck really uses, not the argument. After a failed setup this
    // line is not reached and vehicle_data keeps its earlier value.
    hold_link(&vehicle_data, truck->get_data());
    reload_sound_sets();
    // Read back after set_placement, so there is a safe place to return to before
    // update_safe_placement has first run.
    safe_truck_placement = truck->get_placement();
    truck->set_paint_rgba(truck_color);
    load_interior();
    create_driver();
}

bool game_actor_u::finish_load()
{
    // wipers_active is a saved attribute, but a loaded game starts with the wipers off and at rest
    // whatever was saved.
    wipers_active = false;
    wiper_angle = rest_wiper_angle();
    update_truck_light_packet();
    build_toy_physics();
    vehicle_4wheel_u* truck = get_vehicle();
    // A save whose truck is missing, dead or without data is refused, since the false travels back
    // through _call_post_load.
    if (!truck || !truck->get_data()) {
        error("[game_actor] The saved truck has no vehicle to drive.");
        return false;
    }
    return true;
}

void game_actor_u::setup_vehicle()
{
    // For a vehicle that is already in place: it ends with steps like those of create_truck but
    // neither calls setup nor moves the truck. The hookups and model packets are made here
    // instead.
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    truck->create_hookups();
    truck->create_model_packets();
    truck->set_paint_rgba(truck_color);
    hold_link(&vehicle_data, truck->get_data());
    take_storage_resources();
    reload_sound_sets();
    safe_truck_placement = truck->get_placement();
    load_interior();
    create_driver();
    create_decals();
}

void game_actor_u::replace_truck(unit_base_t* data, const placement_t& placement)
{
    // A dead unit or one of the wrong class becomes null and is passed on as such; the old truck
    // is released all the same.
    driveable_vehicle_data_u* drivable = data && data->is_alive() ? dynamic_cast<driveable_vehicle_data_u*>(data) : nullptr;
    // The trailer's joint holds the old vehicle's body: it comes off first.
    if (trailer_u* towed = get_trailer()) towed->unhitch();
    hold_link(&trailer, nullptr);
    if (vehicle_4wheel_u* truck = get_vehicle()) {
        // Has to be a copy, because create_truck releases the old truck before it places the new
        // one. The placement argument counts only when there was no living truck.
        const placement_t kept = truck->get_placement();
        create_truck(drivable, kept);
        wipers_active = false;
        wiper_angle = rest_wiper_angle();
    } else {
        create_truck(drivable, placement);
    }
    set_engine(false);
    fit_decals();
}

void game_actor_u::on_vehicle_changed()
{
    vehicle_4wheel_u* truck = get_vehicle();
    // Call this after the vehicle slot was changed from outside, since set_vehicle and
    // take_vehicle leave vehicle_data as it was. With no truck the link is emptied.
    hold_link(&vehicle_data, truck ? truck->get_data() : nullptr);
    if (truck) truck->set_gear(1);
    set_engine(false);
    fit_decals();
}

unit_base_t* game_actor_u::take_vehicle()
{
    // Reads the slot itself, so a dead vehicle is handed out too. The caller must release the
    // reference it receives.
    unit_base_t* taken = vehicle;
    if (!taken) return nullptr;
    vehicle = nullptr;
    // The caller's counted reference is the one the truck held; it no longer owns it.
    taken->set_owned(false);
    return taken;
}

void game_actor_u::set_vehicle(unit_base_t* unit)
{
    // Without this test the same unit would be marked owned and then released as the old vehicle
    // while still in the slot.
    if (unit == vehicle) return;
    if (unit) {
        // The actor adds a reference of its own; one that the caller holds, for instance from
        // take_vehicle, remains the caller's to release.
        unit->add_ref();
        unit->set_owned(true);
    }
    release_vehicle();
    vehicle = unit;
}

// --- the engine ---------------------------------------------------------------------

void game_actor_u::set_engine(bool is_on)
{
    // While the starter runs, further requests are dropped, both on and off. A repeated start
    // therefore does not set the timer back.
    if (engine_change_pending) return;
    if (is_on) {
        // Starting takes time: engine_on stays false until update_frame has counted the timer
        // down. Switching off takes effect at once.
        engine_change_pending = true;
        engine_change_target = true;
        play_engine_change_sounds(true);
        engine_change_timer = GAME_ACTOR_STARTER_TIME;
    } else {
        // An engine already off (a swapped or loaded truck) makes no stop sound.
        if (engine_on) play_engine_change_sounds(false);
        engine_on = false;
    }
}

void game_actor_u::set_throttle(float value)
{
    vehicle_4wheel_u* truck = get_vehicle();
    // An empty tank is tested first, so it closes the throttle and also keeps the starter from
    // being triggered.
    if (tank <= 0.0f) {
        if (truck) truck->throttle = 0.0f;
    } else if (engine_on) {
        if (truck) truck->throttle = value;
    } else {
        // With the engine off the call asks for a start and the value is lost. The throttle is
        // obeyed from the first call after engine_on has become true.
        set_engine(true);
    }
}

// --- the frame ----------------------------------------------------------------------

void game_actor_u::update()
{
    const game_proc_t* process = game_proc();
    // Without a process the step is 0: the frame still runs, but its timers stand still.
    update_frame(process ? float(process->last_delta) : 0.0f);
}

void game_actor_u::update_frame(float dt)
{
    ++frame;
    frame_dt = dt;
    // 1: the attach hint, at a mission's target or with a trailer within reach.
    if (hud) {
        const mission_manager_u* missions = game_mission_manager();
        base_mission_ctrl_u* mission = missions ? missions->current_mission : nullptr;
        // The hint is worked out before the input step drops the candidate, so it shows a trailer
        // offered since the last drop.
        hud->show_attach_hint((mission && mission->is_alive() && mission->is_at_target()) ||
                              get_attach_candidate() != nullptr);
    }
    // 2: the input, only while the truck's own camera is current; a trailer offers itself
    // again each frame.
    if (is_own_camera_current()) {
        handle_camera_input();
        update_input(dt);
        hold_link(&attach_candidate, nullptr);
    }
    // 3: the automatic gearbox.
    if (engine_api_table.cvar_get && get_vehicle()) {
        // Both the engine's function and the variable may be absent. The gearbox shifts by itself
        // when the value is exactly 1; any other value leaves it alone.
        const cvar_t* atrans = engine_api_table.cvar_get("g_atrans");
        if (atrans && atrans->get_int() == 1) update_automatic_gearbox();
    }
    // 4: the HUD's frame and the vehicle's state.
    if (hud) {
        hud->update(dt);
        const game_ctrl_u* game = dynamic_cast<const game_ctrl_u*>(current_controller());
        // Only a game_ctrl_u has police. Under another controller the HUD is given a total of 0.
        const police_ctrl_u* police = game ? game->get_police() : nullptr;
        // The needle is forced to 0 with the engine off, so a truck rolling without it shows no
        // revolutions.
        hud->set_vehicle_state(get_vehicle_speed_kmh(), engine_on ? get_rpm_needle() : 0.0f, tank, get_damage(),
                               police ? police->total : 0.0f, get_gear(), cruise_control);
        // 5: the lamps.
        hud->set_light_lamp(hlights, low_beam);
        hud->set_brake_lamp(parking_brake);
        hud->set_motor_brake_lamp(motor_brake);
    }
    // 5, 6: the lights and indicators, the particle flags.
    update_lights();
    update_effect_flags();
    // 7: the fuel.
    update_fuel(dt);
    // 8, 9, 10: the brakes, the cruise control and the engine's wear.
    if (get_vehicle()) {
        // These run after the input step, so brake and cruise settings changed by the player act
        // in the same frame.
        apply_brakes();
        update_cruise_control();
    }
    update_overrev(dt);
    // 11: the trailer's lamps follow the truck's.
    if (trailer_u* towed = get_trailer())
        if (vehicle_4wheel_u* truck = get_vehicle()) towed->set_light_flag_word(truck->get_light_flag_word());
    // 12: the tunnel's light; 13: the safe placements; 14: the sounds; 15: the statistics.
    update_tunnel_light();
    update_safe_placement();
    update_sounds();
    update_statistics(dt);
    // 17: the cab.
    update_cab(dt);
    // 18, 19: the force effects and the crash sound's cooldown.
    if (get_vehicle()) update_force_feedback(dt);
    // The value is not stopped at zero and runs on into the negative, so test it by sign, never
    // for equality with 0.
    crash_cooldown -= dt;
    // 20: the wipers' animations.
    advance_wiper_channels(dt);
    // 21: the city and the speed limits.
    update_city(dt);
    // 22: the starter.
    if (engine_change_pending) {
        // With 0.05 left and frames of 0.016 the timer goes 0.034, 0.018, 0.002, -0.014, and the
        // engine is on at the end of the fourth frame. The input step came earlier, so the
        // throttle first works in the frame after that.
        engine_change_timer -= dt;
        if (engine_change_timer <= 0.0f) {
            engine_on = engine_change_target;
            engine_change_pending = false;
        }
    }
}

void game_actor_u::update_input(float dt)
{
    // The attach candidate is dropped only after these four steps, so whatever they trigger can
    // still find the trailer in reach.
    read_impulses(dt);
    update_free_camera(dt);
    read_device();
    apply_driving_input(dt);
    // A trailer offers itself again next frame while it stays within reach.
    hold_link(&attach_candidate, nullptr);
}

// --- the trailer --------------------------------------------------------------------

trailer_u* game_actor_u::get_trailer() const
{
    // A link can outlast the trailer's life, so a dead trailer is treated as none even while the
    // slot is filled.
    return trailer && trailer->is_alive() ? dynamic_cast<trailer_u*>(trailer) : nullptr;
}

trailer_u* game_actor_u::get_attach_candidate() const
{
    return attach_candidate && attach_candidate->is_alive() ? dynamic_cast<trailer_u*>(attach_candidate) : nullptr;
}

// The offer is counted like the other links; null withdraws it, and a newer offer replaces the
// older.
void game_actor_u::set_attach_candidate(trailer_u* candidate) { hold_link(&attach_candidate, candidate); }

void game_actor_u::hitch()
{
    trailer_u* candidate = get_attach_candidate();
    vehicle_4wheel_u* truck = get_vehicle();
    // Nothing has been changed at this point, so a failed attempt leaves the trailer link and the
    // offer as they were.
    if (!candidate || !truck || !truck->get_body()) return;
    vec3_t hook;
    get_hook_position(&hook);
    candidate->hitch(truck->get_body(), hook);
    // The trailer link is filled before the candidate link is emptied. The other way round, the
    // last reference could go while candidate is still needed below.
    hold_link(&trailer, candidate);
    hold_link(&attach_candidate, nullptr);
    // The emergency call brings a trailer back where it was hitched until it has stood
    // anywhere safer.
    safe_trailer_placement = candidate->get_world_placement();
}

void game_actor_u::unhitch()
{
    trailer_u* towed = get_trailer();
    if (!towed) return;
    towed->unhitch();
    // A trailer that does not drop the link itself (no player's trailer) is let go here.
    hold_link(&trailer, nullptr);
    mission_manager_u* missions = game_mission_manager();
    base_mission_ctrl_u* mission = missions ? missions->current_mission : nullptr;
    // Letting the trailer go at the mission's target is what finishes the mission; anywhere else
    // it is merely left standing.
    if (mission && mission->is_alive() && mission->is_at_target()) mission->finish(true, true);
}

void game_actor_u::drop_trailer(const trailer_u* towed)
{
    // Compares the raw slots without asking whether the trailer is alive, so a trailer that is
    // being destroyed can still be removed. Links to other trailers stay.
    if (towed && trailer == towed) hold_link(&trailer, nullptr);
    if (towed && attach_candidate == towed) hold_link(&attach_candidate, nullptr);
}

// --- queries ------------------------------------------------------------------------

placement_t game_actor_u::get_vehicle_placement() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    // Without a truck the answer is the world's origin, which callers cannot tell from a truck
    // standing there.
    return truck ? truck->get_placement() : placement_t(vec3_t(0, 0, 0), quat_t::zero);
}

quat_t game_actor_u::get_vehicle_orientation() const { return get_vehicle_placement().rotation; }

vec3_t game_actor_u::get_focus_point() const
{
    // The raise is along the world's up axis, not the truck's, so the point does not swing
    // sideways when the truck tilts.
    return get_vehicle_placement().position + vec3_t(0, GAME_ACTOR_FOCUS_RAISE, 0);
}

void game_actor_u::get_focus_point(vec3_t* out) const { *out = get_focus_point(); }

void game_actor_u::get_listener_velocity(vec3_t* out) const
{
    *out = vec3_t(0, 0, 0);
    vehicle_4wheel_u* truck = get_vehicle();
    // From the roadside camera the listener counts as standing still, even though the truck moves.
    if (camera_mode == ACTOR_CAMERA_ROADSIDE || !truck || !truck->get_body()) return;
    *out = truck->get_body()->get_linear_velocity();
}

void game_actor_u::get_hook_position(vec3_t* out) const
{
    // The hook is given in the truck's own space: it is turned with the truck, then moved to it.
    // For an unturned truck at (100, 0, 50), a hook at (0, 1, 3) lands at (100, 1, 53). Without
    // living data the hook is the truck's own position.
    const placement_t at = get_vehicle_placement();
    const driveable_vehicle_data_u* data = vehicle_data && vehicle_data->is_alive()
                                               ? dynamic_cast<const driveable_vehicle_data_u*>(vehicle_data)
                                               : nullptr;
    const vec3_t hook = data ? data->thook_position : vec3_t(0, 0, 0);
    *out = at.position + normal_rotate(hook, at.rotation);
}

bool game_actor_u::get_wheel_position(vec3_t* out, unsigned wheel) const
{
    vehicle_4wheel_u* truck = get_vehicle();
    placement_t at;
    // On false, *out is left untouched, so the caller must not read it.
    if (!truck || !truck->get_wheel_placement(&at, wheel)) return false;
    *out = at.position;
    return true;
}

kdop_item_u* game_actor_u::get_ground_item() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    return truck ? truck->get_ground_item() : nullptr;
}

float game_actor_u::get_damage() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    return truck ? truck->get_damage() : 0.0f;
}

void game_actor_u::set_vehicle_damage(float damage)
{
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_damage(damage);
}

void game_actor_u::move_truck_to(const vec3_t& position)
{
    // The heading is not kept: the rotation becomes quat_t::zero. Use set_vehicle_placement to
    // choose one. Neither of the two calls stop_motion itself.
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_placement(placement_t(position, quat_t::zero));
}

void game_actor_u::set_vehicle_placement(const placement_t& placement)
{
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_placement(placement);
}

model_desc_u* game_actor_u::get_vehicle_model() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    // Null at any stage, be it no truck, no data or no model, comes out as a null model.
    driveable_vehicle_data_u* data = truck ? truck->get_data() : nullptr;
    return data ? data->model.get() : nullptr;
}

void game_actor_u::stop_vehicle()
{
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->stop_motion();
}

int game_actor_u::get_gear() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    return truck ? truck->get_gear() : 0;
}

float game_actor_u::get_vehicle_speed_kmh() const
{
    vehicle_4wheel_u* truck = get_vehicle();
    return truck ? truck->get_speed_kmh() : 0.0f;
}

void game_actor_u::set_vehicle_light_flags(uint32_t bits)
{
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_light_flags(bits);
}

void game_actor_u::clear_vehicle_light_flags(uint32_t bits)
{
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->clear_light_flags(bits);
}

mission_job_statistics_t game_actor_u::get_job_statistics() const
{
    // Carries five of the saved figures. set_job_statistics writes the same five back, so a field
    // added to one must be added to the other or it is lost on the way.
    mission_job_statistics_t figures;
    figures.job_delivered = job_delivered;
    figures.total_job_income = total_job_income;
    figures.total_company_job_income = total_company_job_income;
    figures.max_job_income = max_job_income;
    figures.min_job_income = min_job_income;
    return figures;
}

void game_actor_u::set_job_statistics(const mission_job_statistics_t& figures)
{
    job_delivered = figures.job_delivered;
    total_job_income = figures.total_job_income;
    total_company_job_income = figures.total_company_job_income;
    max_job_income = figures.max_job_income;
    min_job_income = figures.min_job_income;
}

// --- the HUD ------------------------------------------------------------------------

void game_actor_u::show_hud_message(const string& text, float seconds)
{
    // The HUD is gone once release_view has run; from then on this call and the ones below quietly
    // do nothing.
    if (hud) hud->show_message(text.c_str(), seconds);
}

void game_actor_u::show_hud_trailer_icon(bool is_shown)
{
    if (hud) hud->show_trailer_icon(is_shown);
}

void game_actor_u::set_hud_trailer_damage(float damage)
{
    if (hud) hud->set_trailer_damage(damage);
}

void game_actor_u::show_mission_time(bool is_shown)
{
    if (hud) hud->show_mission_time(is_shown);
}

void game_actor_u::set_mission_time(float seconds)
{
    if (hud) hud->set_mission_time(seconds);
}

void game_actor_u::show_action_hint(kdop_item_u* point)
{
    if (hud) hud->show_action_hint(point);
}

void game_actor_u::hide_action_hint(kdop_item_u* point)
{
    if (hud) hud->hide_action_hint(point);
}

void game_actor_u::set_hud_visible(bool is_visible)
{
    if (hud) hud->set_visible(is_visible);
}

placement_t game_actor_u::update_mirror_camera()
{
    base_camera_u* camera = camera_of(mirror_camera);
    if (!camera) return get_vehicle_placement();
    // The controller updates the camera it draws from, not this one, so the mirror's placement is
    // brought up to date on request. Without a living mirror camera the truck's placement stands
    // in.
    camera->update();
    return *camera->get_placement();
}

// Only stores the wish; the next update_frame lights the lamp and applies the brake.
void game_actor_u::set_parking_brake(bool is_engaged) { parking_brake = is_engaged; }

}  // namespace zelvo

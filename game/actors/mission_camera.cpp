/*
 * Plays a cut scene on its own clock and hands the game back afterwards. start() switches the HUD,
 * music, sound tag and draw distance over and arms the typewriter; advance() then moves the clock,
 * types the text and computes the view of the current phase until finish() ends the scene. The
 * running quest is looked up again on each step, so no pointer to it is kept between frames.
 * start() sets is_running, and without it advance() and finish() do nothing.
 */
#include "game/actors/mission_camera.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/ui/components/ui_find_view.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"

namespace zelvo {

namespace {

constexpr float PHASE_B = 6.0f;
constexpr float PHASE_C = 10.0f;
constexpr float PHASE_HOLD = 16.0f;
constexpr float TARGET_QUERY_HALF = 50.0f;

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(mission_camera_u);

mission_camera_u::mission_camera_u(unit_system_t* system) : base_camera_u(system)
{
    // Without a UI there is no window, which is why the later uses of window test it for null.
    if (ui_proc()) window.set(ui_winsert("camera", "cut_scene", 36, MISSION_CAMERA_WINDOW_SCRIPT, true));
}

mission_camera_u::~mission_camera_u() { release_window(); }

void mission_camera_u::destroy()
{
    // The destructor calls release_window() too; the second call finds window reset and returns,
    // so the window is removed from the UI once.
    release_window();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void mission_camera_u::release_window()
{
    if (!window.get()) return;
    ui_wremove(window.get());
    window.reset();
}

mission_manager_u* mission_camera_u::get_manager() const { return manager ? manager : game_mission_manager(); }

base_mission_ctrl_u* mission_camera_u::running_quest() const
{
    const mission_manager_u* missions = get_manager();
    base_mission_ctrl_u* quest = missions ? missions->current_mission : nullptr;
    return quest && quest->is_alive() ? quest : nullptr;
}

// Writes the view's value; a cut-scene window without view 100 is reported once.
static void write_text(c_item_t* window, const char* text, bool* is_reported)
{
    if (!window) return;
    ui_hold_t hold(window);
    c_item_t* item = ui_find_view(hold.group(), MISSION_CAMERA_TEXT_VIEW, false);
    entity_t* entity = nullptr;
    ui_hold_t view(item);
    entity = view.entity();
    // The write is tried on every call with an entity; only the message depends on the flag, which
    // stands last in the condition.
    if ((!entity || !entity->set_value("value", text)) && !*is_reported) {
        *is_reported = true;
        error("[mission_camera] The cut-scene window has no text view %d.", MISSION_CAMERA_TEXT_VIEW);
    }
}

void mission_camera_u::start()
{
    time = 0.0f;
    is_running = true;
    mission_manager_u* missions = get_manager();
    mission_truck_t* truck = missions ? missions->truck : nullptr;
    if (truck && truck->has_hud()) {
        if (auto* actor = dynamic_cast<game_actor_u*>(truck)) {
            actor->set_camera_mode(ACTOR_CAMERA_CHASE);
            if (actor->hud) actor->hud->set_mission_camera(this);
        }
        truck->set_hud_visible(false);
    }
    base_ctrl_u* world = mission_world();
    if (world) {
        const base_mission_ctrl_u* quest = running_quest();
        text = quest ? string(quest->description.c_str()) : string();
        shown = 0;
        // A timer above 0 is what turns the typewriter on. With no quest the text is empty, and
        // type() stops at its first due step.
        type_timer = MISSION_CAMERA_TYPE_STEP;
        write_text(window.get(), "", &is_text_view_reported);
    }
    if (window.get()) ui_wshow(window.get(), 0);
    if (engine_api_table.snd_set_current_tag) engine_api_table.snd_set_current_tag(int(MISSION_CAMERA_SOUND_TAG));
    if (game_proc_t* process = game_proc()) process->play_music(string(MISSION_CAMERA_MUSIC));
    if (world) {
        saved_distance = world->draw_distance;
        world->draw_distance = MISSION_CAMERA_DISTANCE;
    }
}

std::string mission_camera_u::shown_text() const
{
    const size_t length = text.length();
    return std::string(text.c_str(), std::min<size_t>(shown, length));
}

// type_timer is both countdown and switch: 0 or less means the typing is over. One call types at
// most one character (plus a tag), even on a long frame: with dt 0.2 the timer falls from 0.05 to
// -0.15, one character appears, and the loop adds steps until the timer is above 0 again.
void mission_camera_u::type(float dt)
{
    if (type_timer <= 0.0f) return;
    type_timer -= dt;
    if (type_timer > 0.0f) return;
    const unsigned length = unsigned(text.length());
    if (length > 0) {
        if (shown < length) ++shown;
        // A colour tag appears whole with the character before it; never past the text's end.
        if (shown < length && strncasecmp(text.c_str() + shown, "<color", 6) == 0)
            shown = std::min(shown + MISSION_CAMERA_TAG_LENGTH, length);
        write_text(window.get(), shown_text().c_str(), &is_text_view_reported);
        while (type_timer <= 0.0f) type_timer += MISSION_CAMERA_TYPE_STEP;
    }
    if (length == 0 || shown >= length) type_timer = 0.0f;
}

// The camera looks along its own -Z, so placing it out on the +Z axis of q keeps it turned towards
// base, the point 3 behind the object. From t = 0 to 6 the angle goes from 175 to 235 degrees, the
// distance from 30 to 10.8 and the height from 6 to 1.98.
placement_t mission_camera_u::circle(float t, const placement_t& object)
{
    vec3_t f = normal_rotate(vec3_t(0, 0, 1), object.rotation);
    // Flattened so that a tilted object does not tilt the circle.
    f.y = 0.0f;
    vec3_normalize_checked(f);
    const quat_t q1 = camera_look_along(-f);
    const vec3_t base = object.position + normal_rotate(vec3_t(0, 0, -3.0f), q1);
    const quat_t q = q1 * camera_turn_y(175.0f + 10.0f * t);
    vec3_t at = base + normal_rotate(vec3_t(0.0f, 0.0f, 30.0f - 3.2f * t), q);
    at.y += 6.0f - 0.67f * t;
    return placement_t(at, q);
}

// Slides in without turning: at u = -6 the camera is 49.2 out and 10.02 up, at u = 0 it is 30 out
// and 6 up.
placement_t mission_camera_u::approach(float u, const placement_t& target)
{
    const quat_t q = target.rotation * camera_turn_y(180.0f);
    vec3_t at = target.position + normal_rotate(vec3_t(0.0f, 0.0f, 30.0f - 3.2f * u), q);
    at.y += 6.0f - 0.67f * u;
    return placement_t(at, q);
}

void mission_camera_u::update() { advance(game_frame_seconds()); }

void mission_camera_u::advance(float dt)
{
    if (!is_running) return;
    time += dt;
    type(dt);
    // Tested before the quest is looked up, so the intro ends and the settings return even when
    // the quest has gone.
    if (time >= MISSION_CAMERA_END) {
        finish();
        return;
    }
    base_ctrl_u* world = mission_world();
    base_mission_ctrl_u* quest = running_quest();
    // placement keeps its last value here, and likewise in the phases below that do not write it.
    if (!world || !quest) return;
    if (time < PHASE_B) {
        placement = circle(time, placement_t(quest->get_subject_position(), quest->get_subject_orientation()));
    } else if (time < PHASE_C) {
        world->query_box(quest->get_target_position(), vec3_t(TARGET_QUERY_HALF, TARGET_QUERY_HALF, TARGET_QUERY_HALF));
    } else if (time < PHASE_HOLD) {
        placement = approach(time - PHASE_HOLD,
                             placement_t(quest->get_target_position(), quest->get_target_orientation()));
    }
}

void mission_camera_u::finish()
{
    if (!is_running) return;
    // Cleared first, so a second call, such as the key and the clock both ending the intro,
    // returns at once.
    is_running = false;
    if (game_proc_t* process = game_proc()) process->update_music();
    base_ctrl_u* world = mission_world();
    if (world) world->draw_distance = saved_distance;
    if (engine_api_table.snd_set_current_tag) engine_api_table.snd_set_current_tag(int(MISSION_CAMERA_GAME_SOUND_TAG));
    mission_manager_u* missions = get_manager();
    mission_truck_t* truck = missions ? missions->truck : nullptr;
    if (truck) {
        truck->set_hud_visible(true);
        if (auto* actor = dynamic_cast<game_actor_u*>(truck); actor && actor->hud) actor->hud->clear_mission_camera(this);
        truck->set_parking_brake(false);
    }
    if (window.get()) ui_whide(window.get());
    if (missions) missions->leave_mission_camera();
}

}  // namespace zelvo

/*
 * Drives the menus frame by frame: the splash logos, the menu windows that slide away when no
 * input is held, and the small logo's fades. start() either shows the first logo and leaves the
 * loading to update(), or loads everything in one call. Both ways bring up the world, then the
 * resource server, then the map and background, and end in open_menus() followed by hide_menus().
 * After that, update() works from slide_state and logo_fade, which the input triggers and
 * on_camera_stage() change. The base controller is not updated until load_menu_map() has set
 * is_scene_ready.
 */
#include "game/management/menu_ctrl_unit.h"

#include <algorithm>
#include <cstdio>

#include "game/actors/base_camera.h"
#include "game/actors/menu_camera.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/physics/physics_server.h"
#include "game/ui/components/ui_find_view.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/environment/environment.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(menu_ctrl_u);

// The first name stands for a rating label: the sample splash calls its element "rating".
const char* const menu_splash_names[MENU_SPLASH_LOGOS] = {"rating", "pemtaris", "qar", MENU_SMALL_LOGO_IMAGE};

namespace {

// The windows: group, name, window flags (their layer band) and script.
struct menu_window_row_t {
    const char* group;
    const char* name;
    unsigned flags;
    const char* script;
};
constexpr menu_window_row_t SPLASH_WINDOW = {"menu", "splash1", 9, "/ui/splash1.esc"};
constexpr menu_window_row_t MOUSE_MENU_WINDOW = {"mouse", "menu", 0, "/ui/mouse_menu.esc"};
constexpr menu_window_row_t MAIN_MENU_WINDOW = {"menu", "main", 0, "/ui/main_menu.esc"};

// The triggers whose value keeps the menus up.
constexpr const char* MENU_TRIGGERS[] = {"mouse1", "mouseleft", "mouseright", "mouseup", "mousedown",
                                         "larrow", "rarrow",    "enter",      "numenter", "esc"};
constexpr int POINTER_DEFAULT = 0;
constexpr int POINTER_HIDDEN = -1;

c_item_t* insert_window(const menu_window_row_t& row)
{
    return ui_winsert(row.group, row.name, row.flags, row.script, true);
}

// An empty holder is passed over, so stop() can name each window whatever stage the menus have
// reached. The window is removed while the holder still refers to it, and only then is the holder
// emptied.
void remove_window(c_item_ptr_t* window)
{
    if (!window->get()) return;
    ui_wremove(window->get());
    window->reset();
}

void move_window(c_item_t* window, float x, float y)
{
    if (!window) return;
    ui_hold_t hold(window);
    if (ui_view_t* view = hold.view()) view->move_to(x, y);
}

// Sets the text of the window's public view of that id; an error names a window without
// one, so that a menu file that lost its view is found.
void set_view_text(c_item_t* window, int id, const char* text)
{
    if (!window) return;
    ui_hold_t hold(window);
    c_item_t* item = ui_find_view(hold.group(), id, true);
    if (!item) {
        error("[menu] the window has no public view %d for '%s'", id, text);
        return;
    }
    ui_hold_t view(item);
    entity_t* entity = view.entity();
    if (!entity || !entity->set_value("text", text)) error("[menu] view %d takes no text '%s'", id, text);
}

// A name without a trigger counts as not held; a value other than zero, of either sign, counts as
// held.
bool is_trigger_held(const char* name)
{
    const inp_trigger_t* trigger = engine_api_table._inp_get_trigger_name(name);
    return trigger && trigger->value != 0.0f;
}

float frame_delta()
{
    return float(engine_api_table.sys_get_lastdelta());
}

}  // namespace

// The flag must be in place before start(), which reads it to choose between the splash and the
// direct load. Returns null when the unit could not be created.
controller_u* menu_ctrl_make(unit_system_t* system, bool is_first_start)
{
    menu_ctrl_u* menu = static_cast<menu_ctrl_u*>(menu_ctrl_u::create_instance(system));
    if (menu) menu->is_first_start = is_first_start;
    return menu;
}

menu_ctrl_u::menu_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    reserve_segment_pool(MENU_SEGMENT_POOL);
    query_budget = MENU_QUERY_BUDGET_MS;
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // The vertices stand in the order in which menu_shadow_corners() gives the corners.
    // place_truck_shadow() rewrites only their positions, so the colour and texture coordinates
    // are set once here.
    for (unsigned i = 0; i < 4; ++i) {
        shadow_vertices[i].colour = 0xFFFFFFFFu;
        shadow_vertices[i].u = uvs[i][0];
        shadow_vertices[i].v = uvs[i][1];
    }
    // The triangles 0-1-2 and 2-1-3 share the diagonal between corners 1 and 2 and wind the same
    // way; a new corner order would need new indices.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned i = 0; i < 6; ++i) shadow_indices[i] = indices[i];
    if (game_proc_t* process = game_proc()) {
        process->set_reflections_off(false);
        process->set_water_reflection(false);
    }
    if (unit_system_t* units = unit_system_t::get_default()) {
        // The camera comes from the default unit system, not from the one passed in. The reference
        // taken here is the controller's own, and release_scene() gives it back.
        menu_camera = units->create_unit(menu_camera_u::unit_descriptor);
        if (menu_camera) {
            menu_camera->add_ref();
            menu_camera->set_owned(true);
        }
    }
    camera_set_current(this, menu_camera);
}

menu_ctrl_u::~menu_ctrl_u()
{
    // release_scene() clears each field as it lets go, so after destroy() this second run finds
    // nothing left to release.
    release_scene();
}

void menu_ctrl_u::destroy()
{
    clear_segment_pool();
    release_scene();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void menu_ctrl_u::set_world_up()
{
    base_ctrl_u::start();
    load_unit_directories();
    create_truck_storage();
    create_trailer_storage();
    create_ai_storage();
}

void menu_ctrl_u::start()
{
    // Nothing is loaded yet on a first start: run_splash_work() does it step by step under the
    // logos. While is_scene_ready is false, update() skips the base controller and render() draws
    // nothing, so neither meets a world that has not been started.
    if (is_first_start) {
        splash_window.set(insert_window(SPLASH_WINDOW));
        ui_wshow(splash_window.get(), 0);
        set_splash_image(splash_window.get(), menu_splash_names[0], 0.0f);
        splash_state = MENU_SPLASH_FADE_IN;
        is_scene_ready = false;
        return;
    }
    if (game_proc_t* process = game_proc()) process->play_music(string(MENU_MUSIC_PATH));
    set_world_up();
    create_resource_server();
    load_menu_map();
    build_background();
    if (game_proc_t* process = game_proc()) process->show_loading_window(false);
    open_menus();
    hide_menus();
    splash_state = MENU_SPLASH_DONE;
}

void menu_ctrl_u::set_splash_image(c_item_t* window, const char* name, float opacity)
{
    // The view takes the image name and the opacity as lower-case hexadecimal from 0 to ff.
    // Opacity 0.5 gives 127.5, cut to 127, so the first logo's text is "rating|7f". The opacity is
    // not clamped here; callers pass 0 to 1.
    char text[96];
    std::snprintf(text, sizeof text, "%s|%x", name, unsigned(opacity * 255.0f));
    set_view_text(window, MENU_SPLASH_VIEW_ID, text);
}

// Called once per logo, when its fade in ends, so that each slow step runs while a logo is on
// screen. The world must come before the resource server and the map last, as in start(). Logo 1
// has no work, and the map step sets is_scene_ready.
void menu_ctrl_u::run_splash_work(int index)
{
    switch (index) {
    case 0:
        set_world_up();
        break;
    case 2:
        create_resource_server();
        if (game_proc_t* process = game_proc()) process->play_music(string(MENU_MUSIC_PATH));
        break;
    case 3:
        load_menu_map();
        build_background();
        break;
    default:
        break;
    }
}

void menu_ctrl_u::update_splash()
{
    splash_time += frame_delta();
    // Escape only moves the clock forward. The switch below still makes at most one state change
    // per call, so each logo passes through the end of its fade in and no loading step is skipped.
    if (is_trigger_held("esc")) {
        splash_time += MENU_SPLASH_SKIP_TIME;
        engine_api_table.inp_reset_keycode_queue();
    }
    const char* name = menu_splash_names[splash_index];
    switch (splash_state) {
    case MENU_SPLASH_FADE_IN:
        if (splash_time < MENU_SPLASH_FADE_IN_TIME) {
            // The opacity grows by 2 per second: 0.5 after a quarter of a second, and full from
            // half a second on, where the minimum holds it at 1.
            set_splash_image(splash_window.get(), name, std::min(2.0f * splash_time, 1.0f));
            break;
        }
        splash_time = 0.0f;
        splash_state = MENU_SPLASH_HOLD;
        run_splash_work(splash_index);
        break;
    case MENU_SPLASH_HOLD:
        if (splash_time < MENU_SPLASH_HOLD_TIME) break;
        // The last logo is not faded out: the menus replace it.
        splash_time = splash_index == int(MENU_SPLASH_LOGOS) - 1 ? MENU_SPLASH_FADE_OUT_TIME : 0.0f;
        splash_state = MENU_SPLASH_FADE_OUT;
        break;
    case MENU_SPLASH_FADE_OUT:
        if (splash_time < MENU_SPLASH_FADE_OUT_TIME) {
            set_splash_image(splash_window.get(), name, 1.0f - 2.0f * splash_time);
            break;
        }
        ++splash_index;
        splash_time = 0.0f;
        splash_state = MENU_SPLASH_FADE_IN;
        // After the last logo splash_index stands one past the names. MENU_SPLASH_DONE keeps
        // update() from calling this method again, which would look up a name with that index.
        if (splash_index >= int(MENU_SPLASH_LOGOS)) {
            open_menus();
            hide_menus();
            splash_state = MENU_SPLASH_DONE;
        } else {
            set_splash_image(splash_window.get(), menu_splash_names[splash_index], 0.0f);
        }
        break;
    default:
        break;
    }
}

void menu_ctrl_u::update()
{
    // The splash goes first, so the call that loads the map also gives the new scene its first
    // base update. The test relies on the fade and hold states being numbered below
    // MENU_SPLASH_DONE.
    if (splash_state != MENU_SPLASH_NONE && splash_state < MENU_SPLASH_DONE) update_splash();
    if (is_scene_ready) {
        base_ctrl_u::update();
        if (physics_server) physics_server->step(game_frame_seconds());
    }
    // The box query around the truck and the trailer's update join with the truck.
    update_idle_slide();
    update_logo_fade();
    reset_time += game_frame_seconds();
    // The truck is put back (after 240 s, while the menu camera is in its menu shot) once
    // the menu has its truck.
}

// More than a query: while the menus are away, a held trigger also empties the key queue, so that
// the press that brings them back is not left there as a menu key. It must therefore run before
// slide_state changes.
bool menu_ctrl_u::no_input_held()
{
    bool is_held = false;
    for (const char* name : MENU_TRIGGERS) is_held = is_held || is_trigger_held(name);
    if (is_held && slide_state == MENU_SLIDE_AWAY) engine_api_table.inp_reset_keycode_queue();
    return !is_held;
}

void menu_ctrl_u::update_idle_slide()
{
    // During the splash there is no mouse menu window yet, so idle time does not build up before
    // open_menus().
    if (!is_idle_slide_enabled || !mouse_menu_window.get()) return;
    if (no_input_held()) {
        idle_time += frame_delta();
    } else {
        // Input brings the menus back in one step, from a slide under way as well as from the away
        // position.
        if (slide_state != MENU_SLIDE_SHOWN) {
            ui_pshow(POINTER_DEFAULT);
            move_window(mouse_menu_window.get(), 0.0f, 0.0f);
            move_window(main_menu_window.get(), 0.0f, 0.0f);
            slide_state = MENU_SLIDE_SHOWN;
        }
        idle_time = 0.0f;
    }
    // The count restarts even when the menus are already away, but a slide begins only from the
    // shown state. Its first step is taken in this same call.
    if (idle_time > MENU_IDLE_TIME) {
        idle_time = 0.0f;
        if (slide_state == MENU_SLIDE_SHOWN) {
            slide_time = 0.0f;
            slide_state = MENU_SLIDE_SLIDING;
            ui_pshow(POINTER_HIDDEN);
        }
    }
    if (slide_state != MENU_SLIDE_SLIDING) return;
    slide_time += game_frame_seconds();
    float p = slide_time * MENU_SLIDE_RATE;
    // Without the limit a long frame would overshoot: p = 1.5 makes the curve below 6.75 - 6.75 =
    // 0, which puts the windows back at their shown place.
    if (p >= 1.0f) {
        p = 1.0f;
        slide_state = MENU_SLIDE_AWAY;
    }
    // A smooth step, slow at both ends: p = 0.25 gives 0.1875 - 0.03125 = 0.156, p = 0.5 gives 0.5
    // and p = 1 gives exactly 1, the same offsets that hide_menus() sets.
    const float f = 3.0f * p * p - 2.0f * p * p * p;
    move_window(mouse_menu_window.get(), 0.0f, MENU_MOUSE_MENU_AWAY_Y * f);
    move_window(main_menu_window.get(), 0.0f, MENU_MAIN_MENU_AWAY_Y * f);
}

void menu_ctrl_u::update_logo_fade()
{
    if (!small_logo_window.get() || logo_fade == MENU_LOGO_STILL) return;
    logo_fade_time += frame_delta();
    // A fade lasts half a second. After an eighth of a second a is 0.25, so a fade in shows a
    // quarter of MENU_SMALL_LOGO_OPACITY and a fade out three quarters.
    const float a = 2.0f * logo_fade_time;
    if (a <= 1.0f) {
        const float opacity = logo_fade == MENU_LOGO_FADING_IN ? a : 1.0f - a;
        set_splash_image(small_logo_window.get(), MENU_SMALL_LOGO_IMAGE, opacity * MENU_SMALL_LOGO_OPACITY);
        return;
    }
    // The last step drawn may have stopped short of the end, so the final state is set outright:
    // full logo opacity, or a hidden window.
    if (logo_fade == MENU_LOGO_FADING_IN) {
        set_splash_image(small_logo_window.get(), MENU_SMALL_LOGO_IMAGE, MENU_SMALL_LOGO_OPACITY);
    } else {
        ui_whide(small_logo_window.get());
    }
    logo_fade = MENU_LOGO_STILL;
    logo_fade_time = 0.0f;
}

void menu_ctrl_u::open_menus()
{
    mouse_menu_window.set(insert_window(MOUSE_MENU_WINDOW));
    set_view_text(mouse_menu_window.get(), MENU_VERSION_VIEW_ID, MENU_VERSION_TEXT);
    ui_wshow(mouse_menu_window.get(), 0);
    main_menu_window.set(insert_window(MAIN_MENU_WINDOW));
    ui_wshow(main_menu_window.get(), 0);
    // The splash window goes only after the menus are shown, so they replace the last logo
    // directly. On the direct path there is none.
    if (splash_window.get()) {
        ui_whide(splash_window.get());
        remove_window(&splash_window);
    }
    ui_pshow(POINTER_DEFAULT);
}

// Puts the menus straight into the away state without a slide; with the idle slide enabled, the
// next held trigger brings them back. The logo is shown at its resting opacity, so the first
// camera stage must not fade it in again, hence the flag.
void menu_ctrl_u::hide_menus()
{
    if (small_logo_window.get()) {
        set_splash_image(small_logo_window.get(), MENU_SMALL_LOGO_IMAGE, MENU_SMALL_LOGO_OPACITY);
        ui_wshow(small_logo_window.get(), 0);
    }
    is_logo_fade_in_skipped = true;
    slide_state = MENU_SLIDE_AWAY;
    move_window(mouse_menu_window.get(), 0.0f, MENU_MOUSE_MENU_AWAY_Y);
    move_window(main_menu_window.get(), 0.0f, MENU_MAIN_MENU_AWAY_Y);
    ui_pshow(POINTER_HIDDEN);
}

void menu_ctrl_u::stop()
{
    remove_window(&main_menu_window);
    remove_window(&mouse_menu_window);
    remove_window(&splash_window);
    remove_window(&small_logo_window);
}

// Only hiding acts on the logo here; showing it again is left to the next camera stage that is
// entered, which on_camera_stage() ignores while is_menu_shown is false.
void menu_ctrl_u::set_menu_visible(bool is_visible)
{
    is_menu_shown = is_visible;
    if (!is_visible && small_logo_window.get()) ui_whide(small_logo_window.get());
}

void menu_ctrl_u::set_menus_visible(bool is_visible)
{
    if (c_item_t* window = mouse_menu_window.get()) {
        ui_hold_t hold(window);
        if (ui_window_t* menu = hold.window()) menu->show(is_visible);
    }
    set_menu_visible(is_visible);
}

void menu_ctrl_u::on_camera_stage(bool is_entering)
{
    if (!is_menu_shown) return;
    if (!is_entering) {
        // A fade that is already running keeps its course when a stage is left.
        if (logo_fade == MENU_LOGO_STILL) logo_fade = MENU_LOGO_FADING_OUT;
        return;
    }
    if (is_logo_fade_in_skipped) {
        is_logo_fade_in_skipped = false;
        return;
    }
    logo_fade = MENU_LOGO_FADING_IN;
    if (small_logo_window.get()) {
        // The image is made fully transparent before the window is shown, otherwise the opacity
        // left from the last fade could flash for a frame.
        set_splash_image(small_logo_window.get(), MENU_SMALL_LOGO_IMAGE, 0.0f);
        ui_wshow(small_logo_window.get(), 0);
    }
}

}  // namespace zelvo

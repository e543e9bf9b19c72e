// The menu controller: the main menu over its background scene.
//
// "exit" makes it current and starts it. On the first "exit" after start-up it plays the
// splash first: four logos that fade in, hold and fade out while the world is set up step
// by step behind them (menu_ctrl_unit.cpp). Then, and at once on every later "exit", it
// opens the mouse and main menus off the screen with the small logo. After ten seconds
// without input the menus slide away; any of the listed triggers brings them back.
//
// Behind the menus lies a small world (menu_background.cpp): "/map/ui.mbd" in the
// early-morning environment, with the truck data of "/unit/unsorted/menutr.kvi". What the
// scene shows of a truck (the vehicle, its trailer, the driver and the shadow quad) joins
// with the classes that make them. The menu camera (game/actors/menu_camera.h) is the
// active camera; it tours around the truck once there is one. The truck, once there is
// one, gets the vehicle reflection cube in every frame (prepare_frame).
//
// Unit class "menu_ctrl" with an empty attribute table.
#pragma once

#include <cstdint>

#include "game/management/base_ctrl_unit.h"
#include "zxcore/math/placement.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class driveable_vehicle_data_u;
class environment_u;

inline constexpr uint32_t MENU_SEGMENT_POOL = 512;
inline constexpr float MENU_QUERY_BUDGET_MS = 15000.0f;

// The splash states; MENU_SPLASH_NONE and MENU_SPLASH_DONE skip the sequence.
enum menu_splash_state_t : int {
    MENU_SPLASH_NONE = -1,
    MENU_SPLASH_FADE_IN = 0,
    MENU_SPLASH_HOLD = 1,
    MENU_SPLASH_FADE_OUT = 2,
    MENU_SPLASH_DONE = 6,
};
// The idle slide's states.
enum menu_slide_state_t : int {
    MENU_SLIDE_SHOWN = 0,
    MENU_SLIDE_SLIDING = 1,
    MENU_SLIDE_AWAY = 2,
};
// The small logo's fade.
enum menu_logo_fade_t : int {
    MENU_LOGO_STILL = 0,
    MENU_LOGO_FADING_IN = 1,
    MENU_LOGO_FADING_OUT = 2,
};

// The splash: one image element of the splash window a logo, in order. The last one is
// also the small logo's image.
inline constexpr unsigned MENU_SPLASH_LOGOS = 4;
extern const char* const menu_splash_names[MENU_SPLASH_LOGOS];
inline constexpr const char* MENU_SMALL_LOGO_IMAGE = "vek";
// The image view of the splash windows and the version label of the mouse menu.
inline constexpr int MENU_SPLASH_VIEW_ID = 100;
inline constexpr int MENU_VERSION_VIEW_ID = 10;
inline constexpr const char* MENU_VERSION_TEXT = "1.02";

// The splash's timing, seconds.
inline constexpr float MENU_SPLASH_FADE_IN_TIME = 0.6f;
inline constexpr float MENU_SPLASH_HOLD_TIME = 2.0f;
inline constexpr float MENU_SPLASH_FADE_OUT_TIME = 0.5f;
// Added to the splash time while "esc" is held: the current phase ends at once.
inline constexpr float MENU_SPLASH_SKIP_TIME = 1000.0f;
// The idle slide: its start after this long without input, its speed (1 / 0.78 s) and
// how far the two menus move, reference screen units.
inline constexpr float MENU_IDLE_TIME = 10.0f;
inline constexpr float MENU_SLIDE_RATE = 1.2820513f;
inline constexpr float MENU_MOUSE_MENU_AWAY_Y = -140.0f;
inline constexpr float MENU_MAIN_MENU_AWAY_Y = 200.0f;
// The small logo's opacity and the truck's reset period, seconds.
inline constexpr float MENU_SMALL_LOGO_OPACITY = 0.6f;
inline constexpr float MENU_RESET_TIME = 240.0f;
// The height of the vehicle cube's centre over the truck's position, metres.
inline constexpr float MENU_CUBE_LIFT = 1.5f;

// The paths the menu reads.
inline constexpr const char* MENU_MAP_PATH = "/map/ui.mbd";
inline constexpr const char* MENU_TRUCK_PATH = "/unit/unsorted/menutr.kvi";
inline constexpr const char* MENU_MUSIC_PATH = "/sound/music/main_menu_music.ogg";

// One vertex of the truck's shadow quad: position, colour, texture coordinate (24 bytes).
struct menu_shadow_vertex_t {
    vec3_t position;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(menu_shadow_vertex_t) == 24, "the shadow's vertex layout");

// The shadow quad's corners under a vehicle at placement with the collision extents e: 0.1
// above its position, 0.65 e.x to each side and 0.65 e.z to the front and the back, in the
// order front left, front right, back left, back right (the quad's two triangles 0 1 2 and
// 2 1 3).
void menu_shadow_corners(const placement_t& placement, const vec3_t& extents, vec3_t out[4]);

// Created by the game process in the default unit system, made current, then started; the
// game process sets is_first_start before the start of its first "exit".
class menu_ctrl_u : public base_ctrl_u {
    ZX_UNIT(menu_ctrl_u, base_ctrl_u);

    // The world controller's constructor, the segment pool reserved for MENU_SEGMENT_POOL
    // segments, the query budget MENU_QUERY_BUDGET_MS, the shadow quad's colours, texture
    // coordinates and indices; the reflections of the game process off.
    explicit menu_ctrl_u(unit_system_t* system);
    ~menu_ctrl_u() override;

    // The first start inserts and shows the splash; the sequence runs in update. Any other
    // start sets everything up at once (music, world, map, background) and opens the menus
    // off the screen.
    void start() override;
    // The splash step, then the world's update and the physics step while the scene is
    // ready, the idle slide, the small logo's fade and the reset timer.
    void update() override;
    // The background scene, once it is ready (menu_background.cpp).
    void render() override;
    // While the truck and the environment are alive: half the game process's vehicle cube
    // (reflection_cubes.h) from the truck's position raised by MENU_CUBE_LIFT, on the
    // menu's own toggle, without traffic (menu_background.cpp).
    void prepare_frame() override;
    // Removes the main menu, the mouse menu, the splash and the small logo, in this order.
    void stop() override;

    // Called by the menus of the user interface: the menu is shown or covered; covering it
    // hides the small logo. set_menus_visible also shows or hides the mouse menu.
    void set_menu_visible(bool is_visible);
    void set_menus_visible(bool is_visible);
    // Called by the menu camera when its first tour shot begins (true) and once it has run
    // 4.5 s (false): the small logo fades in and out, unless the skip flag eats the fade-in.
    void on_camera_stage(bool is_entering);

    // The splash sequence's frame (part of update): t by the host's last frame time, the
    // phase changes and each logo's load work.
    void update_splash();
    // The window's image view (MENU_SPLASH_VIEW_ID, public) shows name at opacity (0 to 1):
    // its text becomes "%s|%x" with opacity x 255.
    void set_splash_image(c_item_t* window, const char* name, float opacity);
    // Inserts and shows the mouse menu (with the version label) and the main menu, removes
    // the splash and shows the pointer.
    void open_menus();
    // The menus off the screen, the small logo shown at its opacity, the pointer hidden.
    void hide_menus();
    // The idle slide's frame: idle time, the slide away and the return on input.
    void update_idle_slide();
    // True when none of the menu's triggers is held; when one is and the menus are away,
    // the key-code queue is emptied as well.
    bool no_input_held();
    // The small logo's fade of this frame.
    void update_logo_fade();

    // The background scene (menu_background.cpp).
    // The environment back to the menu's: reflections on, weather mode 1, 5 o'clock, the
    // fog at once.
    void reset_environment();
    // The default view; the map of map_path read (its errors logged, an empty world
    // otherwise); a new environment; the scene ready.
    void load_menu_map();
    // The small logo window; the truck data of truck_path read and prepared. Data that
    // cannot be read is reported ("Unable to find initial truck.") and leaves no truck.
    void build_background();
    // The shadow quad under a vehicle at placement: the vertex positions, then the proto
    // queued when there is one.
    void place_truck_shadow(const placement_t& placement);

    bool is_idle_slide_enabled = true;
    bool is_first_start = false;
    menu_shadow_vertex_t shadow_vertices[4] = {};
    uint16_t shadow_indices[6] = {};
    r_proto_t* shadow_proto = nullptr;  // counted; made with the truck that casts it
    c_item_ptr_t main_menu_window;
    c_item_ptr_t mouse_menu_window;
    c_item_ptr_t splash_window;
    c_item_ptr_t small_logo_window;
    int slide_state = MENU_SLIDE_SHOWN;
    float slide_time = 0.0f;
    int logo_fade = MENU_LOGO_STILL;
    float logo_fade_time = 0.0f;
    bool is_menu_shown = true;
    bool is_logo_fade_in_skipped = true;
    float idle_time = 0.0f;
    int splash_state = MENU_SPLASH_NONE;
    int splash_index = 0;
    float splash_time = 0.0f;
    bool is_scene_ready = false;
    environment_u* environment = nullptr;            // owned
    driveable_vehicle_data_u* truck_data = nullptr;  // owned; read from MENU_TRUCK_PATH
    // Owned: the truck of truck_data, made with the vehicle classes; its side of the
    // reflections is reflection_vehicle_t (reflection_links.h).
    unit_base_t* truck = nullptr;
    unit_base_t* menu_camera = nullptr;  // owned menu_camera_u: the active camera
    vec3_t truck_extents{5.0f, 1.0f, 10.0f};
    float reset_time = 0.0f;
    // The background's files; tests point them elsewhere.
    const char* map_path = MENU_MAP_PATH;
    const char* truck_path = MENU_TRUCK_PATH;

private:
    // The load work of a splash logo, run in the frame its fade-in ends.
    void run_splash_work(int index);
    // The world controller's start, the unit directories and the three storages.
    void set_world_up();
    // Releases the environment, the truck and the truck data; the shadow proto.
    void release_scene();
};

// A new menu controller in system, or null; is_first_start plays the splash.
controller_u* menu_ctrl_make(unit_system_t* system, bool is_first_start);

}  // namespace zelvo

#pragma GCC visibility pop

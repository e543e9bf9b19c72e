// The quest's introduction: a cut scene of 19 s with the quest's text typed out.
//
// start hides the HUD, sets the truck's chase view, shows the cut-scene window with an
// empty text, plays the intro music under sound tag 20 and widens the controller's draw
// distance to 20000. update then types the running quest's description one character
// every 0.05 s (a colour tag appears whole with the character before it) and moves by
// the cut-scene time t: circling in on the quest's object (t < 6), holding while the
// world around the target is taken in (6 to 10), approaching the target (10 to 16),
// holding (16 to 19). At 19 s the intro ends: music, distance and sound tag back, the
// HUD shown, the parking brake released, the window hidden and the camera before the
// intro current again (mission_manager_u::leave_mission_camera).
#pragma once

#include <string>

#include "game/actors/base_camera.h"
#include "game/management/missions/mission_links.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_mission_ctrl_u;
class mission_manager_u;

inline constexpr const char* MISSION_CAMERA_WINDOW_SCRIPT = "/ui/cut_scene_cam.esc";
inline constexpr const char* MISSION_CAMERA_MUSIC = "/sound/music/mission_camera_music.ogg";
inline constexpr int MISSION_CAMERA_TEXT_VIEW = 100;
inline constexpr float MISSION_CAMERA_TYPE_STEP = 0.05f;  // seconds a character
inline constexpr unsigned MISSION_CAMERA_TAG_LENGTH = 22;  // "<color value=XXXXXXXX>"
inline constexpr float MISSION_CAMERA_END = 19.0f;
inline constexpr float MISSION_CAMERA_DISTANCE = 20000.0f;
inline constexpr unsigned MISSION_CAMERA_SOUND_TAG = 20;
inline constexpr unsigned MISSION_CAMERA_GAME_SOUND_TAG = 10;

class mission_camera_u : public base_camera_u, public mission_camera_link_t {
    ZX_UNIT(mission_camera_u, base_camera_u);

    // Inserts the cut-scene window.
    explicit mission_camera_u(unit_system_t* system);
    ~mission_camera_u() override;

    void start();
    void start_intro() override { start(); }
    void update() override;
    // The update with the frame time dt.
    void advance(float dt);
    // The end of the intro (run at 19 s; the "use" key on the HUD runs it early).
    void finish();

    // The typewriter's step of dt; the shown text is written into the window.
    void type(float dt);
    // The text shown now: the first `shown` characters.
    std::string shown_text() const;
    // Phase A at time t around the object at placement object.
    static placement_t circle(float t, const placement_t& object);
    // Phase C at u = t - 16 (-6 .. 0) before the target at placement target.
    static placement_t approach(float u, const placement_t& target);

    // The manager whose running quest is shown; null: the game controller's.
    mission_manager_u* manager = nullptr;

    c_item_ptr_t window;  // the cut-scene window
    string_dyn_t text;    // the quest's description
    unsigned shown = 0;   // characters shown
    float type_timer = 0.0f;
    bool is_text_view_reported = false;  // a window without the text view is told once
    float time = 0.0f;                   // the cut-scene time
    float saved_distance = 0.0f;
    bool is_running = false;

private:
    mission_manager_u* get_manager() const;
    base_mission_ctrl_u* running_quest() const;
    void release_window();
};

}  // namespace zelvo

#pragma GCC visibility pop

// The main menu's camera: a tour around the menu truck in seven shots.
//
// Each shot's view is held for 9 s (following the truck's position) and blended into the
// next over 3 s, every 12 s. Shot 0 looks along the truck from beside its front wheel;
// shots 1 to 6 are fixed offsets turned by the truck's rotation with absolute rotations.
// The tour starts at shot time 7, so that the first blend begins 2 s after creation and
// shot 1 starts 5 s after it. The menu is told when shot 1 starts (true) and 4.5 s later
// (false) through menu_ctrl_u::on_camera_stage. The tour runs only while the menu
// controller has a live truck.
#pragma once

#include "game/actors/base_camera.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned MENU_CAMERA_SHOTS = 7;
inline constexpr float MENU_CAMERA_START_TIME = 7.0f;  // shot time at creation and after skip_shot
inline constexpr float MENU_CAMERA_HOLD = 9.0f;        // the blend starts after it
inline constexpr float MENU_CAMERA_SHOT_LENGTH = 12.0f;
inline constexpr float MENU_CAMERA_STAGE_END = 4.5f;   // shot 1's time when the menu is asked to fade

// What one step told the menu.
enum menu_camera_stage_t : int {
    MENU_STAGE_NONE = -1,
    MENU_STAGE_LEAVING = 0,   // on_camera_stage (false)
    MENU_STAGE_ENTERING = 1,  // on_camera_stage (true)
};

class menu_camera_u : public base_camera_u {
    ZX_UNIT(menu_camera_u, base_camera_u);

    // One step of the tour over the menu controller's truck, told to the menu controller.
    void update() override;
    // One step of dt with the truck at truck and its front wheel 0 at front_wheel (game
    // space); what the menu must be told.
    menu_camera_stage_t advance(float dt, const placement_t& truck, const vec3_t& front_wheel);
    // The blend to the next shot starts 2 s from now.
    void skip_shot() { shot_time = MENU_CAMERA_START_TIME; }
    // Shot 1 before its blend.
    bool is_in_menu_shot() const { return shot_index == 1 && shot_time < MENU_CAMERA_HOLD; }
    // The blend factor of a shot time: 0 up to 9 s, then rising to 1 over 3 s.
    static float blend_at(float shot_time);
    // The target of shot index (an offset from the truck's position) and its rotation.
    static placement_t shot_target(unsigned index, const placement_t& truck, const vec3_t& front_wheel);

    bool is_menu_stage = false;
    float shot_time = MENU_CAMERA_START_TIME;
    unsigned shot_index = 0;
    placement_t from;    // A: the view blended from, an offset from the truck's position
    placement_t target;  // B: the current shot's view
};

}  // namespace zelvo

#pragma GCC visibility pop

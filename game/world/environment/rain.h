// Rain: thin streaks falling in a box that travels with the camera, the rain sounds, and
// the thunder with its lightning flash.
//
// The environment owns one rain_u, gives it an intensity from 0 to 1 during its
// transitions, runs its update once a frame and has it draw itself. Up to 1,000 streaks of
// three vertices each are made once, in one block; each drawing moves them by the camera's
// step and their fall and wraps them back into the box, and the intensity only chooses how
// many are drawn. Streaks inside the environment's area without weather are moved 10,000
// units down, out of sight, until they leave it.
//
// Unit class "rain", no attributes: the environment keeps the intensity in a saved game.
#pragma once

#include <cstdint>

#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/vec.h"
#include "zxcore/runtime/randomizer.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {
class material_u;
class r_proto_t;
class sound_u;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_u;
class pp_array_t;
class vek4pp_model_u;

inline constexpr unsigned RAIN_THUNDER_SOUNDS = 2;

class rain_u : public unit_t {
    ZX_UNIT(rain_u, unit_t);

    explicit rain_u(unit_system_t* system);

    // Takes the material and the sounds, builds the streaks from the generator, makes the
    // proto and its packets, then takes the intensity. Without the streak block the rain
    // stays off, says so once, and ignores intensities and drawing.
    void init(float intensity);
    // A change of at least 0.01: thunder above 0.9; at 0.01 or below the rain stops and
    // both sounds with it; otherwise a rain that was off starts again (the outside sound,
    // a new fall direction), the sounds take 0.8 x value + 0.2 and the streak count
    // follows the intensity.
    void set_intensity(float value);
    float get_intensity() const { return intensity; }
    // Thunder and the lightning flash, on the game process's frame time.
    void update();
    // Moves the streaks with the camera (not in a reflection view) and queues them.
    void render(bool reflection);

    // Plays one of the thunder sounds at volume (0 to 1).
    void play_thunder(float volume);
    // The rain sounds for the camera entering (true) or leaving an area without weather.
    void switch_sounds(bool in_no_weather);
    // Moves every streak by the camera's step delta and its fall, wraps it into the box and
    // hides or shows it by the environment's area without weather.
    void move_streaks(const vec3_t& delta);

    // The streaks: vertex i of streak s is positions[3 s + i], relative to the box centre.
    vec3_t* positions() const { return positions_; }
    const uint8_t* hidden() const { return hidden_; }

    environment_u* environment = nullptr;  // the owner: its lightning flag and area without weather
    int32_t max_streaks = 1000;
    vec3_t half_extents{10.0f, 10.0f, 20.0f};
    vec3_t reciprocal_extents{0.1f, 0.1f, 0.05f};
    float fall_speed = 120.0f;
    float intensity = 0.0f;
    resource_tie_t<material_u> material;
    vec3_t fall_direction{-111.0f, 0.0f, 0.0f};  // angles until init turns them into a direction
    vec3_t streak_shape{0.01f, 0.01f, 2.0f};
    vec3_t previous_centre{0.0f, 0.0f, 0.0f};
    vec3_t box_centre{0.0f, 0.0f, -1.0f};
    bool active = false;
    bool restart = true;
    bool in_no_weather = false;  // the camera was inside the area without weather
    uint32_t vertex_count = 0;   // drawn: three per visible streak
    owner_ptr_t<sound_u> inside_sound;
    owner_ptr_t<sound_u> outside_sound;
    owner_ptr_t<sound_u> thunder_sounds[RAIN_THUNDER_SOUNDS];
    bool thunder_on = false;
    float thunder_timer = 10.0f;
    float flash_timer = 0.0f;
    randomizer_t random;

private:
    bool take_buffer();
    void build_streaks();
    void make_proto();
    void release_render();

    void* buffer_ = nullptr;  // from the host's system allocator
    vec3_t* positions_ = nullptr;
    float* texcoords_ = nullptr;
    uint8_t* hidden_ = nullptr;
    r_proto_t* proto_ = nullptr;
    pp_array_t* packets_ = nullptr;  // owned
    owner_ptr_t<vek4pp_model_u> model_packet_;
};

}  // namespace zelvo

#pragma GCC visibility pop

// Snow: turning flakes drifting down in a box that travels with the camera.
//
// The environment owns one snow_u, gives it an intensity from 0 to 1 during its
// transitions, runs its update once a frame and has it draw itself. Up to 2,000 flakes are
// made once, in one block. Each flake follows one of ten wind phases (a step of a closed
// path of wind offsets and a spin speed each); now and then the phase ring turns, so the
// flakes change their drift. Each drawing builds the visible flakes as camera-facing
// squares in camera space. Flakes inside the environment's area without weather are moved
// 10,000 units down until they leave it.
//
// Unit class "snow", no attributes: the environment keeps the intensity in a saved game.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxcore/runtime/randomizer.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {
class material_u;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_u;

inline constexpr unsigned SNOW_PHASES = 10;
inline constexpr float SNOW_THRESHOLD = 0.001f;

// One flake, relative to the box centre.
struct snow_flake_t {
    vec3_t position;
    float angle;  // degrees
    float size;
    uint8_t hidden;
};

class snow_u : public unit_t {
    ZX_UNIT(snow_u, unit_t);

    explicit snow_u(unit_system_t* system);

    // Takes the material and the flake block, places the flakes and the wind phases from
    // the generator, makes the proto, then takes the intensity. Without the block the snow
    // stays off, says so once, and ignores intensities and drawing.
    void init(float intensity);
    // A change of at least 0.001: the visible flakes follow the intensity; at 0.001 or
    // below the snow stops; a snow that was off starts again.
    void set_intensity(float value);
    float get_intensity() const { return intensity; }
    // Moves the box with the camera and the flakes with it, once a drawing has seen the
    // camera.
    void update();
    // Builds the visible flakes facing the camera and queues them.
    void render(bool reflection);
    // Moves the visible flakes by the camera's step delta, their fall and their phase's
    // wind and spin, wraps them into the box and hides or shows them by the area without
    // weather.
    void move_flakes(const vec3_t& delta);

    snow_flake_t* flakes() const { return flakes_; }
    const vec3_t* vertices() const { return vertices_; }

    environment_u* environment = nullptr;  // the owner: its area without weather
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t visible_flakes = 0;
    uint32_t vertex_count = 0;  // drawn: six per visible flake
    float intensity = 0.0f;
    randomizer_t random;
    uint32_t max_flakes = 2000;
    vec3_t half_extents{7.5f, 4.0f, 7.5f};
    vec3_t fall_direction{-90.0f, 0.0f, 0.0f};  // angles until init turns them into a direction
    float flake_size = 0.04f;
    float fall_speed = 1.9f;
    float wind_amplitude = 0.5f;
    float spin_range = 180.0f;  // degrees a second
    resource_tie_t<material_u> material;
    vec3_t wind_steps[SNOW_PHASES] = {};
    float spin_speeds[SNOW_PHASES] = {};
    uint32_t phase_ring[SNOW_PHASES] = {};
    uint32_t ring_cursor = 0;
    bool active = false;
    bool restart = true;
    bool has_camera = false;  // a drawing outside a reflection view recorded camera_inverse
    mat4_t camera_inverse{};
    vec3_t previous_centre{0.0f, 0.0f, 0.0f};
    vec3_t box_centre{0.0f, 0.0f, -1.0f};
    vec3_t phase_velocities[SNOW_PHASES] = {};
    float phase_spins[SNOW_PHASES] = {};

private:
    bool take_buffer();
    void make_proto();

    void* buffer_ = nullptr;  // from the host's system allocator
    snow_flake_t* flakes_ = nullptr;
    vec3_t* vertices_ = nullptr;
    float* texcoords_ = nullptr;
    r_proto_t* proto_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop

// One half of the truck's windscreen with its rain or snow drops.
//
// `game_actor_glass_u` (unit class "game_actor_glass", no attributes) keeps 3000 drop
// slots on a plane whose origin is the wiper's pivot (x across, y up). Drops land at
// random in the spawn area while it rains or snows and the truck is not sheltered, splash
// through three stages of the drop atlas (a 4 x 4 grid of cells), run down the glass (or
// up it with the airflow of a fast truck), fade from their third second and die at their
// fifth, and are cleared where the wiper blade sweeps. Every random draw comes from the
// glass's own generator (seed 4357), so two glasses set up alike and fed alike hold the
// same drops. All slots live in one block made at set-up and are drawn through one proto
// of 12000 vertices and 18000 indices; dead drops stay in it with texture coordinates 0.
// A glass draws nothing while no drop is alive and it neither rains nor snows.
#pragma once

#include <cstdint>

#include "game/render/support/mt_random.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {
class material_u;
class pp_camera_u;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class pp_array_t;

inline constexpr uint32_t GLASS_DROPS = 3000;
inline constexpr uint32_t GLASS_SEED = 4357;
inline constexpr const char* GLASS_RAIN_MATERIAL = "/material/environment/blobs_rain.mat";
inline constexpr const char* GLASS_SNOW_MATERIAL = "/material/environment/blobs_snow.mat";
// The highest airflow and the one at which drops stand still.
inline constexpr float GLASS_AIRFLOW_MAX = 0.55f;
inline constexpr float GLASS_AIRFLOW_STILL = 0.22f;
// Drops nearer the pivot than this are swept.
inline constexpr float GLASS_WIPER_REACH = 0.7f;

// The glass's flag bits.
enum glass_flag_t : uint8_t {
    GLASS_BLADE_UP = 0x1,     // the blade moves towards larger angles
    GLASS_ACTIVE = 0x2,       // drops may be alive
    GLASS_BLADE_MOVED = 0x4,  // the blade moved since the last update
};

// A vector on the glass.
struct glass_vec2_t {
    float x = 0.0f;
    float y = 0.0f;
};

// One drop slot.
struct glass_drop_t {
    float x, y;         // glass coordinates
    float spawn_timer;  // seconds until a dead slot may take a new drop
    float age;          // seconds since landing
    uint8_t alive, shape, stage;
    float speed;    // how much faster than the glass's flow an old drop runs
    float stretch;  // how much faster the trailing edge runs while the drop stretches
};

// What the proto's packets read.
struct glass_stream_t {
    const vec3_t* positions = nullptr;
    const uint32_t* colours = nullptr;
    const float* texcoords = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
};

class game_actor_glass_u : public unit_t {
    ZX_UNIT(game_actor_glass_u, unit_t);

    explicit game_actor_glass_u(unit_system_t* system);
    ~game_actor_glass_u() override;

    // The pivot origin (the z of every drop), the blade's size (w, h), the spawn area
    // from -w mx to w and from h my to h; every slot placed with its first spawn delay
    // (up to 5.5 s) and dead; the materials, the proto and the camera packet. False, with
    // the glass drawing nothing, when the block or the proto cannot be had.
    bool setup(const vec3_t& origin, float w, float h, float mx, float my);
    // The weather (> 0 rain, < 0 snow, 0 dry) and the material of its kind.
    void set_weather(float value);
    float get_weather() const { return weather; }
    // The airflow follows a (the truck's forward speed above 10 km/h) by 0.5 a second
    // within 0..0.55; the side factor is -0.4 side.
    void update_airflow(float a, float side, float dt);
    // The drops' step.
    void update(float dt);
    // The blade at angle radians: the drops in the sector it swept since the last angle
    // are cleared.
    void set_wiper_angle(float angle);
    // The proto queued with the camera packet at the placement, while the glass is active.
    void queue_render(const placement_t& placement);

    bool is_active() const { return (flags & GLASS_ACTIVE) != 0; }
    const glass_drop_t* get_drops() const { return drops_; }
    // Corner k of drop i's quad, texture coordinate pair k, colour k.
    const vec3_t* get_quads() const { return quads_; }
    const float* get_texcoords() const { return texcoords_; }
    const uint32_t* get_colours() const { return colours_; }
    const uint16_t* get_indices() const { return indices_; }
    r_proto_t* get_proto() const { return proto_; }
    pp_camera_u* get_camera() const { return camera_; }
    uint32_t get_drop_count() const { return drop_count; }
    // Bytes of the slots' block (0 before set-up).
    size_t get_block_size() const { return block_size_; }

    uint32_t sheltered = 0;  // no new drops while not 0; the owner sets it every frame
    float weather = 0.0f;
    float airflow = 0.0f;
    float side_factor = 0.0f;
    glass_vec2_t wiper;
    glass_vec2_t wiper_prev;
    float reference_angle = 0.0f;
    glass_vec2_t wiper_size;
    float spawn_area[4] = {};  // x0, width, y0, height
    vec3_t origin;
    uint32_t drop_count = 0;
    uint8_t flags = GLASS_BLADE_UP;
    mt_random_t random{GLASS_SEED};

private:
    float draw() { return float(random.next_float()); }
    // Drop i placed at random in the spawn area with a random half size, all white.
    void place_drop(uint32_t i);
    // The quad of drop i around centre with half size s.
    void set_quad(uint32_t i, float cx, float cy, float s);
    // The quad rebuilt around the drop's centre at factor of its half size.
    void shrink(uint32_t i, float factor);
    void set_cell(uint32_t i, uint8_t stage);
    void clear_cell(uint32_t i);
    void kill(uint32_t i);
    void release_all();

    void* block_ = nullptr;
    size_t block_size_ = 0;
    glass_drop_t* drops_ = nullptr;
    vec3_t* quads_ = nullptr;
    float* texcoords_ = nullptr;
    uint32_t* colours_ = nullptr;
    uint16_t* indices_ = nullptr;
    resource_tie_t<material_u> rain_material_;
    resource_tie_t<material_u> snow_material_;
    r_proto_t* proto_ = nullptr;
    pp_array_t* packets_ = nullptr;
    pp_camera_u* camera_ = nullptr;  // owned, in slot 0 of packets_
    glass_stream_t stream_;
};

}  // namespace zelvo

#pragma GCC visibility pop

// Scene lights that follow a master and blend.
//
// A scene light packet ("pp_scene_light") lights a drawn object like the sun. It plays one
// of three roles by its master reference: a master is its own master (the sun, the tunnel
// light), a slave follows another light, scaling that light's colours by its intensity and
// taking its direction, and a free light (no master) keeps the colours it is given. Every
// light turns its world-space direction into the eye space of the main camera
// (pp_global_camera) whenever the camera changes (refresh_scene_lights).
//
// A light can blend to another light over 0.8 seconds (start_blend, then update_blend with
// the frame time each frame): the vehicles blend theirs to the tunnel light and back. When
// the blend ends the target becomes the light's master.
//
// Every live scene light is in one list in creation order from program start.
#pragma once

#include "game/render/packets/packet_classes.h"
#include "game/render/packets/unit_ref.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created like every unit, in the default unit system; registered by create_global_packets.
class pp_scene_light_u : public vek4pp_scene_light_u {
    ZX_UNIT(pp_scene_light_u, vek4pp_scene_light_u);

    static constexpr float BLEND_SECONDS = 0.8f;

    explicit pp_scene_light_u(unit_system_t* system);
    ~pp_scene_light_u() override;

    // Replaces the master (null: a free light); refreshes at once when the new master is
    // another light.
    void set_master(pp_scene_light_u* master);
    // The intensity by which the master's colours are scaled; refreshes when the master is
    // alive and another light.
    void set_intensity(float factor);
    // The direction in world space. Refused on a slave (its direction is its master's),
    // with an error logged once per run. Otherwise recomputes es_direction and, when the
    // light has a live master, refreshes it and its slaves.
    void set_direction(const vec3_t& world);
    // Starts a blend to target, ending at target_intensity.
    void start_blend(pp_scene_light_u* target, float target_intensity);
    // Advances a running blend by dt seconds; at 0.8 s the blend ends.
    void update_blend(float dt);
    bool is_blending() const { return blending; }
    // Follows the master (when alive and another light) or recomputes es_direction from the
    // light's own direction; nothing while blending.
    void refresh();

    // Whether the light follows another live light.
    bool is_slave() const;

    vec3_t world_direction{0.0f, -1.0f, 0.0f};
    unit_ref_t<pp_scene_light_u> master;
    unit_ref_t<pp_scene_light_u> blend_target;
    float blend_elapsed = 0.0f;  // seconds
    float intensity = 1.0f;
    float target_intensity = 1.0f;
    bool blending = false;

    packet_links_t<pp_scene_light_u> links;

    // The first live or dead scene light in creation order (follow links.next).
    static pp_scene_light_u* first();
};

// With a light: refreshes it and then every live light whose master it is. With null:
// refreshes every master (lights that are their own master), then every other light, each
// in list order.
void refresh_scene_lights(pp_scene_light_u* light);

// eye = the direction turned by the rotation part of m, normalised, w 0.
vec4_t eye_space_direction(const mat4_t& m, const vec3_t& direction);

}  // namespace zelvo

#pragma GCC visibility pop

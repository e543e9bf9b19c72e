// The trailer of an AI truck.
//
// AI trucks are moved kinematically, so the trailer is not hitched to the truck's body: it
// is hitched to a pulling body of its own, gravity off, which a linear motor between it and
// the world drags after the truck's hook at every AI step. The trailer itself is a full
// trailer_u with its physics, wheels, models and lights; its shapes carry material 10 while
// it is pulled (the trailers' ground probes ignore it) and 4 once it has come loose.
#pragma once

#include "game/vehicle/trailer.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr char TRAILER_TRAFFIC_CLASS[] = "trailer_traffic";
// The pulling body: a sphere of mass 100 and radius 1.
inline constexpr float TRAILER_PULLING_MASS = 100.0f;
inline constexpr float TRAILER_PULLING_RADIUS = 1.0f;
// The motor's velocity is kept when the hook moves faster than 55.56 units a second.
inline constexpr float TRAILER_HOOK_JUMP_SQ = 3086.42f;
// The correction towards the last hook, at most 0.1 units a second.
inline constexpr float TRAILER_PULL_CORRECTION = 0.1f;
// A trailer whose up direction's y falls below cos 50° comes loose.
inline constexpr float TRAILER_TRAFFIC_UPRIGHT_Y = 0.6427876f;
inline constexpr float TRAILER_TRAFFIC_LATERAL_LIMIT = 1.0f;

// Unit "trailer_traffic", no attributes.
class trailer_traffic_u : public trailer_u {
    ZX_UNIT(trailer_traffic_u, trailer_u);

    explicit trailer_traffic_u(unit_system_t* system);
    ~trailer_traffic_u() override;
    // destroy deletes the motor and the pulling body, then what trailer_u releases.

    // trailer_u's set-up, then a new pulling body and its motor in the scene.
    bool setup(physics_scene_t* scene, unit_base_t* data, unit_base_t* second_data) override;
    // The frame of one AI step (its caller's rate, not the game's frame time), then the
    // controller's box query around the body.
    void update() override;
    // Drags the pulling body after the hook; nothing while unhitched.
    void ai_step(const vec3_t& hook) override;
    // The tractor is ignored: the pulling body goes to the hook and the trailer is hitched
    // to it.
    void hitch(physics_actor_t* tractor, const vec3_t& hook) override;
    // trailer_u's unhitch; the motor and the pulling body go; every shape takes material 4.
    void unhitch() override;
    // Unhitches a trailer rolled beyond 50°.
    void check_lost() override;
    void render_extra() override {}
    void remove_decal_receiver(const void*) override {}

    physics_dynamic_actor_t* pulling_body = nullptr;  // owned; null while unhitched
    physics_joint_t* pulling_motor = nullptr;         // owned
    vec3_t last_hook{0, 0, 0};                        // the hook of the last hitch or AI step
    vec3_t motor_velocity{0, 0, 0};                   // the motor's velocity last set, game units

private:
    void delete_pulling();
};

}  // namespace zelvo

#pragma GCC visibility pop

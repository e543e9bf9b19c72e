// The player's trailer: the trailer the player's truck couples.
//
// `trailer_actor_u` (unit class "trailer_actor") adds to the trailer (trailer.h):
//   - coupling: while unhitched it offers itself to the player's truck every frame when
//     the truck's hook is within 1.2 m of its kingpin (game_actor_u::set_attach_candidate);
//     the truck hitches it on the attach action;
//   - the first coupling after creation with the hook within 0.25 m of the kingpin is
//     perfect: the message "@@ui_perfect_connect@@" for 7 s and the applause; any coupling
//     uses the chance up;
//   - the lost rule while hitched: turned more than 108 degrees against the truck, or
//     rolled more than 50 degrees, the trailer is unhitched with "@@ui_trailer_lost@@"
//     for 5 s;
//   - load damage from collisions ((fragility + 1) x 0.0001 per m/s of relative speed,
//     never above 1) and a drag along the trailer for heavy or overweight loads;
//   - a projected shadow on the world items below.
// Every use of the player's truck asks the current controller for a live one; without it
// coupling, messages and the lost test are skipped.
//
// The cargo missions and the tutorial make it (mission_trailer.h) and reach it through
// mission_trailer_link_t; the truck links the trailer it tows and drops the link when the
// trailer unhitches or goes.
#pragma once

#include "game/management/missions/mission_links.h"
#include "game/vehicle/trailer.h"
#include "zxcore/math/mat_sq.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;
struct kdop_t;
class projected_texture_u;

// The coupling reach, the perfect coupling's distance and the messages' times.
inline constexpr float TRAILER_COUPLING_REACH = 1.2f;
inline constexpr float TRAILER_PERFECT_DISTANCE = 0.25f;
inline constexpr float TRAILER_PERFECT_SECONDS = 7.0f;
inline constexpr float TRAILER_LOST_SECONDS = 5.0f;
// The largest angle between trailer and tractor (radians, 108 degrees) and the largest
// roll (50 degrees) of a coupled trailer.
inline constexpr float TRAILER_JACKKNIFE_ANGLE = 1.8849556f;
inline constexpr float TRAILER_ROLL_ANGLE = 0.8726646f;
// Damage per m/s of relative speed and contact, times fragility + 1.
inline constexpr float TRAILER_DAMAGE_PER_SPEED = 0.0001f;
// The drag's factor for a load with mass or the overweight mark.
inline constexpr float TRAILER_DRAG = 1000.0f;
// The material of contacts that make no crash sound.
inline constexpr uint32_t TRAILER_SILENT_MATERIAL = 19;
inline constexpr char TRAILER_PERFECT_TEXT[] = "@@ui_perfect_connect@@";
inline constexpr char TRAILER_LOST_TEXT[] = "@@ui_trailer_lost@@";
inline constexpr char TRAILER_APPLAUSE[] = "/sound/ui/aplaus.ogg";
inline constexpr char TRAILER_SHADOW_MATERIAL[] = "/material/decal/proj_shadow.mat";
// The half extents of the world items visited around the trailer every frame.
inline constexpr vec3_t TRAILER_QUERY_HALF(2.0f, 2.0f, 6.0f);

// The drag force along the trailer's z for the forward speed s (m/s): 1000 x sign(s) x
// sqrt(|s|) x 0.1 when overweight or mass makes the load count, else 0.
float trailer_drag_of(float forward_speed, bool overweight, float mass);
// The damage after a contact at relative_speed: min(1, damage + (fragility + 1) x 0.0001 x
// relative_speed).
float trailer_damage_after(float damage, float fragility, float relative_speed);

// Unit "trailer_actor", no attributes of its own. Owned by the mission that made it.
class trailer_actor_u : public trailer_u, public mission_trailer_link_t {
    ZX_UNIT(trailer_actor_u, trailer_u);

    ~trailer_actor_u() override;
    // destroy drops the truck's link to this trailer, then the shadow, then the trailer.

    // --- trailer_u ---

    // The trailer's set-up, the contact listener on every collision shape and the shadow.
    bool setup(physics_scene_t* scene, unit_base_t* data, unit_base_t* second_data) override;
    // The trailer's update, the world items around visited, and while unhitched
    // offer_coupling.
    void update() override;
    // The shadow pass (see update_shadow): nothing with |up.y| < 0.5.
    void render_extra() override;
    // Drops the segment's item from the shadow's receivers.
    void remove_decal_receiver(const void* receiver) override;
    // The perfect coupling's reward (see the header), then the trailer's hitch.
    void hitch(physics_actor_t* tractor, const vec3_t& hook) override;
    // The trailer's unhitch; then the truck's link to it is dropped.
    void unhitch() override;
    // The trailer's wheel step, then apply_drag.
    void wheel_step(physics_actor_t* wheel) override;
    // The lost rule (see the header).
    void check_lost() override;
    vec3_t get_size() const override { return trailer_u::get_size(); }

    // --- the player's side ---

    // Offers the trailer to the live player's truck when its hook is within reach.
    void offer_coupling();
    // The damage of a contact of one of the trailer's shapes.
    void on_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t& position);
    // The drag force of one wheel step on the body.
    void apply_drag();
    // A new shadow decal with its box from get_size and the model's bounding sphere.
    void create_shadow();
    // The shadow's receivers, age and matrix, and its screen rectangle, while the
    // controller has a current camera; false otherwise.
    bool update_shadow(float dt);
    projected_texture_u* get_shadow() const { return shadow; }
    const mat4_t& get_shadow_matrix() const { return shadow_matrix; }

    // --- mission_trailer_link_t ---

    placement_t get_world_placement() const override { return trailer_u::get_world_placement(); }
    void set_world_placement(const placement_t& placement) override { set_placement(placement); }
    void drop_to_ground() override { trailer_u::drop_to_ground(); }
    placement_t get_axle_placement() const override { return trailer_u::get_axle_placement(); }
    bool is_hitched() const override { return trailer_u::is_hitched(); }
    float get_damage() const override { return damage; }
    void set_damage(float value) override { damage = value; }
    bool is_second_lost() const override { return false; }
    void update_trailer() override { update(); }
    void render_trailer(bool is_main) override { render(is_main); }
    void render_trailer_extra() override { render_extra(); }
    void set_overweight(bool is_overweight) override { overweight = is_overweight; }

    // --- state ---

    projected_texture_u* shadow = nullptr;  // owned
    bool first_hitch = true;                // the next hitch may be perfect
    vec3_t shadow_min;                      // the shadow's box in trailer coordinates
    vec3_t shadow_max;
    vec3_t shadow_scale;
    vec3_t shadow_offset;
    mat4_t shadow_matrix;                   // world to texture coordinates
    float shadow_rect[4] = {};              // left, right, bottom, top in pixels

protected:
    // The live player's truck of the current controller, or null.
    static game_actor_u* player_truck();
    // Shows text on the truck's HUD for seconds when the truck has one.
    static void show_message(const char* text, float seconds);
    // The hull of the shadow's upright box at the trailer.
    void shadow_hull(kdop_t* out, vec3_t corners[8]) const;

private:
    class contact_listener_t : public physics_contact_listener_t {
    public:
        explicit contact_listener_t(trailer_actor_u* owner) : owner_(owner) {}
        void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                        const vec3_t&) override
        {
            owner_->on_contact(shape, other, position);
        }

    private:
        trailer_actor_u* owner_;
    };
    contact_listener_t contact_listener_{this};
    // Drops the live truck's link to this trailer.
    void leave_truck();
    void release_shadow();
};

}  // namespace zelvo

#pragma GCC visibility pop

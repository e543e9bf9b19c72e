// The double trailer: a player's trailer that tows a second trailer of its own.
//
// `trailer_double_actor_u` (unit class "trailer_double_actor") is coupled to the truck
// like any player's trailer (trailer_actor.h). At set-up it makes a second
// `trailer_actor_u` from the second data and hitches it at its own rear hook (the first
// data's thook_position); from then on it moves, places and draws the second one with
// itself. The second trailer's own update is never called: it does not offer itself to the
// truck nor probe the ground, while its physics wheel steps run as for any trailer. Beyond
// 108 degrees between the two the second trailer comes off, once, with the lost message;
// nothing hitches it again.
//
// Made by the double-trailer cargo jobs and owned by their mission; it owns the second
// trailer and destroys it first.
#pragma once

#include "game/vehicle/trailer_actor.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Unit "trailer_double_actor", no attributes of its own.
class trailer_double_actor_u : public trailer_actor_u {
    ZX_UNIT(trailer_double_actor_u, trailer_actor_u);

    ~trailer_double_actor_u() override;
    // destroy releases the second trailer first.

    // The player's trailer's set-up with data; then a new second trailer set up in the
    // controller's scene (the first one's scene without a controller) with second_data
    // and hitched at the rear hook. A second trailer that cannot be set up is reported and
    // dropped: the double then tows none.
    bool setup(physics_scene_t* scene, unit_base_t* data, unit_base_t* second_data) override;
    // The player's trailer's update alone (the second one's stays idle).
    void update() override;
    // The first trailer, then the second.
    void render(bool full) override;
    void render_extra() override;
    // The first trailer at placement; the second behind it, at the rear hook's z less the
    // kingpin's z along placement's rotation, with the same rotation.
    void set_placement(const placement_t& placement) override;
    // The first trailer to position; the second moved by exactly the displacement of the
    // first one's rear hook.
    void set_position(const vec3_t& position) override;
    // The first trailer's size, twice as long.
    vec3_t get_size() const override;
    // The first trailer's lost rule; then, until the second trailer is lost, its angle
    // against the first (see the header).
    void check_lost() override;
    bool is_second_lost() const override { return second_lost; }

    trailer_actor_u* get_second() const;

    bool second_lost = false;
    trailer_actor_u* second = nullptr;  // owned

private:
    void release_second();
};

}  // namespace zelvo

#pragma GCC visibility pop

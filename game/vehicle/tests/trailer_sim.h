// The trailers' tests' world: the player's truck's world (the real ODE scene, the sample
// truck "vehicle.t1", a ground plane at y = 0) with the trailer storage of the built
// archive ("trailer.waste"), the game controller's player truck a test class that keeps a
// HUD's messages, and the one-shot sounds recorded. Trailers made here are released before
// the scene goes.
#pragma once

#include <string>
#include <vector>

#include "game/vehicle/trailer_actor.h"
#include "game/vehicle/trailer_double.h"
#include "game_actor_sim.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A player's truck with a HUD that records its messages ("text seconds").
class hud_actor_u : public game_actor_u {
    ZX_UNIT(hud_actor_u, game_actor_u);

    bool has_hud() const override { return true; }
    void show_hud_message(const string& text, float seconds) override;
    void show_hud_trailer_icon(bool is_shown) override { trailer_icon = is_shown; }
    void set_hud_trailer_damage(float damage) override { trailer_damage = damage; }

    std::vector<std::string> messages;
    bool trailer_icon = false;
    float trailer_damage = -1.0f;  // -1 until the HUD is given one
};

// The one-shot sounds asked for ("path flags tag").
extern std::vector<std::string> trailer_sounds;

class trailer_sim : public game_actor_sim {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sample trailer data "trailer.waste".
    trailer_vehicle_data_u* waste() const;
    // A prepared trailer data unit "lt.<name>" over a box body 2 wide, 2 high and 8 long with
    // the kingpin "hook 0 1 -3", the rear hook "hook_t 0 1 4" and the rear wheel locators
    // given; extra adds recipe lines (parts) and unit lines.
    trailer_vehicle_data_u* test_trailer(const std::string& name, const std::vector<std::string>& rear,
                                         const std::string& extra_recipe = "", const std::string& extra_unit = "");
    // A new trailer of class T set up with data (and second), held until the test ends;
    // null when the set-up fails.
    template <class T>
    T* make_trailer(unit_base_t* data, unit_base_t* second = nullptr)
    {
        T* trailer = static_cast<T*>(make_unit(T::unit_descriptor));
        return trailer && trailer->setup(scene, data, second) ? trailer : nullptr;
    }
    // The player's truck, started on the ground and made the controller's.
    hud_actor_u* player();
    // Places the trailer level at the origin-relative position, facing -z.
    static void place(trailer_u* trailer, const vec3_t& position, float yaw_degrees = 0.0f);

private:
    void* saved_oneshot_ = nullptr;
};

// The rotation about (0, 1, 0) or another axis by degrees.
quat_t turned(float degrees, const vec3_t& axis = vec3_t(0, 1, 0));

}  // namespace zelvo

#pragma GCC visibility pop

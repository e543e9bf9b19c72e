// The flare tests' world: the particle tests' world (particle_world.h) with the four flare
// classes registered, a game process whose last frame time the test sets, and a world
// controller made current that records every flare handed to it instead of batching it.
#pragma once

#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/render/flares/flares.h"
#include "game/render/particles/tests/particle_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class game_proc_t;

// One add_flare call.
struct added_flare_t {
    model_template_u* model;
    placement_t placement;
    bool is_directional;
};

class recording_ctrl_u : public base_ctrl_u {
    ZX_UNIT(recording_ctrl_u, base_ctrl_u);

    bool add_flare(model_template_u* model, const placement_t& placement, bool is_directional) override
    {
        recorded.push_back({model, placement, is_directional});
        return true;
    }

    std::vector<added_flare_t> recorded;
};

class flare_world : public particle_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new flare of class T (held by the test) owning a new quad model.
    template <class T>
    T* new_flare()
    {
        T* flare = static_cast<T*>(T::create_instance(system));
        flare->add_ref();
        flare->set_owned(true);
        flare->model = new_model();
        held_flares_.push_back(flare);
        return flare;
    }
    // queue_render of the flare; whether it was handed over (and forgets the record).
    bool drawn(model_hookup_u* flare);
    // Sets the game process's last frame time, then updates the flare.
    void frame(model_hookup_u* flare, double dt = 1.0 / 60.0);

    recording_ctrl_u* controller = nullptr;
    game_proc_t* game = nullptr;

private:
    std::vector<unit_base_t*> held_flares_;
};

}  // namespace zelvo

#pragma GCC visibility pop

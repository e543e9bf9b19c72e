// The particle tests' world: the render queue tests' world (the host's memory manager,
// graphics pools and queues, the recording context) with the game's table bound to this
// program, a unit system of the test's own with the particle and model classes, one
// effect "qe" whose queue the test reads, a material "/m/a.mat" of it, and a two-triangle
// quad model from (-1, 0, 0) to (1, 2, 0).
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/testing/piece_model.h"
#include "game/render/particles/model_particle.h"
#include "game/render/particles/particle_gen.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

inline const std::vector<float> PARTICLE_QUAD = {-1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0};
inline const std::vector<uint16_t> PARTICLE_QUAD_INDICES = {0, 1, 2, 0, 2, 3};

class particle_world : public render_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new model of the piece with the test's material (or m), not owned by anyone yet.
    piece_model_u* new_model(const std::vector<float>& xyz = PARTICLE_QUAD,
                             const std::vector<uint16_t>& indices = PARTICLE_QUAD_INDICES, material_u* m = nullptr);
    // A new generator that owns a new quad model.
    particle_gen_u* new_generator();
    // A new generator as above, held by the test (for one that no set owns).
    particle_gen_u* loose_generator();
    // A new set (held by the test) owning the generators, attached at placement without a
    // parent.
    particle_set_u* new_set(const std::vector<particle_gen_u*>& generators, const placement_t& at = placement_t(),
                            bool is_model_particle = false);
    // The generator's particles in list order.
    static std::vector<particle_t> particles(const particle_gen_u* gen);
    // The protos in the test effect's queue, then emptied.
    std::vector<r_proto_t*> take_queued();

    unit_bank_t bank;
    unit_system_t* system = nullptr;
    effect_u* effect = nullptr;
    r_queue_t* queue = nullptr;
    resource_tie_t<material_u> material;

private:
    std::vector<unit_base_t*> held_;
    unit_system_t* previous_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop

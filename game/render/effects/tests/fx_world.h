// The world effects' tests' world: the render queue tests' world (the host's memory
// manager, scheduler and graphics front end, files written by the test, the recording fake
// context) with the game's table bound to this program's exports, the game's effect and
// packet classes registered (vek4_effects_register), the global packets and the shader
// library's queues made. The fake context answers an address for every name the world
// effects' programs declare (program_names), so that each binding shows which names a pass
// asks for; the path is set with r_effect_init before an effect is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/render/effects/vek4_effect.h"
#include "game/render/packets/pp_array.h"
#include "rendbase/testing/fake_context.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/tests/render_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class fx_world : public render_world {
public:
    // Every attribute, uniform and sampler name of the game's effects' programs; the fake
    // context answers each with its position in this list.
    static const std::vector<std::string>& program_names();
    // The name of an address the fake context answered ("?" for none).
    static std::string name_at(uint32_t address);

protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the path (r_effect_init on the fake context), writes an effect file of a new name
    // with one technique for that path of the passes named, and loads it. Null when it
    // cannot be had.
    effect_u* load_effect(const std::string& effect_class, uint32_t flags, gfx_path_t path,
                          const std::vector<std::string>& pass_names);
    // The pass of index of effect, as the family's pass.
    static vek4_effect_pass_u* pass_of(effect_u* effect, unsigned index = 0);

    // A material "/m/<n>.mat" of the effect "none" with body lines (the material's keys).
    c_item_t* material(const std::string& body);
    // A new proto of the material, its packets the array given (the test's own when null).
    r_proto_t* proto(c_item_t* material_item, array_t<unit_base_t*>* packets = nullptr);

    static fake_context_t& fake();

    std::unique_ptr<pp_array_t> packets;  // the seven global defaults, made by SetUp
    std::vector<resource_tie_t<material_u>> materials;
    std::vector<r_proto_t*> protos;
    unsigned effect_count = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop

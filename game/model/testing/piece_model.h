// A model unit whose one piece a test gives, for the tests of what draws copies of a
// model's first piece (batches, particles, flares).
//
// piece_model_u is a model template without files: set_geometry gives it one piece of the
// positions (three floats a vertex), 16-bit indices and one material; its texture
// coordinates are (0.25 v, 1 - 0.25 v) for vertex v. Test-only; never in game.so.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/model_template.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class piece_model_u : public model_template_u {
    ZX_UNIT(piece_model_u, model_template_u);

    // One piece of xyz and triangle_indices with material m (null: none).
    void set_geometry(const std::vector<float>& xyz, const std::vector<uint16_t>& triangle_indices, material_u* m);

    std::vector<float> positions_;
    std::vector<float> texcoords_;
    std::vector<uint16_t> indices_;
};

}  // namespace zelvo

#pragma GCC visibility pop

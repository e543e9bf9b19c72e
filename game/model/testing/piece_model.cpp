/*
 * Fills the inherited template tables straight from a test's arrays, so that drawing code finds
 * one piece and one material without any file being loaded.
 */
#include "game/model/testing/piece_model.h"

namespace zelvo {

ZX_UNIT_DEFINE(piece_model_u);

void piece_model_u::set_geometry(const std::vector<float>& xyz, const std::vector<uint16_t>& triangle_indices,
                                 material_u* m)
{
    // The piece below points into these member vectors, so they must stay unchanged until the next
    // call, which refills them and rebuilds the piece.
    positions_ = xyz;
    indices_ = triangle_indices;
    // Whole vertices only; one or two leftover floats are not counted.
    const uint32_t vertices = static_cast<uint32_t>(xyz.size() / 3);
    texcoords_.clear();
    for (uint32_t v = 0; v < vertices; ++v) {
        texcoords_.push_back(0.25f * float(v));
        texcoords_.push_back(1.0f - 0.25f * float(v));
    }
    model_piece_data_t piece;
    piece.positions = positions_.data();
    piece.stream_b = texcoords_.data();
    piece.indices = indices_.data();
    piece.vertex_count = vertices;
    piece.index_count = static_cast<uint32_t>(indices_.size());
    piece.material = 0;
    pieces_.clear();
    pieces_.append(piece);
    piece_count_ = 1;
    materials_.clear();
    materials_.append(resource_tie_t<material_u>(m));
}

}  // namespace zelvo

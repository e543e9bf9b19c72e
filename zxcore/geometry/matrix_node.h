// Transform nodes that also cache their absolute 4x4 matrix.
//
// A matrix_node_t is a placement_node_t (placement_node.h) whose absolute placement is
// also kept as a matrix (the rotation, then the translation), computed when it is first
// read after a change. Renderable items that hand matrices to the renderer use these.
#pragma once

#include "zxcore/geometry/placement_node.h"
#include "zxcore/math/mat_sq.h"

namespace zelvo {

// A placement node with a cached absolute matrix; embedded in or allocated by its user,
// who destroys it. No virtual table.
class matrix_node_t : public placement_node_t {
public:
    // Identity placements and matrix; the placement is valid, the matrix is computed at
    // its first read.
    matrix_node_t();
    // The placement part as placement_node_t's copy, and the matrix.
    matrix_node_t(const matrix_node_t& o);
    matrix_node_t& operator=(const matrix_node_t& o);
    ~matrix_node_t() = default;

    // The absolute matrix, recomputed when it or the placement is stale.
    const mat4_t& get_matrix()
    {
        if (state_ < STATE_MATRIX) return full_get_matrix();
        return matrix_;
    }
    // placement_node_t::move_to, then the matrix is copied.
    void move_to(matrix_node_t* other);

protected:
    // Recomputes the absolute placement when stale, then the matrix from it.
    const mat4_t& full_get_matrix();

    mat4_t matrix_;
};

}  // namespace zelvo

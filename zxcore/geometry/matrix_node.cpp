/*
 * Builds a node's absolute matrix from its absolute placement on demand and carries the cached
 * matrix along when a node is copied or moved.
 */
#include "zxcore/geometry/matrix_node.h"

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {

matrix_node_t::matrix_node_t()
{
    matrix_set_identity(&matrix_);
}

matrix_node_t::matrix_node_t(const matrix_node_t& o) : placement_node_t(o), matrix_(o.matrix_) {}

matrix_node_t& matrix_node_t::operator=(const matrix_node_t& o)
{
    // Assigning from another node leaves this one stale, so the matrix copied below is rebuilt
    // before get_matrix returns it.
    placement_node_t::operator=(o);
    matrix_ = o.matrix_;
    return *this;
}

void matrix_node_t::move_to(matrix_node_t* other)
{
    if (!other || other == this) return;
    placement_node_t::move_to(other);
    other->matrix_ = matrix_;
}

const mat4_t& matrix_node_t::full_get_matrix()
{
    if (state_ < STATE_ABSOLUTE) full_get_absolute();
    absolute_.rotation.get_matrix(&matrix_);
    matrix_translate_right(&matrix_, absolute_.position);
    // Set last, because full_get_absolute leaves the state at STATE_ABSOLUTE.
    state_ = STATE_MATRIX;
    return matrix_;
}

}  // namespace zelvo

/*
 * Computes the normals of a vertex grid from the differences between neighbouring positions. The
 * two entry points split the rows between them, inner rows and end rows, and share a view that
 * does the indexing and picks one-sided or central differences. Only positions are read and only
 * normals written, so the two calls may come in either order.
 */
#include "game/world/segments/grid_normals.h"

#include <cmath>

#include "game/world/segments/segment.h"

namespace zelvo {

namespace {

vec3_t unit_normal(const vec3_t& across, const vec3_t& along, bool winding)
{
    const vec3_t n = winding ? cross(along, across) : cross(across, along);
    const float length = std::sqrt(length_squared(n));
    // The negated test also catches a NaN length, which a plain length <= 0 would let through.
    if (!(length > 0.0f) || !std::isfinite(length)) return winding ? vec3_t(0, -1, 0) : vec3_t(0, 1, 0);
    return n * (1.0f / length);
}

struct grid_t {
    uint32_t rows, columns;
    segment_vertex_t* vertices;

    const vec3_t& at(uint32_t row, uint32_t column) const { return vertices[row * (columns + 1) + column].position; }

    vec3_t across(uint32_t row, uint32_t column, bool flatten_ends) const
    {
        vec3_t a;
        // A single column has no neighbour across; the zero vector leads unit_normal to its fixed
        // vertical normal.
        if (columns == 0) return vec3_t(0, 0, 0);
        if (column == 0) {
            a = at(row, 1) - at(row, 0);
        } else if (column == columns) {
            a = at(row, column) - at(row, column - 1);
        } else {
            // Interior columns return here, so flattening touches the one-sided differences alone.
            return at(row, column + 1) - at(row, column - 1);
        }
        if (flatten_ends) a.y = 0.0f;
        return a;
    }

    vec3_t along(uint32_t row, uint32_t column) const
    {
        if (rows == 0) return vec3_t(0, 0, 0);
        if (row == 0) return at(1, column) - at(0, column);
        if (row == rows) return at(row, column) - at(row - 1, column);
        return at(row + 1, column) - at(row - 1, column);
    }

    void set(uint32_t row, uint32_t column, const vec3_t& normal) const
    {
        vertices[row * (columns + 1) + column].normal = normal;
    }
};

}  // namespace

void grid_normals_inner(uint32_t rows, uint32_t columns, segment_vertex_t* vertices, bool winding,
                        const vec3_t* edge_normals)
{
    const grid_t grid{rows, columns, vertices};
    for (uint32_t r = 1; r < rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            if (c == 0 && edge_normals) {
                // Taken as given: neither normalised nor turned by winding.
                grid.set(r, c, edge_normals[r]);
                continue;
            }
            grid.set(r, c, unit_normal(grid.across(r, c, true), grid.along(r, c), winding));
        }
    }
}

void grid_normals_ends(uint32_t rows, uint32_t columns, segment_vertex_t* vertices, bool winding)
{
    const grid_t grid{rows, columns, vertices};
    for (uint32_t r : {0u, rows}) {
        for (uint32_t c = 0; c <= columns; ++c)
            grid.set(r, c, unit_normal(grid.across(r, c, false), grid.along(r, c), winding));
        // With rows 0 both entries of the list name the same row, so one pass is enough.
        if (rows == 0) break;
    }
}

}  // namespace zelvo

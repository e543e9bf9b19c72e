/*
 * Appends generated vertices and triangles to a recipe piece, and measures a sphere around a list
 * of positions. Boxes and quads are put together from rectangular faces, while the cylinder builds
 * its side and caps itself. Both routes push a vertex's position, normal and texture coordinate
 * together, so those three arrays stay in step. New indices count from the vertices already in the
 * piece, so one shape can follow another. Colours, tangents and the piece's own bounds are left
 * untouched.
 */
#include "tools/modelwrite/model_shapes.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

struct v3 {
    float x, y, z;
};

v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 operator*(v3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void add_vertex(model_recipe_piece_t* piece, v3 position, v3 normal, float u, float v)
{
    piece->positions.insert(piece->positions.end(), {position.x, position.y, position.z});
    piece->normals.insert(piece->normals.end(), {normal.x, normal.y, normal.z});
    piece->texcoords.insert(piece->texcoords.end(), {u, v});
}

uint16_t vertex_count(const model_recipe_piece_t* piece)
{
    // Indices are 16 bits wide, so a piece has to stay within what they can address; a larger
    // count would wrap here.
    return uint16_t(piece->positions.size() / 3);
}

// A face of normal n through centre + n * d, spanned by u (half size hu) and v (half size
// hv), with u x v = n.
void add_face(model_recipe_piece_t* piece, v3 centre, v3 n, float d, v3 u, float hu, v3 v, float hv)
{
    const uint16_t first = vertex_count(piece);
    const v3 middle = centre + n * d;
    add_vertex(piece, middle + u * -hu + v * -hv, n, 0, 0);
    add_vertex(piece, middle + u * hu + v * -hv, n, 1, 0);
    add_vertex(piece, middle + u * hu + v * hv, n, 1, 1);
    add_vertex(piece, middle + u * -hu + v * hv, n, 0, 1);
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) piece->indices.push_back(uint16_t(first + i));
}

// Local coordinates around the y axis turned to the cylinder's axis by a cyclic swap, which
// keeps the winding.
v3 to_axis(v3 local, int axis)
{
    // With axis 0 the local point (0, 5, 0) becomes (5, 0, 0): the length, built along local y,
    // lands on x.
    if (axis == 0) return {local.y, local.z, local.x};
    if (axis == 2) return {local.z, local.x, local.y};
    return local;
}

}  // namespace

void shape_box(model_recipe_piece_t* piece, float sx, float sy, float sz, float x, float y, float z)
{
    const v3 c{x, y, z};
    const float hx = sx / 2, hy = sy / 2, hz = sz / 2;
    const v3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // Each call's u and v are ordered so that u x v gives the outward normal, for example Y x Z =
    // X; swapping them would turn the face inside out. With sx = 2 and x = 5 the two x faces lie
    // at 6 and 4.
    add_face(piece, c, X, hx, Y, hy, Z, hz);
    add_face(piece, c, X * -1, hx, Z, hz, Y, hy);
    add_face(piece, c, Y, hy, Z, hz, X, hx);
    add_face(piece, c, Y * -1, hy, X, hx, Z, hz);
    add_face(piece, c, Z, hz, X, hx, Y, hy);
    add_face(piece, c, Z * -1, hz, Y, hy, X, hx);
}

void shape_quad(model_recipe_piece_t* piece, float sx, float sz, float x, float y, float z)
{
    add_face(piece, v3{x, y, z}, v3{0, 1, 0}, 0, v3{0, 0, 1}, sz / 2, v3{1, 0, 0}, sx / 2);
}

void shape_cylinder(model_recipe_piece_t* piece, float radius, float length, unsigned segments, int axis, float x,
                    float y, float z)
{
    const v3 c{x, y, z};
    const float h = length / 2;
    const float pi = 3.14159265358979f;
    const auto ring = [&](unsigned i) {
        // The modulo brings the last step back to angle 0 exactly, so the seam closes without a
        // rounding gap. segments is a divisor and must not be 0.
        const float angle = 2 * pi * float(i % segments) / float(segments);
        return v3{std::cos(angle), 0, std::sin(angle)};
    };
    // The side: a bottom and a top vertex at each step around.
    const uint16_t side = vertex_count(piece);
    // One step more than segments: the seam's vertices are doubled because they need u = 0 on one
    // side and u = 1 on the other. With 8 segments the side has 18 vertices and each cap 10, 38 in
    // all.
    for (unsigned i = 0; i <= segments; ++i) {
        const v3 r = ring(i);
        const float u = float(i) / float(segments);
        add_vertex(piece, c + to_axis(r * radius + v3{0, -h, 0}, axis), to_axis(r, axis), u, 0);
        add_vertex(piece, c + to_axis(r * radius + v3{0, h, 0}, axis), to_axis(r, axis), u, 1);
    }
    for (unsigned i = 0; i < segments; ++i) {
        const uint16_t b0 = uint16_t(side + 2 * i), t0 = uint16_t(b0 + 1), b1 = uint16_t(b0 + 2), t1 = uint16_t(b0 + 3);
        for (uint16_t index : {b0, t0, b1, t0, t1, b1}) piece->indices.push_back(index);
    }
    // The caps: a centre and a ring each.
    for (float sign : {1.0f, -1.0f}) {
        const v3 normal = to_axis(v3{0, sign, 0}, axis);
        const uint16_t centre = vertex_count(piece);
        add_vertex(piece, c + to_axis(v3{0, sign * h, 0}, axis), normal, 0.5f, 0.5f);
        for (unsigned i = 0; i <= segments; ++i) {
            const v3 r = ring(i);
            add_vertex(piece, c + to_axis(r * radius + v3{0, sign * h, 0}, axis), normal, 0.5f + 0.5f * r.x,
                       0.5f + 0.5f * r.z);
        }
        for (unsigned i = 0; i < segments; ++i) {
            const uint16_t a = uint16_t(centre + 1 + i), b = uint16_t(a + 1);
            // The ring runs from x toward z, which is clockwise seen from +y, so the top cap swaps
            // its two ring vertices and the bottom cap keeps them.
            const uint16_t triangle[3] = {centre, sign > 0 ? b : a, sign > 0 ? a : b};
            piece->indices.insert(piece->indices.end(), triangle, triangle + 3);
        }
    }
}

void shape_bounds(const std::vector<float>& positions, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (positions.size() < 3) return;
    float low[3] = {positions[0], positions[1], positions[2]};
    float high[3] = {low[0], low[1], low[2]};
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], positions[i + k]);
            high[k] = std::max(high[k], positions[i + k]);
        }
    // The box's middle is not always the centre of the smallest sphere. For (0,0,0), (4,0,0) and
    // (0,2,0) it is (2,1,0), with radius sqrt(5), about 2.24.
    for (int k = 0; k < 3; ++k) out[k] = (low[k] + high[k]) / 2;
    float radius = 0;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        const float dx = positions[i] - out[0], dy = positions[i + 1] - out[1], dz = positions[i + 2] - out[2];
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    out[3] = radius;
}

}  // namespace zelvo

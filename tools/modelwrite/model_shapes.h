// The piece generators of model recipes: boxes, closed cylinders and quads with normals,
// texture coordinates and triangles wound counter-clockwise seen from outside; and the
// bounding sphere around a set of positions.
#pragma once

#include <vector>

#include "tools/modelwrite/model_recipe.h"

namespace zelvo {

// Appends a box of full sizes sx, sy, sz around (x, y, z): four vertices a face.
void shape_box(model_recipe_piece_t* piece, float sx, float sy, float sz, float x, float y, float z);
// Appends a rectangle of sizes sx, sz in the xz plane around (x, y, z), facing +y.
void shape_quad(model_recipe_piece_t* piece, float sx, float sz, float x, float y, float z);
// Appends a closed cylinder of that radius and length along axis 0 (x), 1 (y) or 2 (z),
// around (x, y, z), with segments around it.
void shape_cylinder(model_recipe_piece_t* piece, float radius, float length, unsigned segments, int axis, float x,
                    float y, float z);
// out = centre (the middle of the positions' box) and radius (the farthest position);
// zeros without positions.
void shape_bounds(const std::vector<float>& positions, float out[4]);

}  // namespace zelvo

// The numbers of the graphics driver interface.
//
// Compare functions, blend factors, faces, capabilities and query codes pass through the
// operations of the rendering context (r_context.h) as plain unsigned numbers. The
// render-state files (r_state.h), the immediate line drawing and every graphics driver use
// the same numbers, so they are fixed here once.
#pragma once

namespace zelvo {

// Compare functions of the alpha and depth tests.
enum r_compare_t : unsigned {
    R_COMPARE_ALWAYS = 0,
    R_COMPARE_LESS = 1,
    R_COMPARE_LEQUAL = 2,
    R_COMPARE_EQUAL = 3,
    R_COMPARE_NOTEQUAL = 4,
    R_COMPARE_GEQUAL = 5,
    R_COMPARE_GREATER = 6,
    R_COMPARE_NEVER = 7,
};

// Blend factors of the source and the destination.
enum r_blend_t : unsigned {
    R_BLEND_ZERO = 0,
    R_BLEND_ONE = 1,
    R_BLEND_SRC_COLOR = 2,
    R_BLEND_SRC_ALPHA = 3,
    R_BLEND_DST_COLOR = 4,
    R_BLEND_DST_ALPHA = 5,
    R_BLEND_ONE_MINUS_SRC_COLOR = 6,
    R_BLEND_ONE_MINUS_SRC_ALPHA = 7,
    R_BLEND_ONE_MINUS_DST_COLOR = 8,
    R_BLEND_ONE_MINUS_DST_ALPHA = 9,
    R_BLEND_CONST_COLOR = 10,            // the blend colour (needs R_QUERY_CONST_BLEND)
    R_BLEND_CONST_ALPHA = 11,            // the blend colour's alpha (likewise)
    R_BLEND_ONE_MINUS_CONST_COLOR = 12,  // likewise
    R_BLEND_ONE_MINUS_CONST_ALPHA = 13,  // likewise
};

// Faces, as the cull mode names them.
enum r_face_t : unsigned {
    R_FACE_FRONT = 0,
    R_FACE_BACK = 1,
};

// Capabilities, the argument of enable and disable. Each setter of a test (alpha_func,
// blend_func, cull_mode, depth_func, depth_offset) also turns its capability on.
enum r_capability_t : unsigned {
    R_CAP_BLEND = 0,
    R_CAP_ALPHA_TEST = 1,
    R_CAP_CULL = 2,
    R_CAP_DEPTH_OFFSET = 3,
    R_CAP_DEPTH_TEST = 4,
};

// Query codes of the context's query and what each writes into the answer.
enum r_query_t : int {
    R_QUERY_CUBE_MAPS = 1,    // bool: cube-map textures and drawables exist
    R_QUERY_CONST_BLEND = 3,  // bool: the constant blend factors work
    R_QUERY_VIEWPORT = 18,    // viewport_t: a copy of the current viewport
    R_QUERY_TRIANGLES = 19,   // unsigned: triangles drawn since the statistics were reset
    R_QUERY_VERTICES = 21,    // unsigned: vertices drawn since then
    R_QUERY_DRAWS = 23,       // unsigned: draws since then
};

}  // namespace zelvo

// Render states.
//
// A render state fixes the alpha test, blending, colour writes, face culling and the depth
// test for whatever is drawn with it. It is read from a ".rs" text of blocks:
//
//   // additive, no depth writes
//   blend { src : one dst : one }
//   depth { func : lequal write : false offset : true }
//
// Blocks: blend { src|dst : operand }, color { write|mask : four booleans },
// alpha { func : compare ref : float }, depth { func : compare write|mask : boolean
// offset : float or boolean }, cull { face : front|back }; each holds one or more
// settings, in any order and number, and turns its test on (color turns nothing on).
// Later settings overwrite earlier ones. Keywords are case-sensitive and match also when
// letters follow them ("depthfunc" is "depth" "func"); a float needs its point ("1.0",
// "-5."); "//" and "#" comment to the end of the line. A character outside the language
// ends the text there with "r_state_scan: incorrect symbol encountered: %s"; what was
// read stands when it is complete. Syntax errors are logged as
// "[state parse] syntax error at line %d - token [%s]".
//
// Render states are applied through a rendering context (r_context_t::apply_render_state).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// One render state. Value type; the defaults are the state of an empty text.
struct r_state_t {
    bool alpha_test = false;
    uint32_t alpha_func = 0;   // r_compare_t
    float alpha_ref = 0.0f;
    bool blend = false;
    uint32_t blend_src = 0;    // r_blend_t
    uint32_t blend_dst = 0;    // r_blend_t
    bool color_write[4] = {true, true, true, true};  // red, green, blue, alpha
    bool cull = false;
    uint32_t cull_face = 0;    // r_face_t
    bool depth_test = false;
    bool depth_write = false;
    uint32_t depth_func = 0;   // r_compare_t
    bool depth_offset = false;
};

// Reads the ".rs" text of length bytes into state, over what state holds (callers reset it
// to the defaults first). False for a null text or a text that does not parse, each
// failure logged; state may then hold part of the text.
bool r_state_parse_data(r_state_t* state, const char* text, size_t length);

}  // namespace zelvo

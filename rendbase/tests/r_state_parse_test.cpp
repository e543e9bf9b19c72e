#include "rendbase/r_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

std::string describe(const r_state_t& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "alpha %d %u %g blend %d %u %u color %d%d%d%d cull %d %u depth %d write %d func %u offset %d",
                  s.alpha_test, s.alpha_func, s.alpha_ref, s.blend, s.blend_src, s.blend_dst, s.color_write[0],
                  s.color_write[1], s.color_write[2], s.color_write[3], s.cull, s.cull_face, s.depth_test,
                  s.depth_write, s.depth_func, s.depth_offset);
    return text;
}

struct rs_case_t {
    const char* text;
    bool is_parsed;
    r_state_t state;
    std::vector<std::string> messages;  // every message, in order
};

const rs_case_t cases[] = {
    // An empty text gives the defaults: no tests, every colour written.
    {"", true, {}, {}},
    {"  \t\r\n\n", true, {}, {}},
    // Depth writes stay off unless asked for.
    {"depth { func : lequal }", true, {.depth_test = true, .depth_func = 2}, {}},
    {"depth { func : lequal write : true }", true, {.depth_test = true, .depth_write = true, .depth_func = 2}, {}},
    {"depth { mask : true func : never }", true, {.depth_test = true, .depth_write = true, .depth_func = 7}, {}},
    // A float offset turns the offset on exactly when it is not zero.
    {"depth { offset : 0.0 }", true, {.depth_test = true}, {}},
    {"depth { offset : 2.5 }", true, {.depth_test = true, .depth_offset = true}, {}},
    {"depth { offset : -0. }", true, {.depth_test = true}, {}},
    {"depth { offset : true }", true, {.depth_test = true, .depth_offset = true}, {}},
    {"depth { offset : true offset : false }", true, {.depth_test = true}, {}},
    // The destination factor stays zero unless set; later settings win.
    {"blend { src : one }", true, {.blend = true, .blend_src = 1}, {}},
    {"blend { src : one dst : one }\nblend { dst : src_alpha }", true,
     {.blend = true, .blend_src = 1, .blend_dst = 3}, {}},
    // The longest keyword wins.
    {"blend { src : one_minus_const_alpha dst : const_color }", true,
     {.blend = true, .blend_src = 13, .blend_dst = 10}, {}},
    {"blend{src:dst_alpha dst:one_minus_dst_color}", true, {.blend = true, .blend_src = 5, .blend_dst = 8}, {}},
    // Keywords match with letters after them: "depthfunc" is "depth" "func".
    {"depthfunc : less", false, {}, {"[state parse] syntax error at line 1 - token [func]"}},
    {"alpha { func : greater ref : -0.5 }", true, {.alpha_test = true, .alpha_func = 6, .alpha_ref = -0.5f}, {}},
    {"alpha { ref : +2. }", true, {.alpha_test = true, .alpha_ref = 2.0f}, {}},
    {"color { write : false true false true }", true, {.color_write = {false, true, false, true}}, {}},
    {"color { mask : false false false false }", true, {.color_write = {false, false, false, false}}, {}},
    {"cull { face : back }", true, {.cull = true, .cull_face = 1}, {}},
    {"cull { face : front }", true, {.cull = true}, {}},
    // Comments run through their newline.
    {"# a comment { }\n// another }\nalpha { func : equal }", true, {.alpha_test = true, .alpha_func = 3}, {}},
    // An integer is no float: the digit ends the text inside the block.
    {"alpha { ref : 1 }", false, {},
     {"r_state_scan: incorrect symbol encountered: 1", "[state parse] syntax error at line 1 - token [1]"}},
    {"alpha { ref : 1.0 }", true, {.alpha_test = true, .alpha_ref = 1.0f}, {}},
    // Keywords are case-sensitive; a bad character after complete blocks ends the text.
    {"Blend { src : one }", true, {}, {"r_state_scan: incorrect symbol encountered: B"}},
    {"cull { face : back } Blend { src : one }", true, {.cull = true, .cull_face = 1},
     {"r_state_scan: incorrect symbol encountered: B"}},
    // A closing comment without its newline is no comment.
    {"cull { face : back }\n// the end", true, {.cull = true, .cull_face = 1},
     {"r_state_scan: incorrect symbol encountered: /"}},
    {"cull { face : back } # the end", true, {.cull = true, .cull_face = 1},
     {"r_state_scan: incorrect symbol encountered: #"}},
    // Syntax errors name the line and the token.
    {"enabled", false, {}, {"[state parse] syntax error at line 1 - token [enabled]"}},
    {"depth { enabled : true }", false, {}, {"[state parse] syntax error at line 1 - token [enabled]"}},
    {"blend { }", false, {}, {"[state parse] syntax error at line 1 - token [}]"}},
    {"cull {\n face : back", false, {}, {"[state parse] syntax error at line 2 - token []"}},
    {"color { write : true true true }", false, {}, {"[state parse] syntax error at line 1 - token [}]"}},
    {"blend { func : less }", false, {}, {"[state parse] syntax error at line 1 - token [func]"}},
    {"blend {\n\n src : two }", false, {},
     {"r_state_scan: incorrect symbol encountered: t", "[state parse] syntax error at line 3 - token [t]"}},
    {"depth { offset : .5 }", false, {},
     {"r_state_scan: incorrect symbol encountered: .", "[state parse] syntax error at line 1 - token [.]"}},
    {"{ }", false, {}, {"[state parse] syntax error at line 1 - token [{]"}},
};

TEST(r_state_parse, texts_give_their_states_and_messages)
{
    for (const rs_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        r_state_t state;
        EXPECT_EQ(r_state_parse_data(&state, c.text, std::strlen(c.text)), c.is_parsed);
        std::vector<std::string> messages;
        for (const capture_log_t::entry_t& entry : log.entries) messages.push_back(entry.text);
        EXPECT_EQ(messages, c.messages);
        if (c.is_parsed) {
            EXPECT_EQ(describe(state), describe(c.state));
        }
    }
}

TEST(r_state_parse, reads_only_the_given_length)
{
    // The text goes on past the length: only "cull { face : back }" is read.
    const char text[] = "cull { face : back }depth { func : less }";
    r_state_t state;
    EXPECT_TRUE(r_state_parse_data(&state, text, 20));
    EXPECT_TRUE(state.cull);
    EXPECT_FALSE(state.depth_test);
    // A NUL inside the length is a bad character like any other.
    capture_log_t log;
    const char with_nul[] = "cull { face : front }\0cull { face : back }";
    r_state_t second;
    EXPECT_TRUE(r_state_parse_data(&second, with_nul, sizeof with_nul - 1));
    EXPECT_EQ(second.cull_face, 0u);
    EXPECT_TRUE(log.contains("r_state_scan: incorrect symbol encountered: "));
}

TEST(r_state_parse, refuses_a_null_text)
{
    r_state_t state;
    EXPECT_FALSE(r_state_parse_data(&state, nullptr, 10));
}

}  // namespace
}  // namespace zelvo

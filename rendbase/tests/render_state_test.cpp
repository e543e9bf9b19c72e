// Render states applied through a context: the calls that follow each ".rs" text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rendbase/r_driver_enums.h"
#include "rendbase/r_state.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"

namespace zelvo {
namespace {

enum const_blend_t { UNSCRIPTED, NO_CONSTANTS, CONSTANTS };

struct apply_case_t {
    const char* text;
    const_blend_t constants;  // what query 3 answers
    std::vector<std::string> calls;
};

const apply_case_t cases[] = {
    {"", UNSCRIPTED, {"disable(1)", "disable(0)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    // With the depth test on: its function, the write flag, then the offset or its disable.
    {"depth { func : lequal offset : true }", UNSCRIPTED,
     {"disable(1)", "disable(0)", "color_mask(1, 1, 1, 1)", "disable(2)", "depth_func(2)", "depth_mask(0)",
      "depth_offset(-5, -1)"}},
    {"depth { write : true }", UNSCRIPTED,
     {"disable(1)", "disable(0)", "color_mask(1, 1, 1, 1)", "disable(2)", "depth_func(0)", "depth_mask(1)",
      "disable(3)"}},
    // Constant factors without the context's support become one and zero.
    {"blend { src : const_color dst : one_minus_const_alpha }", NO_CONSTANTS,
     {"disable(1)", "query(3)", "blend_func(1, 0)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    {"blend { src : const_alpha dst : one_minus_const_color }", NO_CONSTANTS,
     {"disable(1)", "query(3)", "blend_func(1, 0)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    {"blend { src : const_color dst : one_minus_const_alpha }", CONSTANTS,
     {"disable(1)", "query(3)", "blend_func(10, 13)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    // A context that does not answer query 3 is taken to support them.
    {"blend { src : const_color dst : one_minus_const_alpha }", UNSCRIPTED,
     {"disable(1)", "query(3)", "blend_func(10, 13)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    {"blend { src : src_alpha dst : one_minus_src_alpha }", NO_CONSTANTS,
     {"disable(1)", "query(3)", "blend_func(3, 7)", "color_mask(1, 1, 1, 1)", "disable(2)", "disable(4)"}},
    {"alpha { func : gequal ref : 0.5 } cull { face : back } color { write : true false true false }", UNSCRIPTED,
     {"alpha_func(5, 0.5)", "disable(0)", "color_mask(1, 0, 1, 0)", "cull_mode(1)", "disable(4)"}},
};

TEST(render_state, each_text_gives_its_calls_and_never_enable)
{
    fake_device_t device;
    for (const apply_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        r_state_t state;
        ASSERT_TRUE(r_state_parse_data(&state, c.text, std::strlen(c.text)));
        fake_context_t context(&device);
        if (c.constants != UNSCRIPTED) context.set_query_answer(R_QUERY_CONST_BLEND, c.constants == CONSTANTS);
        context.apply_render_state(state);
        EXPECT_EQ(context.calls.strings(), c.calls);
        EXPECT_EQ(context.calls.count("enable"), 0u);
    }
}

}  // namespace
}  // namespace zelvo

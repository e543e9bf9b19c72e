// The world of the render queue, texture object, material and line tests: the effect tests'
// world (the host's memory manager, scheduler and graphics front end, the library's system
// process with its loaders, files written by the test, the recording fake context), with a
// recording effect class:
//
//   queue_effect_u ("queue_effect")  makes a queue_pass_u for the pass class "pass.queue";
//   queue_pass_u                     its parametrize operations and pre_parametrize append
//                                    their names to the fake context's call list (so they
//                                    show among the context's calls, in order) and record
//                                    the fix counts of the drawn proto's packet items.
//
// Effects come from "/fx/<name>.rfx" with a technique of passes for path 1 ("arb"),
// each pass naming "/fx/base.rs", "/fx/base.ts" ("diffuse" from material texture 0),
// "/fx/base.vp" and "/fx/base.fp".
#pragma once

#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/tests/effect_world.h"

namespace zelvo {

class c_item_t;
class r_proto_t;

class queue_pass_u : public effect_pass_u {
    ZX_UNIT(queue_pass_u, effect_pass_u);

    void pre_parametrize(const r_proto_t& proto) override;
    void vertex_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void fragment_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void texture_state_parametrize(r_context_t* context, r_proto_t* proto) override;
};

class queue_effect_u : public effect_u {
    ZX_UNIT(queue_effect_u, effect_u);

    effect_pass_u* create_pass(const string& pass_class) override;
};

// The fix counts of the three packet items (null: -1) that each pre_parametrize saw.
std::vector<std::vector<int>>& seen_packet_fixes();

class render_world : public effect_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // The effect of "/fx/<name>.rfx" with passes of class "pass.queue", its passes made for
    // path 1.
    effect_u* make_effect(const std::string& name, unsigned passes);
    // A proto from the host's pool with the material item (a reference added) and the
    // test's parameter packets (or none).
    r_proto_t* new_proto(c_item_t* material, bool has_parameter_packets = true);
    // The fake context's calls as lines (effect_context.h), and forgetting them.
    static std::vector<std::string> calls();
    static void clear_calls();
    // The texts of the log's messages of a type.
    static std::vector<std::string> messages(const capture_log_t& log, int type = message_t::TYPE_ERROR);

private:
    array_dyn_t<unit_base_t*> parameter_packets_;
};

}  // namespace zelvo

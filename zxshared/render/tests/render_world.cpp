/*
 * Supplies the recording effect classes and the fixture that render tests draw with. The fixture
 * registers the classes, writes the setup files and then builds effects from generated text, so
 * passes are made through the ordinary effect registry. While a pass is parametrized it notes each
 * operation in the fake context, and pre_parametrize also saves fix counts in a list of this file.
 * Tests read that list by reference; it outlives a single test, so SetUp empties it.
 */
#include "zxshared/render/tests/render_world.h"

#include "rendbase/testing/fake_context.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/effect/effect_registry.h"
#include "host/mm_api.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

ZX_UNIT_DEFINE(queue_pass_u);
ZX_UNIT_DEFINE(queue_effect_u);

namespace {

std::vector<std::vector<int>> packet_fixes;

void mark(r_context_t* context, const char* name)
{
    // The cast is unchecked, so these passes may only be parametrized with a context that really
    // is a fake_context_t.
    static_cast<fake_context_t*>(context)->calls.add(name);
}

int fix_of(const r_packet_t* packet)
{
    // The packet's host_word is read as the address of its item. An item without fixes gives 0,
    // while a null packet or a null item gives -1.
    const c_item_t* item = packet ? reinterpret_cast<const c_item_t*>(packet->host_word) : nullptr;
    return item ? int(item->fix_count) : -1;
}

}  // namespace

std::vector<std::vector<int>>& seen_packet_fixes()
{
    return packet_fixes;
}

void queue_pass_u::pre_parametrize(const r_proto_t& proto)
{
    // This operation receives no context, so its name goes to the test's own one. It lines up with
    // the other names only when drawing uses that same context.
    mark(test::test_context(), "pre_parametrize");
    // The counts are copied as numbers now, so fixes taken or dropped later do not alter the
    // record.
    packet_fixes.push_back({fix_of(proto.vpacket[0]), fix_of(proto.vpacket[1]), fix_of(proto.ipacket)});
}

void queue_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t*)
{
    mark(context, "vertex_state_parametrize");
}

void queue_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t*)
{
    mark(context, "fragment_state_parametrize");
}

void queue_pass_u::render_state_parametrize(r_context_t* context, r_proto_t*)
{
    mark(context, "render_state_parametrize");
}

void queue_pass_u::texture_state_parametrize(r_context_t* context, r_proto_t*)
{
    mark(context, "texture_state_parametrize");
}

effect_pass_u* queue_effect_u::create_pass(const string& pass_class)
{
    return pass_class == "pass.queue" ? create_pass_unit(queue_pass_u::unit_descriptor) : nullptr;
}

void render_world::SetUp()
{
    effect_world::SetUp();
    packet_fixes.clear();
    queue_pass_u::register_class(*get_engine_ubank());
    queue_effect_u::register_class(*get_engine_ubank());
    for (const char* name : {"/fx/base.rs", "/fx/base.vp", "/fx/base.fp"}) write(name, std::string("bytes of ") + name);
    write("/fx/base.ts", "diffuse: material.texture[0]\n");
    r_effect_register_directory("/fx");
}

void render_world::TearDown()
{
    effect_world::TearDown();
}

effect_u* render_world::make_effect(const std::string& name, unsigned passes)
{
    std::string text = "effect \"" + name + "\" { render { class: \"queue_effect\" technique_count: 1\n" +
                       "technique { predicate { path: arb } pass_count: " + std::to_string(passes) + "\n";
    // The number of pass blocks must match pass_count above: 2 writes "pass_count: 2" and two
    // identical blocks, 0 writes no block.
    for (unsigned i = 0; i < passes; ++i) {
        text += "pass { class: \"pass.queue\" state_setup: \"/fx/base.rs\" texture_setup: \"/fx/base.ts\" "
                "vertex_setup: \"/fx/base.vp\" fragment_setup: \"/fx/base.fp\" }\n";
    }
    text += "} } }\n";
    write("/fx/" + name + ".rfx", text);
    r_effect_register_directory("/none");  // lists the folders again on the next request
    effect_u* effect = r_effect_get(name.c_str());
    // An effect that was not found is handed to the caller as null, with no passes made.
    if (effect) effect->init_passes(test::test_context(), gfx_path_t(1));
    return effect;
}

r_proto_t* render_world::new_proto(c_item_t* material, bool has_parameter_packets)
{
    r_proto_t* proto = host_api::gfx_alloc_proto();
    proto->set_material(material);
    // The proto points into the fixture and does not own the packets, so it must not be used after
    // the test ends.
    if (has_parameter_packets) proto->parameter_packets = &parameter_packets_;
    return proto;
}

std::vector<std::string> render_world::calls()
{
    return test::gfx_context().calls();
}

void render_world::clear_calls()
{
    test::gfx_context().clear();
}

std::vector<std::string> render_world::messages(const capture_log_t& log, int type)
{
    std::vector<std::string> found;
    for (const auto& entry : log.entries) {
        if (entry.type == type) found.push_back(entry.text);
    }
    return found;
}

}  // namespace zelvo

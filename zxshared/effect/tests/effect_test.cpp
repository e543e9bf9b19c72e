// Effects and passes against the recording context: the technique chosen by path, the
// passes made and refused, the states set, and what a pass hands the context for a proto
// (streams, uniforms, samplers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mm_api.h"
#include "zxcore/system/alloc.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/rfx_unit.h"
#include "zxshared/effect/t_state.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/effect/tests/effect_world.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {
namespace {

using test::gfx_context;
using test::test_context;

// Runs effects and their passes against a recording context and compares the calls that come back.
// The text helpers turn pass_text_t values into description files, which effect_of writes and
// looks up; init_passes then makes the passes for a path, and scripted_pass returns the only one.
// What a test pass binds comes from test_pass_script, so the script and the context's addresses
// must be set before the pass is made. The parametrize methods are then run with a proto, and the
// recorded streams, uniforms and samplers are checked. The last test loads texture state files
// directly.
struct pass_text_t {
    std::string pass_class;
    std::string state = "/fx/base.rs";
    std::string texture = "/fx/base.ts";
    std::string vertex = "/fx/base.vp";
    std::string fragment = "/fx/base.fp";
};

// Takes pass_count from the list, so the count and the passes in the text agree. Path arb with one
// "pass.plain" gives pass_count: 1 and a single pass line that names the default files.
std::string technique_text(const char* path, const std::vector<pass_text_t>& passes)
{
    std::string text =
        std::string("technique { predicate { path: ") + path + " } pass_count: " + std::to_string(passes.size()) + "\n";
    for (const pass_text_t& p : passes) {
        text += "pass { class: \"" + p.pass_class + "\" state_setup: \"" + p.state + "\" texture_setup: \"" +
                p.texture + "\" vertex_setup: \"" + p.vertex + "\" fragment_setup: \"" + p.fragment + "\" }\n";
    }
    return text + "}\n";
}

// Writes the number of techniques ahead of the techniques themselves, which keep the order given.
// The flags number is read back as the effect's flags, 7 in the first test.
std::string description_text(const std::vector<std::string>& techniques, unsigned flags = 0)
{
    std::string text = "effect \"e\" { render { class: \"test_effect\" flags: " + std::to_string(flags) +
                       " technique_count: " + std::to_string(techniques.size()) + "\n";
    for (const std::string& technique : techniques) text += technique;
    return text + "} }\n";
}

// Gives the entries of whichever type is passed, in the order logged; the tests use it for
// warnings too.
std::vector<std::string> errors_of(const capture_log_t& log, int type = message_t::TYPE_ERROR)
{
    std::vector<std::string> found;
    for (const auto& entry : log.entries) {
        if (entry.type == type) found.push_back(entry.text);
    }
    return found;
}

// A ".tobj" file of one map, "/tex/map.tga" (which does not exist: the map stays null).
std::string texture_object_bytes()
{
    std::string bytes = std::string("\x01\x0a\xb1\x70", 4) + std::string(20, '\0');
    bytes.push_back('\x02');
    bytes += std::string(15, '\0');
    const std::string map = "/tex/map.tga";
    // The length of the name, 12 here, takes one byte and is followed by seven zero bytes, so the
    // name must be short enough for its length to fit in that byte. The name comes last, without a
    // terminator.
    bytes.push_back(char(map.size()));
    return bytes + std::string(7, '\0') + map;
}

constexpr gfx_path_t PATH_ARB = gfx_path_t(1);   // "arb"
// No description here has a technique for arb1, so a request for it must be refused, although
// paths on both sides of it are described.
constexpr gfx_path_t PATH_ARB1 = gfx_path_t(3);  // "arb1"
constexpr gfx_path_t PATH_ARB2 = gfx_path_t(5);  // "arb2"

// Descriptions in "/fx", the states every pass names by default, and an effect per case.
class effect_passes : public effect_world {
protected:
    void SetUp() override
    {
        effect_world::SetUp();
        for (const char* name : {"/fx/base.rs", "/fx/base.vp", "/fx/base.fp", "/fx/other.vp"})
            write(name, std::string("bytes of ") + name);
        for (const char* name : {"/tex/a.tobj", "/tex/c.tobj", "/tex/n1.tobj", "/tex/own.tobj"})
            write(name, texture_object_bytes());
        // Seven lines for six names: diffuse stands first for texture 0 and again for texture 2,
        // and the sampler test shows that the first line counts. Of the two files named directly,
        // own.tobj exists and none.tobj does not.
        write("/fx/base.ts",
              "diffuse: material.texture[0]\nbump: material.normalmap[1]\nfar: material.texture[9]\n"
              "empty: material.texture[3]\nown: \"/tex/own.tobj\"\nlost: \"/tex/none.tobj\"\n"
              "diffuse: material.texture[2]\n");
        r_effect_register_directory("/fx");
    }

    // The effect of a new description file "/fx/<name>.rfx".
    effect_u* effect_of(const std::string& name, const std::string& text)
    {
        write("/fx/" + name + ".rfx", text);
        r_effect_register_directory("/none");  // lists the folders again on the next request
        effect_u* effect = r_effect_get(name.c_str());
        // A failed expectation does not end the test, so null can be returned here and the callers
        // have to check for it.
        EXPECT_NE(effect, nullptr) << name;
        return effect;
    }

    // The first pass of a one-pass effect made for path arb with the script set now.
    effect_pass_u* scripted_pass(const std::string& name, const pass_text_t& pass = {"pass.test"})
    {
        effect_u* effect = effect_of(name, description_text({technique_text("arb", {pass})}));
        // The script is asked during init_passes, so changing it later does not alter the bindings
        // this pass made then. The pointer is borrowed from the effect and is good until its
        // passes are replaced.
        if (!effect || !effect->init_passes(test_context(), PATH_ARB) || effect->passes.count != 1) return nullptr;
        return effect->passes[0].get();
    }

    // The address the context gives for the name in any program.
    static void address(const char* name, int value) { gfx_context().set_address(name, value); }
};

TEST_F(effect_passes, the_technique_of_the_path_gives_the_passes)
{
    effect_u* effect = effect_of(
        "paths",
        description_text({technique_text("arb", {{"pass.plain", "/fx/base.rs", "/fx/base.ts", "/fx/other.vp"}}),
                          technique_text("arb2", {{"pass.test"}, {"pass.plain"}})},
                         7));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->passes.count, 0u);  // no context yet
    {
        capture_log_t loading;  // the texture state names a texture object that is missing
        // Loading the state here keeps that message out of the logs in the loop, which must be
        // empty for each row.
        ASSERT_NE(obtain_loaded_resource("/fx/base.ts", nullptr, 0), nullptr);
    }
    // The rows run in order on one effect, so each starts with what the row before left. The third
    // path has no technique and leaves no passes, and the fourth row shows that the effect can be
    // initialised again after that refusal.
    const struct {
        gfx_path_t path;
        bool is_made;
        unsigned passes;
        const char* vertex;
    } cases[] = {
        {PATH_ARB2, true, 2, "/fx/base.vp"},
        {PATH_ARB, true, 1, "/fx/other.vp"},
        {PATH_ARB1, false, 0, nullptr},
        {PATH_ARB2, true, 2, "/fx/base.vp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        capture_log_t log;
        EXPECT_EQ(effect->init_passes(test_context(), c.path), c.is_made);
        EXPECT_EQ(log.count(), 0u);
        ASSERT_EQ(effect->passes.count, c.passes);
        if (c.vertex) {
            // Only the arb technique names other.vp, so the vertex program tells which technique
            // was chosen.
            EXPECT_STREQ(effect->passes[0]->vertex_program->get_name(), c.vertex);
        }
        for (const owner_ptr_t<effect_pass_u>& pass : effect->passes) EXPECT_EQ(pass->effect, effect);
    }
    EXPECT_EQ(effect->flags, 7u);
    capture_log_t log;
    // The qualified name calls effect_u's own clone even if the effect's class overrides it.
    EXPECT_EQ(effect->effect_u::clone(), nullptr);
    EXPECT_TRUE(log.contains("Can not clone instance of abstract class effect_u.", message_t::TYPE_ERROR));
}

TEST_F(effect_passes, a_second_init_replaces_the_passes)
{
    effect_u* effect = effect_of("twice", description_text({technique_text("arb2", {{"pass.test"}, {"pass.plain"}})}));
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->init_passes(test_context(), PATH_ARB2));
    effect_pass_u* first = effect->passes[0].get();
    first->add_ref();  // keeps the object to look at after its destruction
    ASSERT_TRUE(effect->init_passes(test_context(), PATH_ARB2));
    EXPECT_EQ(effect->passes.count, 2u);
    EXPECT_FALSE(first->is_alive());
    EXPECT_EQ(first->effect, nullptr);
    // The reference taken above keeps the old object's memory in use, so a new pass cannot have
    // the same address by chance.
    EXPECT_NE(effect->passes[0].get(), first);
    unit_base_t::release_link(first);
}

TEST_F(effect_passes, a_pass_that_cannot_be_made_or_initialised_ends_the_init_and_earlier_passes_stay)
{
    // passes_kept counts the passes before the failing one: with pass.unknown at index 1, pass 0
    // stays and the third is not kept. The index in the messages counts from 0 as well. In the
    // refusing row pass.plain succeeds although the script's result is false, so the failure falls
    // on pass 1.
    const struct {
        const char* name;
        std::vector<pass_text_t> passes;
        bool script_result;
        unsigned passes_kept;
        std::string error;
    } cases[] = {
        {"unknown",
         {{"pass.test"}, {"pass.unknown"}, {"pass.test"}},
         true,
         1,
         "[r_effect] failed to create pass unit!"},
        {"dead", {{"pass.plain"}, {"pass.dead"}}, true, 1, "[r_effect] failed to create pass unit!"},
        {"refusing", {{"pass.plain"}, {"pass.test"}}, false, 1, "[r_effect] init failed for: pass.test, pass: 1"},
        {"stateless",
         {{"pass.test", "/fx/none.rs"}},
         true,
         0,
         "[r_effect] init from rfx failed for: pass.test, pass: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        effect_u* effect = effect_of(c.name, description_text({technique_text("arb", c.passes)}));
        ASSERT_NE(effect, nullptr);
        // Set before init_passes, which is where a test pass takes its result from the script.
        test_pass_script().result = c.script_result;
        capture_log_t log;
        EXPECT_FALSE(effect->init_passes(test_context(), PATH_ARB));
        EXPECT_EQ(effect->passes.count, c.passes_kept);
        // Only the last error is compared, because the cause, such as a missing file, may be
        // reported on its own before it.
        EXPECT_EQ(errors_of(log).back(), c.error);
        test_pass_script().result = true;
    }
}

TEST_F(effect_passes, the_state_setters_hand_the_pass_items_to_the_context)
{
    effect_pass_u* pass = scripted_pass("setters");
    ASSERT_NE(pass, nullptr);
    gfx_context().clear();
    r_proto_t proto;
    capture_log_t log;  // "/fx/base.rs" is a plain file here, which the context's base refuses to apply
    pass->render_state_set(test_context(), &proto);
    // Adds no call: four setters run but three calls are expected below. Textures reach the
    // context through texture_state_parametrize.
    pass->texture_state_set(test_context(), &proto);
    pass->vertex_state_set(test_context(), &proto);
    pass->fragment_state_set(test_context(), &proto);
    EXPECT_EQ(gfx_context().calls(), (std::vector<std::string>{"render_state /fx/base.rs", "vertex_shader /fx/base.vp",
                                                               "fragment_shader /fx/base.fp"}));
}

// Fibre tables whose fetch functions give the packet's user word plus the fibre number.
template <unsigned fibre>
const uintptr_t* fetch_fibre(uintptr_t* scratch, const r_packet_t* packet)
{
    *scratch = packet->user_word + fibre;
    // The value lives in the caller's scratch, so the pointer is good only as long as that is.
    // Fibre 2 with a user word of 0x2000 gives 0x2002, which shows both the packet and the fibre
    // it came from.
    return scratch;
}
// Ignores the packet, so a recorded 4 shows that the count was asked from the fibre table.
unsigned four_vertices(const r_packet_t*)
{
    return 4;
}
// Differs from the vertex count, so the two cannot be confused in the recorded calls.
unsigned six_indices(const r_packet_t*)
{
    return 6;
}

// Fills only the listed fibres; the others stay null, which is how a packet lacks a fibre. The
// numbers must be 0 to 3, as there are four fetch functions. The format is kept as a pointer and
// must outlive the table.
r_vertex_fibre_table_t fibres_of(std::vector<unsigned> fibres, const uint32_t* format)
{
    static const r_fibre_fetch_fn fetches[] = {&fetch_fibre<0>, &fetch_fibre<1>, &fetch_fibre<2>, &fetch_fibre<3>};
    r_vertex_fibre_table_t table{};
    for (unsigned fibre : fibres) table.fibres[fibre] = {format, fetches[fibre]};
    table.count = &four_vertices;
    return table;
}

TEST_F(effect_passes, streams_come_from_vertex_packet_1_before_0_and_a_missing_fibre_is_warned_once_a_proto)
{
    address("position", 20);
    address("normal", 21);
    address("color", 22);
    address("tangent", 23);
    // Each pair is a name and the fibre it reads. Fibre 5 is in neither packet's table, so tangent
    // is bound but gets no stream. absent was given no address, so its binding answers false.
    test_pass_script().attributes = {{"position", 0}, {"normal", 1}, {"color", 2}, {"tangent", 5}, {"absent", 3}};
    effect_pass_u* pass = scripted_pass("streams");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(test_pass_script().answers, (std::vector<bool>{true, true, true, true, false}));

    const r_vertex_fibre_table_t base_fibres = fibres_of({0, 1}, &packet_float3);
    // Fibre 0 is in both tables and shows which packet comes first; fibre 1 is only in the base
    // and fibre 2 only here, so each packet has to supply something.
    const r_vertex_fibre_table_t over_fibres = fibres_of({0, 2}, &packet_float4);
    r_index_fibre_table_t index_fibres{};
    index_fibres.fibres[0] = {&packet_ushort1, &fetch_fibre<0>};
    index_fibres.count = &six_indices;
    // Packets and buffers from the host's pools, which take them back at their last release.
    r_buffer_t* over_buffer = host_api::gfx_alloc_buffer(0, 64);
    r_packet_t* base = host_api::gfx_alloc_packet();
    r_packet_t* over = host_api::gfx_alloc_packet();
    r_packet_t* indices = host_api::gfx_alloc_packet();
    ASSERT_TRUE(over_buffer && base && over && indices);
    base->vertex_fibres = &base_fibres;
    base->user_word = 0x1000;
    over->vertex_fibres = &over_fibres;
    over->user_word = 0x2000;
    over->set_buffer(over_buffer);
    indices->index_fibres = &index_fibres;
    indices->user_word = 0x3000;
    r_proto_t proto;
    proto.set_vpacket(0, base);
    proto.set_vpacket(1, over);
    proto.set_ipacket(indices);
    c_item_t* material = obtain_loaded_resource("/mat/a.mat", &test_material_u::unit_descriptor, 0);
    proto.set_material(material);

    capture_log_t log;
    gfx_context().clear();
    pass->vertex_state_parametrize(test_context(), &proto);
    // The same proto again: the streams are handed over a second time, but the warning is not
    // repeated, because the proto carries the flag checked below.
    pass->vertex_state_parametrize(test_context(), &proto);
    EXPECT_EQ(errors_of(log, message_t::TYPE_WARNING),
              std::vector<std::string>{"The proto did not provided vertex attribute fibre 5 (material '/mat/a.mat')"});
    EXPECT_TRUE(proto.flags & R_PROTO_FIBRE_WARNED);
    EXPECT_EQ(gfx_context().calls(),
              (std::vector<std::string>{"vertex_stream 3 4", "index_stream 6", "vertex_stream 3 4", "index_stream 6"}));
    // Copied, not bound by reference, because vertex_streams returns a temporary vector that is
    // gone after this statement.
    const r_vertex_stream_t streams = gfx_context().vertex_streams()[0];
    // Slots follow the order of binding, and tangent takes none. Position is fibre 0 from packet
    // 1, 0x2000 + 0. Normal is fibre 1, which packet 1 lacks, so packet 0 gives 0x1000 + 1. Color
    // is fibre 2 from packet 1, 0x2000 + 2. Format and buffer must come from the same packet as
    // the value.
    const struct {
        uintptr_t value;
        const uint32_t* format;
        r_buffer_t* buffer;
        uint32_t address;
    } slots[] = {
        {0x2000, &packet_float4, over_buffer, 20},
        {0x1001, &packet_float3, base->buffer, 21},
        {0x2002, &packet_float4, over_buffer, 22},
    };
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(streams.slots[i].value, slots[i].value);
        EXPECT_EQ(streams.slots[i].format, *slots[i].format);
        EXPECT_EQ(streams.slots[i].buffer, slots[i].buffer);
        EXPECT_EQ(streams.slots[i].address, slots[i].address);
    }
    const r_index_stream_t index = gfx_context().index_streams()[0];
    EXPECT_EQ(index.value, 0x3000u);
    EXPECT_EQ(index.format, packet_ushort1);
    EXPECT_EQ(index.buffer, indices->buffer);
    EXPECT_EQ(index.reserved, 0u);

    // Another proto gets its own warning; one without packets draws no stream and no vertices.
    r_proto_t bare;
    log.clear();
    pass->vertex_state_parametrize(test_context(), &bare);
    // All four bound attributes lack their fibre here, but only the first, fibre 0, is reported.
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u);
    EXPECT_TRUE(log.contains("vertex attribute fibre 0 (material '')"));
    EXPECT_EQ(gfx_context().calls().back(), "index_stream 0");
    EXPECT_EQ(gfx_context().vertex_streams().back().slot_count, 0u);
    // The proto is freed while the test still holds its own references to the packets, which the
    // loop then gives back.
    proto.free();
    for (r_packet_t* packet : {base, over, indices}) packet->release();
}

TEST_F(effect_passes, uniforms_take_their_values_from_the_parameter_packets_or_their_own_address)
{
    // The binding stores this address and reads the floats at parametrize time, so the storage
    // must outlive the pass; static sees to that.
    static const float absolute_value[4] = {1, 2, 3, 4};
    unit_system_t* units = get_engine_usystem();
    pp_fog_u* fog = static_cast<pp_fog_u*>(pp_fog_u::create_instance(units));
    pp_fog_u* dead_fog = static_cast<pp_fog_u*>(pp_fog_u::create_instance(units));
    fog->fog_data = vec4_t(0.5f, 0.25f, 0.125f, 1.0f);
    // Measured from the unit_base_t pointer, because the packet array holds such pointers and the
    // offset is applied to them. Measured from pp_fog_u it would be off if the base did not lie at
    // the start of the object.
    const uintptr_t fog_offset = uintptr_t(reinterpret_cast<const char*>(&fog->fog_data) -
                                           reinterpret_cast<const char*>(static_cast<unit_base_t*>(fog)));
    const unsigned float4 = 3;  // the type code of four floats (rendbase/r_param.h)
    const unsigned float2 = 1;  // two floats
    // data holds the type code, the packet slot and the value's offset in that packet; with
    // NO_SLOT the last is the value's own address. Slots 2, 3 and 9 stand for a null packet, a
    // destroyed one and one past the end. The bindings with a negative address, -1 or -2, answer
    // false.
    const struct {
        const char* name;
        int address;
        effect_param_data_t data;
    } uniforms[] = {
        {"fog", 11, {float4, 1, fog_offset}},
        {"absolute", 12, {float4, effect_param_data_t::NO_SLOT, uintptr_t(absolute_value)}},
        {"no_packet", 13, {float4, 2, 0}},
        {"dead_packet", 14, {float4, 3, 0}},
        {"past_the_packets", 15, {float4, 9, 0}},
        {"unused", -2, {float4, 1, 0}},
        {"unknown", -1, {float4, 1, 0}},
    };
    for (const auto& u : uniforms) {
        address(u.name, u.address);
        test_pass_script().vertex_uniforms.push_back({u.name, u.data});
    }
    address("tint", 30);
    // Two floats at the offset where the fog has four, so this reads 0.5 and 0.25 alone. Slot 0
    // holds the same fog as slot 1.
    test_pass_script().fragment_uniforms = {{"tint", {float2, 0, fog_offset}}};
    effect_pass_u* pass = scripted_pass("uniforms");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(test_pass_script().answers, (std::vector<bool>{true, true, true, true, true, false, false, true}));

    // Destroyed but not yet discarded, so the array below can hold a pointer to a unit that is no
    // longer alive.
    dead_fog->destroy();
    array_dyn_t<unit_base_t*> packets;
    unit_base_t* const slots[] = {fog, fog, nullptr, dead_fog};
    for (unit_base_t* packet : slots) packets.append(packet);
    r_proto_t proto;
    // The proto points to the local array, which is declared before it and so is destroyed after
    // it.
    proto.parameter_packets = &packets;
    capture_log_t log;
    gfx_context().clear();
    pass->vertex_state_parametrize(test_context(), &proto);
    pass->fragment_state_parametrize(test_context(), &proto);
    // The slot past the packets is reported by the array's check, the others are left out quietly.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[array_t] boundary check failed - index overflow", message_t::TYPE_ERROR));
    // Five vertex uniforms were bound, but only fog and absolute have a value to read, so two
    // calls name the vertex program; the third is tint, on the fragment program. With no
    // attributes bound, the vertex stream has no slots.
    EXPECT_EQ(gfx_context().calls(),
              (std::vector<std::string>{"vertex_stream 0 0", "index_stream 0", "uniform /fx/base.vp 3 11",
                                        "uniform /fx/base.vp 3 12", "uniform /fx/base.fp 1 30"}));
    // The values read where the bindings point: the packet's member, the value's own address.
    EXPECT_EQ(gfx_context().uniform_values(),
              (std::vector<std::vector<float>>{{0.5f, 0.25f, 0.125f, 1.0f}, {1, 2, 3, 4}, {0.5f, 0.25f}}));

    // Without a packet array only the value at its own address is handed over, after one
    // warning for the proto.
    r_proto_t bare;
    log.clear();
    gfx_context().clear();
    pass->vertex_state_parametrize(test_context(), &bare);
    pass->fragment_state_parametrize(test_context(), &bare);
    // Packets are missing for vertex and fragment uniforms alike, but the one warning names slot
    // 1, which the first vertex uniform asks for. The fragment call adds none for its slot 0.
    EXPECT_EQ(errors_of(log, message_t::TYPE_WARNING),
              std::vector<std::string>{"The proto did not provided parameter packet 1 (material '')"});
    EXPECT_EQ(gfx_context().calls(),
              (std::vector<std::string>{"vertex_stream 0 0", "index_stream 0", "uniform /fx/base.vp 3 12"}));
    unit_base_t::discard(fog);
    unit_base_t::discard(dead_fog);
}

TEST_F(effect_passes, a_pass_binds_16_attributes_and_warns_once_about_the_rest)
{
    for (unsigned i = 0; i < 18; ++i) {
        const std::string name = "a" + std::to_string(i);
        address(name.c_str(), int(i));
        // The fibre number wraps, a16 to 0 and a17 to 1, so the last two name fibres already in
        // use and are refused for their count, not for their number.
        test_pass_script().attributes.push_back({name, i % 16});
    }
    // Made before the pass, because the warning is given while the pass binds its attributes.
    capture_log_t log;
    effect_pass_u* pass = scripted_pass("many");
    ASSERT_NE(pass, nullptr);
    std::vector<bool> expected(16, true);
    expected.push_back(false);
    expected.push_back(false);
    EXPECT_EQ(test_pass_script().answers, expected);
    EXPECT_EQ(pass->attributes.count, 16u);
    EXPECT_EQ(errors_of(log, message_t::TYPE_WARNING),
              std::vector<std::string>{"[r_effect] A pass of class 'test_pass' binds more than 16 vertex attributes: "
                                       "'a16' and those after it are left out"});

    // Every fibre is filled, so none of the 16 bindings drops out for want of data, and the slot
    // count equals the number of bindings.
    r_vertex_fibre_table_t all_fibres{};
    for (r_fibre_t& fibre : all_fibres.fibres) fibre = {&packet_float1, &fetch_fibre<0>};
    all_fibres.count = &four_vertices;
    r_packet_t* packet = host_api::gfx_alloc_packet();
    ASSERT_NE(packet, nullptr);
    packet->vertex_fibres = &all_fibres;
    r_proto_t proto;
    proto.set_vpacket(0, packet);
    pass->vertex_state_parametrize(test_context(), &proto);
    EXPECT_EQ(gfx_context().vertex_streams().back().slot_count, 16u);
    EXPECT_EQ(gfx_context().vertex_streams().back().slots[15].address, 15u);
    proto.free();
    packet->release();
}

void* no_memory(size_t)
{
    return nullptr;
}

TEST_F(effect_passes, a_binding_that_cannot_be_stored_answers_false)
{
    effect_pass_u* pass = scripted_pass("nomemory", {"pass.plain"});
    ASSERT_NE(pass, nullptr);
    // Both names get an address, so the false answers below come from the failed storage and not
    // from an unknown name.
    address("position", 1);
    address("tint", 2);
    const zxcore_alloc_fn saved = zxcore_system_new_vector;
    // The allocator is a global hook, so it is replaced only around the three bindings. Their
    // answers are kept and checked after the saved one is back, so that the checks do not run with
    // an allocator that fails.
    zxcore_system_new_vector = &no_memory;
    const bool attribute = pass->vertex_attribute(test_context(), "position", 0);
    const bool vertex_uniform = pass->vertex_uniform(test_context(), "position", {});
    const bool fragment_uniform = pass->fragment_uniform(test_context(), "tint", {});
    zxcore_system_new_vector = saved;
    EXPECT_FALSE(attribute);
    EXPECT_FALSE(vertex_uniform);
    EXPECT_FALSE(fragment_uniform);
    // A sum of 0 means that each of the three lists stayed empty: a refused binding leaves no
    // partial entry.
    EXPECT_EQ(pass->attributes.count + pass->vertex_uniforms.count + pass->fragment_uniforms.count, 0u);
}

TEST_F(effect_passes, samplers_take_their_textures_through_the_texture_state)
{
    const char* const names[] = {"diffuse", "bump", "far", "empty", "own", "lost", "normcube", "exponent_map"};
    // The address is the index in names, so the last number of a recorded call tells its sampler:
    // 4 is own.
    for (int i = 0; i < 8; ++i) address(names[i], i);
    // unknown has an address but no line in the texture state, while absent has no address at all,
    // so the two are refused with different messages.
    address("unknown", 9);
    // normcube is asked for twice: both requests succeed and both hand over a texture, but they
    // share one binding in the texture state.
    test_pass_script().samplers = {"diffuse",  "bump",     "far",          "empty",   "own",   "lost",
                                   "normcube", "normcube", "exponent_map", "unknown", "absent"};
    // Texture 0 belongs to the first diffuse line and texture 2 to the repeated one, so a.tobj in
    // the calls shows that the first is used. Indexes 3 and 9 lie past these three names.
    test_material_slots().textures = {"/tex/a.tobj", "", "/tex/c.tobj"};
    test_material_slots().normal_maps = {"", "/tex/n1.tobj"};
    capture_log_t log;
    effect_pass_u* pass = scripted_pass("samplers");
    ASSERT_NE(pass, nullptr);
    std::vector<bool> expected(9, true);
    expected.push_back(false);
    expected.push_back(false);
    EXPECT_EQ(test_pass_script().answers, expected);
    EXPECT_TRUE(log.contains("sampler binding (unknown) not found (/fx/base.fp - /fx/base.ts)", message_t::TYPE_ERROR));
    EXPECT_TRUE(
        log.contains("sampler binding (absent) not found in fragment program (/fx/base.fp)", message_t::TYPE_ERROR));
    const t_state_u* state = static_cast<const t_state_u*>(pass->texture_state->unit);
    EXPECT_EQ(state->bindings.count, 9u);  // seven lines, then normcube and exponent_map once each

    r_proto_t proto;
    proto.set_material(obtain_loaded_resource("/mat/a.mat", &test_material_u::unit_descriptor, 0));
    gfx_context().clear();
    pass->texture_state_parametrize(test_context(), &proto);
    // One call for each accepted sampler, in the order asked. far and empty find no texture in the
    // material and lost names a missing file, yet they are still handed over, as null.
    EXPECT_EQ(gfx_context().calls(), (std::vector<std::string>{
                                         "sampler_object /tex/a.tobj /fx/base.fp 0",
                                         "sampler_object /tex/n1.tobj /fx/base.fp 1",
                                         "sampler_object null /fx/base.fp 2",
                                         "sampler_object null /fx/base.fp 3",
                                         "sampler_object /tex/own.tobj /fx/base.fp 4",
                                         "sampler_object null /fx/base.fp 5",
                                         "sampler_object /system/special/normcube.tobj /fx/base.fp 6",
                                         "sampler_object /system/special/normcube.tobj /fx/base.fp 6",
                                         "sampler_object /system/special/exponent.tobj /fx/base.fp 7",
                                     }));

    // A second pass on the same texture state finds the special binding made by the first.
    test_pass_script().samplers = {"normcube"};
    ASSERT_NE(scripted_pass("samplers_again"), nullptr);
    // A count of 10 would mean that the second pass had added normcube again.
    EXPECT_EQ(state->bindings.count, 9u);
    proto.free();
}

TEST_F(effect_passes, a_sampler_without_a_fragment_program_is_refused)
{
    effect_u* effect = effect_of("bare", description_text({technique_text("arb", {{"pass.plain"}})}));
    ASSERT_NE(effect, nullptr);
    // Made directly and not through init_passes, so the pass has no fragment program yet. It
    // belongs to the test, which discards it at the end.
    effect_pass_u* pass = effect->create_pass("pass.plain");
    ASSERT_NE(pass, nullptr);
    capture_log_t log;
    EXPECT_FALSE(pass->texture_sampler(test_context(), "diffuse"));
    EXPECT_EQ(errors_of(log), std::vector<std::string>{"no shader item provided for sampler binding (diffuse)"});
    unit_base_t::discard(pass);
}

TEST_F(effect_passes, texture_state_files_load_or_say_why_not)
{
    const struct {
        const char* name;
        const char* text;  // null: no file
        bool is_loaded;
        unsigned bindings;
        std::vector<std::string> errors;
    } cases[] = {
        {"/fx/empty.ts", "", false, 0, {"t_state_parse: error parsing: /fx/empty.ts"}},
        {"/fx/bad.ts",
         "ok: material.texture[0]\nbad: material.texture [0]\n",
         false,
         1,
         {"[.ts parse] syntax error at line 2 - token [material.texture]", "t_state_parse: error parsing: /fx/bad.ts"}},
        {"/fx/missing.ts", nullptr, false, 0, {"can't open texturestate file: /fx/missing.ts"}},
        {"/fx/hash.ts", "ok: material.texture[0]\n#", true, 1, {"t_state_scan: incorrect symbol encountered: #"}},
        {"/fx/tail.ts",
         "ok: material.texture[0]\nnext: material.normalmap[2] ! more: material.texture[1]",
         true,
         2,
         {"t_state_scan: incorrect symbol encountered: !"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text still writes a file, an empty one; only null leaves it missing.
        if (c.text) write(c.name, c.text);
        capture_log_t log;
        c_item_t* item = obtain_loaded_resource(c.name, nullptr, 0);
        EXPECT_EQ(item != nullptr, c.is_loaded);
        EXPECT_EQ(errors_of(log), c.errors);
        // Bindings can be counted only on a loaded item, so the number given for a file that fails
        // is not checked.
        if (!item) continue;
        // Checked first, because the static_cast below does not verify the unit's type.
        ASSERT_TRUE(unit_system_t::inherits_from(item->unit->get_descriptor(), &t_state_u::unit_descriptor));
        EXPECT_EQ(static_cast<t_state_u*>(item->unit)->bindings.count, c.bindings);
    }
}

}  // namespace
}  // namespace zelvo

// What the UI and dry effects' passes bind for their flags and render path, the values they
// compute per draw and the render state they set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "game/render/effects/generic/generic_effects.h"
#include "game/render/effects/tests/fx_world.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/shaderlib/shaderlib.h"
#include "rendbase/r_context.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// Where a binding's value lives, named: a module value or "<slot>.<member>".
std::string source_of(const effect_param_data_t& data)
{
    // The same field is an address for a module value and a member offset for a packet value; the
    // slot decides which reading applies.
    const void* value = reinterpret_cast<const void*>(data.offset);
    const struct {
        const void* address;
        const char* name;
    } modules[] = {
        {&generic_values.ui_mv_matrix, "ui_mv"},         {&generic_values.dry_mv_matrix, "dry_mv"},
        {&generic_values.dry_mvp_matrix, "dry_mvp"},     {&generic_values.dry_black_fog_color, "dry_black_fog"},
        {&generic_values.dry_gen_x, "dry_gen_x"},        {&generic_values.dry_gen_y, "dry_gen_y"},
    };
    if (data.slot == effect_param_data_t::NO_SLOT) {
        for (const auto& m : modules) {
            if (m.address == value) return m.name;
        }
        return "?";
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // Slot and offset must both match. The dry pass's camera projection is also reported as
    // "0.projection", which works because it sits at the same offset as the UI packet's.
    const struct {
        int32_t slot;
        uintptr_t offset;
        const char* name;
    } members[] = {
        {0, offsetof(ui_packet_u, projection), "0.projection"},
        {2, offsetof(pp_fog_u, fog_data), "2.fog_data"},
        {3, offsetof(drypp_texprojection_u, gen_matrix), "3.gen_matrix"},
    };
#pragma GCC diagnostic pop
    for (const auto& m : members) {
        if (m.slot == data.slot && m.offset == data.offset) return m.name;
    }
    // An unknown source gives "?" instead of failing here, so the mismatch shows up in the
    // compared string.
    return "?";
}

// "attributes | uniforms | samplers", each "name/fibre" or "name:kind=source".
std::string bindings_of(const effect_pass_u& pass)
{
    // Spacing matters, as the tests compare whole strings: attributes are followed by a space,
    // uniforms and samplers preceded by one. A pass with only a position and one matrix reads
    // "v.position/0 | transform.mvp_matrix:6=dry_mvp |". Vertex uniforms come before fragment
    // uniforms.
    std::string text;
    for (const effect_attribute_binding_t& a : pass.attributes)
        text += fx_world::name_at(uint32_t(a.address)) + "/" + std::to_string(a.fibre) + " ";
    text += "|";
    for (const auto* list : {&pass.vertex_uniforms, &pass.fragment_uniforms}) {
        for (const effect_uniform_binding_t& u : *list)
            text += " " + fx_world::name_at(u.address) + ":" + std::to_string(u.data.type) + "=" + source_of(u.data);
    }
    text += " |";
    for (const effect_sampler_binding_t& s : pass.samplers) text += " " + fx_world::name_at(s.address);
    return text;
}

// Vectors of floats can be compared whole with EXPECT_EQ, which is exact, and are printed by gtest
// on failure.
std::vector<float> floats(const vec4_t& v)
{
    return {v.x, v.y, v.z, v.w};
}

// Adds to the shared effect world the loading of one-pass effects, packets and packet arrays that
// live until TearDown, and a run of the per-draw calls against the fake context, whose recorded
// calls the tests inspect.
class generic_effects : public fx_world {
protected:
    void SetUp() override
    {
        fx_world::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before going on.
        if (HasFatalFailure()) return;
        shaderlib_startup();
        // Four different components, so a test can tell which of them reached the colour and which
        // the density. The density 0.8 is the base of the expected values below.
        pp_global_fog->fog_data = vec4_t(0.25f, 0.5f, 0.75f, 0.8f);
    }
    void TearDown() override
    {
        // Protos go first, then the arrays they were given, then the packets those arrays point
        // at, so that nothing is destroyed while something still refers to it. The base world
        // comes down last.
        for (r_proto_t* p : protos) p->release();
        protos.clear();
        for (pp_array_t* array : arrays) delete array;
        arrays.clear();
        own_packets.clear();
        fx_world::TearDown();
    }
    effect_pass_u* pass(const char* effect_class, uint32_t flags, gfx_path_t path)
    {
        // Null stands both for an effect that did not load and for one without passes. The pass
        // belongs to the effect and must not be deleted by the caller.
        effect_u* effect = load_effect(effect_class, flags, path, {"default"});
        return effect && effect->passes.get_count() ? effect->passes[0].get() : nullptr;
    }
    dry_pass_u* dry(uint32_t flags, gfx_path_t path = GFX_PATH_ARB2)
    {
        // The cast is unchecked and holds because the class "dry" makes only dry_pass_u passes.
        return static_cast<dry_pass_u*>(pass("dry", flags, path));
    }
    template <class P>
    P* packet()
    {
        P* made = static_cast<P*>(unit_system_t::get_default()->create_unit(P::unit_descriptor));
        EXPECT_NE(made, nullptr);
        // The fixture owns the packet from here on; tests use the bare pointer and leave the
        // deletion to TearDown.
        own_packets.emplace_back(made);
        return made;
    }
    // A packet array of the global defaults with slot set to packet.
    pp_array_t* array_with(unsigned slot, unit_base_t* packet)
    {
        pp_array_t* array = new pp_array_t();
        // Recorded for deletion in TearDown, because a proto made with this array may be kept
        // until then.
        arrays.push_back(array);
        array->set(slot, packet);
        return array;
    }
    // The calls the pass makes for a proto of the material: per-draw values, then render
    // state.
    std::vector<fake_call_t> run(effect_pass_u* p, const std::string& material_keys = "",
                                 array_t<unit_base_t*>* packets = nullptr)
    {
        EXPECT_NE(p, nullptr);
        // EXPECT_NE does not stop the function, so a missing pass must leave here before it is
        // used.
        if (!p) return {};
        r_proto_t* drawn = proto(material(material_keys), packets);
        // Comes before the render state, as in a real draw, because the black fog colour used
        // there is computed here.
        p->pre_parametrize(*drawn);
        // Drops what was recorded so far, so that the result holds the calls of
        // render_state_parametrize alone.
        fake().calls.clear();
        p->render_state_parametrize(&fake(), drawn);
        return fake().calls.calls;
    }
    static const fake_call_t* find(const std::vector<fake_call_t>& calls, const std::string& name)
    {
        // Returns the first call of that name. The pointer leads into the caller's vector, which
        // must stay alive and unchanged while it is used.
        for (const fake_call_t& call : calls) {
            if (call.name == name) return &call;
        }
        return nullptr;
    }

    // Arrays made by array_with, deleted by hand in TearDown.
    std::vector<pp_array_t*> arrays;
    // Packets made by packet(), deleted when the vector is cleared.
    std::vector<owner_ptr_t<unit_base_t>> own_packets;
};

TEST_F(generic_effects, the_shader_library_registers_both_families_in_order)
{
    unit_bank_t* bank = host_api::get_engine_ubank();
    const char* const names[] = {"ui", "ui_pass", "ui_packet", "dry", "dry_pass", "drypp_texprojection"};
    for (const char* name : names) EXPECT_NE(bank->get_descriptor(string(name)), nullptr) << name;
    EXPECT_EQ(pass("ui", 0, GFX_PATH_ARB2)->get_descriptor(), &ui_pass_u::unit_descriptor);
    // Pass names are compared exactly: a capital letter or a trailing space is refused. The effect
    // still loads, only with no passes.
    EXPECT_EQ(load_effect("ui", 0, GFX_PATH_ARB2, {"Default"})->passes.get_count(), 0u);
    EXPECT_EQ(load_effect("dry", 0, GFX_PATH_ARB2, {"default "})->passes.get_count(), 0u);
}

TEST_F(generic_effects, the_ui_pass_binds_its_inputs_and_draws_in_queue_2)
{
    const struct {
        uint32_t flags;
        gfx_path_t path;
        const char* bindings;
        bool fixed_fog;
    } cases[] = {
        {0x0, GFX_PATH_ARB2, "position/0 color/3 texcoord/8 | p_matrix:6=0.projection | texture", false},
        // The flags of the world families' queue 1 change nothing.
        {0x110, GFX_PATH_ARB2, "position/0 color/3 texcoord/8 | p_matrix:6=0.projection | texture", false},
        {0x0, GFX_PATH_ARB, "position/0 color/3 texcoord/8 | p_matrix:6=0.projection mv_matrix:6=ui_mv | texture",
         true},
        {0x0, GFX_PATH_R2XX, "position/0 color/3 texcoord/8 | p_matrix:6=0.projection | texture", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " path " + std::to_string(c.path));
        // Spoils the identity left by an earlier init, so the comparison below succeeds only if
        // this pass's init wrote the matrix again.
        generic_values.ui_mv_matrix.m[0] = 5.0f;
        effect_pass_u* p = pass("ui", c.flags, c.path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bindings_of(*p), c.bindings);
        // Queue 2 is expected for flags 0x110 too, although a dry effect would go to queue 1 with
        // them.
        EXPECT_EQ(p->effect->queue, shaderlib_get_queue(2));
        EXPECT_EQ(static_cast<ui_pass_u*>(p)->fixed_fog, c.fixed_fog);
        const std::vector<fake_call_t> calls = run(p);
        const fake_call_t* fog = find(calls, "fog");
        // ASSERT_EQ ties both directions together: a fog call must be there on a fixed-fog path
        // and must be absent elsewhere.
        ASSERT_EQ(fog != nullptr, c.fixed_fog);
        if (fog) {
            EXPECT_FALSE(fog->has_record) << "fog off";
        }
        // The matrix is compared only for the path in the table that binds it.
        if (c.path == GFX_PATH_ARB) {
            mat4_t identity;
            matrix_set_identity(&identity);
            EXPECT_EQ(0, std::memcmp(&generic_values.ui_mv_matrix, &identity, sizeof identity));
        }
    }
}

TEST_F(generic_effects, dry_flags_choose_the_bindings)
{
    const std::string programmable_p = "| transform.mvp_matrix:6=dry_mvp";
    const struct {
        uint32_t flags;
        gfx_path_t path;
        std::string bindings;
    } cases[] = {
        {0x0, GFX_PATH_ARB2, "v.position/0 | transform.mvp_matrix:6=dry_mvp |"},
        {0x1, GFX_PATH_ARB2, "v.position/0 v.color/3 | transform.mvp_matrix:6=dry_mvp |"},
        {0x2, GFX_PATH_ARB2, "v.position/0 v.tex_coord_0/8 | transform.mvp_matrix:6=dry_mvp | texture"},
        {0x1002, GFX_PATH_ARB2,
         "v.position/0 | transform.mvp_matrix:6=dry_mvp texgen_0.gen_x:3=dry_gen_x texgen_0.gen_y:3=dry_gen_y | "
         "texture"},
        {0x2002, GFX_PATH_ARB2,
         "v.position/0 | transform.mvp_matrix:6=dry_mvp transform.mv_matrix:6=dry_mv "
         "texgen_0.gen_matrix:6=3.gen_matrix | texture"},
        {0x10, GFX_PATH_ARB2, "v.position/0 | transform.mvp_matrix:6=dry_mvp transform.mv_matrix:6=dry_mv "
                              "fog_color:3=2.fog_data |"},
        {0x30, GFX_PATH_ARB2, "v.position/0 | transform.mvp_matrix:6=dry_mvp transform.mv_matrix:6=dry_mv "
                              "fog_color:3=dry_black_fog |"},
        // Fixed vertex processing and fog: the camera's projection, the model-view always,
        // and no fog colour.
        {0x11, GFX_PATH_ARB, "v.position/0 v.color/3 | transform.p_matrix:6=0.projection "
                             "transform.mv_matrix:6=dry_mv |"},
        // Programmable vertex, fixed fog.
        {0x10, GFX_PATH_R2XX, "v.position/0 | transform.mvp_matrix:6=dry_mvp transform.mv_matrix:6=dry_mv |"},
    };
    // Each case loads its own effect, since the bindings are made once in init and depend on both
    // the flags and the path.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " path " + std::to_string(c.path));
        dry_pass_u* p = dry(c.flags, c.path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bindings_of(*p), c.bindings);
        // Among the paths tried here only GFX_PATH_ARB has fixed vertex processing, while fixed
        // fog is expected everywhere but on GFX_PATH_ARB2. GFX_PATH_R2XX thus covers the mixed
        // case.
        EXPECT_EQ(p->programmable_vertex, c.path != GFX_PATH_ARB);
        EXPECT_EQ(p->fixed_fog, c.path != GFX_PATH_ARB2);
    }
}

TEST_F(generic_effects, dry_queue_bits)
{
    const struct {
        uint32_t flags;
        unsigned queue;
    } cases[] = {{0x0, 0}, {0x100, 1}, {0x10000, 2}, {0x10100, 2}};
    // The last case sets both queue bits and shows that queue 2 takes precedence.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        dry_pass_u* p = dry(c.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->effect->queue, shaderlib_get_queue(c.queue));
    }
}

TEST_F(generic_effects, dry_black_fog_density_follows_the_fog_bits)
{
    // The fixture's density 0.8 times 1, 0.5 and 0.125. These factors are powers of two, so the
    // products are exact and can be compared without a tolerance.
    const struct {
        uint32_t flags;
        float density;
    } cases[] = {{0x30, 0.8f}, {0x50, 0.4f}, {0x70, 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // A density of -1 cannot come out of the computation, so a value left over from the
        // previous case would be noticed.
        generic_values.dry_black_fog_color = vec4_t(0.0f, 0.0f, 0.0f, -1.0f);
        run(dry(c.flags));
        EXPECT_EQ(floats(generic_values.dry_black_fog_color), (std::vector<float>{0, 0, 0, c.density}));
    }
}

TEST_F(generic_effects, dry_planes_tile_around_the_camera)
{
    placement_t at;
    at.position = vec3_t(25.0f, 3.0f, -7.0f);
    pp_camera_u* camera = packet<pp_camera_u>();
    // The camera's placement is written as the inverse camera matrix, since that is where the pass
    // looks for the camera's position.
    at.compute_matrix(&camera->matrix_inv);
    // Each plane scales a world axis by one over the tile size and takes off the whole tiles up to
    // the camera, cut towards zero. For x, 25 / 10 is 2.5, so the offset is -2; for z, -7 / 4 is
    // -1.75, so the offset is 1. The camera's own coordinates then stay small, 0.5 and -0.75.
    const struct {
        const char* aux;
        std::vector<float> gen_x, gen_y;
    } cases[] = {
        {"aux [0] : { 10, 4 }", {0.1f, 0, 0, -2.0f}, {0, 0, 0.25f, 1.0f}},
        // A tile of 0 or one not finite: the plane of size 1 without offset.
        {"aux [0] : { 0, 4 }", {1, 0, 0, 0}, {0, 0, 0.25f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aux);
        // Flags 0x1002 are a texture with generated coordinates. The tile sizes arrive through the
        // material's aux value and the position through slot 0.
        run(dry(0x1002), c.aux, array_with(PP_SLOT_CAMERA, camera));
        EXPECT_EQ(floats(generic_values.dry_gen_x), c.gen_x);
        EXPECT_EQ(floats(generic_values.dry_gen_y), c.gen_y);
    }
}

TEST_F(generic_effects, dry_projection_comes_from_slot_3)
{
    drypp_texprojection_u* projection = packet<drypp_texprojection_u>();
    // A marker to look for in the recorded uniform; the value itself has no meaning.
    projection->gen_matrix.m[3] = 7.0f;
    // One pass serves both cases, which shows that the packet is looked up for the proto at hand
    // and not remembered from init.
    dry_pass_u* p = dry(0x2002);
    ASSERT_NE(p, nullptr);
    const struct {
        const char* name;
        unit_base_t* slot_3;
        bool is_handed;
    } cases[] = {
        {"projection packet", projection, true},
        // A packet of another class is not read.
        {"scene light", pp_global_scene_light.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r_proto_t* drawn = proto(material(""), array_with(DRY_SLOT_PROJECTION, c.slot_3));
        p->pre_parametrize(*drawn);
        // Only the uniforms set by vertex_state_parametrize are to be searched.
        fake().calls.clear();
        p->vertex_state_parametrize(&fake(), drawn);
        // The fake context records numbers as doubles, and a uniform's address is the position of
        // its name in program_names.
        const double address = double(std::find(program_names().begin(), program_names().end(),
                                                "texgen_0.gen_matrix") - program_names().begin());
        bool is_handed = false;
        for (const fake_call_t& call : fake().calls.calls) {
            // A matrix uniform is recorded as 18 values, of which the second is the address and
            // the last 16 are the matrix. Element 3 of the matrix is therefore value 5, where the
            // marker 7 must appear.
            if (call.name == "uniform" && call.values.size() == 18 && call.values[1] == address)
                is_handed = call.values[2 + 3] == 7.0;
        }
        // For the scene light the checked array holds null in slot 3, so no uniform with the
        // marker is expected.
        EXPECT_EQ(is_handed, c.is_handed);
    }
}

TEST_F(generic_effects, dry_render_state_by_flags_and_path)
{
    const struct {
        uint32_t flags;
        gfx_path_t path;
        int query_answer;  // -1: not scripted
        bool has_blend, has_fog, fog_on;
        float density;
        std::vector<float> fog_color;
    } cases[] = {
        {0x20000, GFX_PATH_ARB2, 1, true, false, false, 0, {}},
        {0x20000, GFX_PATH_ARB2, 0, false, false, false, 0, {}},
        {0x0, GFX_PATH_ARB2, -1, false, false, false, 0, {}},
        // Fixed fog: off without 0x10; with it the fog packet's or black.
        {0x0, GFX_PATH_ARB, -1, false, true, false, 0, {}},
        {0x10, GFX_PATH_ARB, -1, false, true, true, 0.8f, {0.25f, 0.5f, 0.75f, 0}},
        {0x50, GFX_PATH_R2XX, -1, false, true, true, 0.4f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " path " + std::to_string(c.path));
        // Answers scripted for one case would otherwise still be in force in the next.
        fake().query_answers.clear();
        if (c.query_answer >= 0) fake().set_query_answer(3, bool(c.query_answer));
        // The material's colour has four different components, so a mixed-up order in the blend
        // colour would show.
        const std::vector<fake_call_t> calls = run(dry(c.flags, c.path), "color [0] : { 0.1, 0.2, 0.3, 0.4 }");
        const fake_call_t* blend = find(calls, "blend_color");
        ASSERT_EQ(blend != nullptr, c.has_blend);
        // The query is required for each case with the flag, also where its answer 0 keeps the
        // blend colour from being set.
        if (c.flags & DRY_BLEND_COLOR) {
            const fake_call_t* query = find(calls, "query");
            ASSERT_NE(query, nullptr);
            // Without a blend call the bound is a number larger than any plausible position, so
            // the comparison holds. Both pointers lead into the same vector, which makes their
            // distances positions in the order of calls.
            EXPECT_LT(query - calls.data(), blend ? blend - calls.data() : 1 << 20) << "query 3 first";
        }
        if (blend) {
            // The float literals widen to the same doubles as the recorded floats; plain 0.1 would
            // not compare equal.
            EXPECT_EQ(blend->values, (std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f}));
        }
        const fake_call_t* fog = find(calls, "fog");
        ASSERT_EQ(fog != nullptr, c.has_fog);
        // Nothing more to check when no fog call was expected, as the assertion above has already
        // confirmed its absence.
        if (!fog) continue;
        ASSERT_EQ(fog->has_record, c.fog_on);
        // A call that turns the fog off carries no record to read.
        if (!c.fog_on) continue;
        // The fourth component of the fog value becomes the density, and the record's colour has 0
        // in its place. Flags 0x10 give the packet's colour with 0.8, flags 0x50 black with 0.8
        // times 0.5.
        const r_fog_t record = fog->record_as<r_fog_t>();
        EXPECT_EQ(record.mode, 2u);
        EXPECT_FLOAT_EQ(record.density, c.density);
        EXPECT_EQ(floats(record.color), c.fog_color);
    }
}

}  // namespace
}  // namespace zelvo

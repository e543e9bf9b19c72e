// The render state the world effects' passes set per draw: the blend colour and, on paths
// without programmable vertex processing or fog, the fixed fog, lights, material, colour
// material, light model colour and texture generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/effects/fx_values.h"
#include "game/render/effects/tests/fx_world.h"
#include "game/render/packets/global_packets.h"
#include "rendbase/r_context.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_light.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// Turns the vector into a list so that one EXPECT_EQ covers the four components and prints them on
// failure. The comparison is exact, with no tolerance.
std::vector<float> floats(const vec4_t& v)
{
    return {v.x, v.y, v.z, v.w};
}

// Gives the fog, sun and truck light packets values that differ from each other, so that a number
// found in a recorded call shows which packet and component it came from.
class render_state : public fx_world {
protected:
    void SetUp() override
    {
        fx_world::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this test
        // the global packets would be dereferenced even when they were not made.
        if (HasFatalFailure()) return;
        // The first three components are expected back as the fog colour and the fourth as its
        // density, so 0.8 must turn up in density while the colour's own fourth component is 0.
        pp_global_fog->fog_data = vec4_t(0.25f, 0.5f, 0.75f, 0.8f);
        pp_global_scene_light->es_direction = vec4_t(0.0f, -0.6f, -0.8f, 0.0f);
        pp_global_truck_light->position = vec4_t(1.0f, 2.0f, 3.0f, 1.0f);
        pp_global_truck_light->spot_direction = vec3_t(0.0f, 0.0f, -1.0f);
        pp_global_truck_light->spot_exponent = 8.0f;
    }
    // The calls the effect's first pass makes for a proto of a material of that text: its
    // per-draw steps, then its render state.
    std::vector<fake_call_t> run(const char* effect_class, uint32_t flags, gfx_path_t path, const char* pass,
                                 const std::string& material_keys = "", array_t<unit_base_t*>* packets = nullptr)
    {
        // The effect is loaded anew on each run, because flags, path and pass name are written
        // into the effect file and the path has to be set before loading.
        vek4_effect_pass_u* p = pass_of(load_effect(effect_class, flags, path, {pass}));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The caller gets an empty list instead.
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        r_proto_t* drawn = proto(material(material_keys), packets);
        // Has to come before the render state: it fills fx_values, from which the tests take the
        // expected light colours.
        p->pre_parametrize(*drawn);
        // Drops what loading and the per-draw steps recorded, so that the list returned holds the
        // render state's calls alone.
        fake().calls.clear();
        p->render_state_parametrize(&fake(), drawn);
        return fake().calls.calls;
    }
    // Leaves out the plain "render_state" calls and keeps the order of the others, so that a test
    // can compare the whole sequence.
    static std::vector<std::string> names(const std::vector<fake_call_t>& calls)
    {
        std::vector<std::string> out;
        for (const fake_call_t& call : calls) {
            if (call.name != "render_state") out.push_back(call.name);
        }
        return out;
    }
    // Gives the first call of that name, or null. With an index of 0 or more the call's first
    // value must equal it, so index 1 passes over a light whose first value is 0. The pointer goes
    // into calls, which must outlive it.
    static const fake_call_t* find(const std::vector<fake_call_t>& calls, const std::string& name, int index = -1)
    {
        for (const fake_call_t& call : calls) {
            if (call.name == name && (index < 0 || (!call.values.empty() && int(call.values[0]) == index)))
                return &call;
        }
        return nullptr;
    }
};

// The colour is set when the 0x400 flag and a true answer to query 3 come together: 0x400 with
// answer 0 records no blend_color, and neither does a flags value of 0 with answer 1.
TEST_F(render_state, constant_blend_colour_when_the_context_can)
{
    const struct {
        uint32_t flags;
        int scripted;  // -1 not scripted: the answer stays true
        bool is_set;
    } cases[] = {{0x400, 1, true}, {0x400, 0, false}, {0x400, -1, true}, {0x0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " answer " + std::to_string(c.scripted));
        // The fake context is shared by the rows. Without this the false answer of the second row
        // would still stand in the third, which expects the unscripted answer.
        fake().query_answers.clear();
        if (c.scripted >= 0) fake().set_query_answer(3, bool(c.scripted));
        const std::vector<fake_call_t> calls =
            run("vek4_untextured", c.flags, GFX_PATH_ARB2, "default", "color [0] : { 0.1, 0.2, 0.3, 0.4 }");
        const fake_call_t* blend = find(calls, "blend_color");
        ASSERT_EQ(blend != nullptr, c.is_set);
        if (blend) {
            // The expected numbers are float literals widened to double, as 0.1 written as a
            // double differs from 0.1f and would fail the exact comparison.
            EXPECT_EQ(blend->values, (std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f}));
        }
    }
}

// Black fog comes either from the 0x8 flag, which also halves the density (0.8 to 0.4), or from
// the "arb1_2" pass, which keeps 0.8. The "arb2" path must record no fog call.
TEST_F(render_state, fixed_fog_takes_black_or_the_fog_packet)
{
    const struct {
        const char* effect;
        uint32_t flags;
        gfx_path_t path;
        const char* pass;
        bool is_set;
        std::vector<float> color;
        float density;
    } cases[] = {
        {"vek4_untextured", 0x0, GFX_PATH_ARB, "default", true, {0.25f, 0.5f, 0.75f, 0}, 0.8f},
        {"vek4_untextured", 0x8, GFX_PATH_ARB, "default", true, {0, 0, 0, 0}, 0.4f},
        {"vek4_triple_textured_env", 0x0, GFX_PATH_ARB, "arb1_2", true, {0, 0, 0, 0}, 0.8f},
        {"vek4_water", 0x0, GFX_PATH_R2XX, "default", true, {0.25f, 0.5f, 0.75f, 0}, 0.8f},
        {"vek4_untextured", 0x0, GFX_PATH_ARB2, "default", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.pass + " path " + std::to_string(c.path));
        const std::vector<fake_call_t> calls = run(c.effect, c.flags, c.path, c.pass);
        const fake_call_t* fog = find(calls, "fog");
        ASSERT_EQ(fog != nullptr, c.is_set);
        if (!fog) continue;
        const r_fog_t record = fog->record_as<r_fog_t>();
        EXPECT_EQ(record.mode, 2u);
        // The density may be the result of a multiplication and is compared with a few units of
        // rounding allowed, while the colour is compared exactly.
        EXPECT_FLOAT_EQ(record.density, c.density);
        EXPECT_EQ(floats(record.color), c.color);
    }
}

TEST_F(render_state, fixed_vertex_lights_the_sun_and_the_truck_light)
{
    const std::vector<fake_call_t> calls =
        run("vek4_single_textured", 0x0, GFX_PATH_ARB, "default", "diffuse : { 1, 0.5, 0.25, 1 } shininess : 12");
    // Comparing the whole list fixes the order and also shows that no blend colour or texture
    // generation is set for this pass.
    EXPECT_EQ(names(calls), (std::vector<std::string>{"fog", "light", "light", "material", "color_material",
                                                      "light_model_color"}));
    const fake_call_t* sun = find(calls, "light", 0);
    ASSERT_NE(sun, nullptr);
    const r_light_t light0 = sun->record_as<r_light_t>();
    // The light's position is the sun's direction negated, (0, -0.6, -0.8) becoming (0, 0.6, 0.8),
    // with w left at 0. A negative zero compares equal to 0, so the sign of x does not matter.
    EXPECT_EQ(floats(light0.position), (std::vector<float>{0.0f, 0.6f, 0.8f, 0.0f}));
    // fx_values is global and still holds what run's per-draw steps computed for this proto.
    EXPECT_EQ(floats(light0.diffuse), floats(fx_values.sun_diffuse));
    const fake_call_t* truck = find(calls, "light", 1);
    ASSERT_NE(truck, nullptr);
    const r_light_t light1 = truck->record_as<r_light_t>();
    EXPECT_EQ(floats(light1.position), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(light1.spot_exponent, 8.0f);
    EXPECT_EQ(light1.spot_cutoff, 90.0f);
    EXPECT_EQ(floats(light1.diffuse), floats(fx_values.truck_diffuse));
    const r_fixed_material_t material = find(calls, "material")->record_as<r_fixed_material_t>();
    EXPECT_EQ(material.shininess, 12.0f);
    EXPECT_EQ(floats(material.emission), (std::vector<float>{0, 0, 0, 0}));
}

// The pass decides the specular grey (0, 0.3 or 1), and its fourth component stays 1. The material
// has no keys, so the ambient of 1 is what a material without that key gives.
TEST_F(render_state, fixed_material_specular_colour_material_and_texture_generation_by_pass_and_path)
{
    const struct {
        const char* effect;
        gfx_path_t path;
        const char* pass;
        float specular;
        bool is_multitexture;  // colour material and light model colour on
        unsigned texgens;      // stage 1, mode 4
    } cases[] = {
        {"vek4_triple_textured_env", GFX_PATH_ARB, "nv1x_1", 0.0f, true, 0},
        {"vek4_double_textured_env", GFX_PATH_ARB, "arb1_2", 0.3f, true, 3},
        {"vek4_double_textured_env", GFX_PATH_ARB, "default", 1.0f, true, 3},
        {"vek4_double_textured_env", GFX_PATH_GL1X, "default", 1.0f, false, 0},
        {"vek4_untextured", GFX_PATH_NV1X, "default", 1.0f, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.pass + " path " + std::to_string(c.path));
        const std::vector<fake_call_t> calls = run(c.effect, 0, c.path, c.pass);
        const fake_call_t* material = find(calls, "material");
        ASSERT_NE(material, nullptr);
        const r_fixed_material_t record = material->record_as<r_fixed_material_t>();
        EXPECT_EQ(floats(record.specular), (std::vector<float>{c.specular, c.specular, c.specular, 1}));
        EXPECT_EQ(floats(record.ambient), (std::vector<float>{1, 1, 1, 1}));
        EXPECT_EQ(find(calls, "color_material") != nullptr, c.is_multitexture);
        EXPECT_EQ(find(calls, "light_model_color") != nullptr, c.is_multitexture);
        unsigned texgens = 0;
        for (const fake_call_t& call : calls) {
            if (call.name != "texgen") continue;
            // The running count doubles as the expected second value, so three calls must come as
            // {1, 0, 4}, {1, 1, 4}, {1, 2, 4}, in that order.
            EXPECT_EQ(call.values, (std::vector<double>{1, double(texgens), 4}));
            ++texgens;
        }
        EXPECT_EQ(texgens, c.texgens);
    }
}

// A paint packet lies in the fog slot. Both the per-draw steps and the render state run, yet a
// single warning is expected for the whole run.
TEST_F(render_state, a_fog_slot_of_another_class_fogs_with_the_global_fog)
{
    pp_array_t wrong;
    ASSERT_TRUE(wrong.set(PP_SLOT_FOG, pp_global_paint.get()));
    capture_log_t log;
    const std::vector<fake_call_t> calls = run("vek4_untextured", 0x0, GFX_PATH_ARB, "default", "", &wrong);
    const fake_call_t* fog = find(calls, "fog");
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(floats(fog->record_as<r_fog_t>().color), (std::vector<float>{0.25f, 0.5f, 0.75f, 0}));
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u);
    wrong.release_all();
}

}  // namespace
}  // namespace zelvo

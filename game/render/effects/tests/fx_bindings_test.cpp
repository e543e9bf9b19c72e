// What the world effects' passes bind, per effect, flags, render path and pass name: their
// attributes with fibres, their uniforms with kind and packet member or module value, their
// samplers in stage order, and the effect's queue.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "game/render/effects/fx_values.h"
#include "game/render/effects/tests/fx_world.h"
#include "game/render/effects/world/world_effects.h"
#include "game/render/shaderlib/shaderlib.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {
namespace {

// Where a binding's value lives, named: a module value or "<slot>.<member>".
std::string source_of(const effect_param_data_t& data)
{
    // The offset field has two meanings: a full address for a module value, a byte offset for a
    // packet member. The pointer made here is compared and never dereferenced, so converting a
    // small packet offset does no harm.
    const void* value = reinterpret_cast<const void*>(data.offset);
    const struct {
        const void* address;
        const char* name;
    } modules[] = {
        {&fx_values.mv_matrix, "mv_matrix"},
        {&fx_values.mvp_matrix, "mvp_matrix"},
        {&fx_values.sun_ambient, "sun_ambient"},
        {&fx_values.sun_diffuse, "sun_diffuse"},
        {&fx_values.sun_specular, "sun_specular"},
        {&fx_values.truck_ambient, "truck_ambient"},
        {&fx_values.truck_diffuse, "truck_diffuse"},
        {&fx_values.truck_specular, "truck_specular"},
        {&fx_values.black_fog_color, "black_fog_color"},
        {&fx_values.texgen_gen_x[0], "gen_x0"},
        {&fx_values.texgen_gen_y[0], "gen_y0"},
        {&fx_values.texgen_gen_x[1], "gen_x1"},
        {&fx_values.texgen_gen_y[1], "gen_y1"},
        {&fx_values.texgen_gen_x[2], "gen_x2"},
        {&fx_values.texgen_gen_y[2], "gen_y2"},
        {&fx_values.env_matrix[1], "env_matrix1"},
        {&fx_values.env_matrix[2], "env_matrix2"},
        {&fx_values.environment_color[1], "environment_color1"},
        {&fx_values.environment_color[2], "environment_color2"},
        {&fx_values.paint_color, "paint_color"},
        {&fx_values.water_eye_position, "water_eye_position"},
        {&fx_values.water_fog_distances, "water_fog_distances"},
        {&fx_values.water_color, "water_color"},
        {&fx_values.horizon_color, "horizon_color"},
    };
    // The slot decides which table applies. Without a slot the value can match nothing but a
    // module address, so the search ends here instead of falling through to the packet members.
    if (data.slot == effect_param_data_t::NO_SLOT) {
        for (const auto& m : modules) {
            if (m.address == value) return m.name;
        }
        // An unlisted address becomes a question mark in the uniform text, so the string
        // comparison fails and shows which uniform has the unknown source. A new module value
        // needs a row in the table above.
        return "?";
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // Members of different packets can share an offset, so a row is identified by slot and offset
    // together. The four rows for slot 4 differ by offset alone.
    const struct {
        int32_t slot;
        uintptr_t offset;
        const char* name;
    } members[] = {
        {0, offsetof(pp_camera_u, projection), "camera.projection"},
        {2, offsetof(pp_fog_u, fog_data), "fog.fog_data"},
        {3, offsetof(vek4pp_scene_light_u, es_direction), "scene_light.es_direction"},
        {4, offsetof(vek4pp_truck_light_u, position), "truck_light.position"},
        {4, offsetof(vek4pp_truck_light_u, spot_direction), "truck_light.spot_direction"},
        {4, offsetof(vek4pp_truck_light_u, spot_exponent), "truck_light.spot_exponent"},
        {4, offsetof(vek4pp_truck_light_u, attenuation), "truck_light.attenuation"},
        {5, offsetof(vek4pp_paint_u, color), "paint.color"},
    };
#pragma GCC diagnostic pop
    for (const auto& m : members) {
        if (m.slot == data.slot && m.offset == data.offset) return m.name;
    }
    return "?";
}

// Splits the uniforms into two groups: those the common steps bind, and those particular to an
// effect. Both calls of uniforms_of rely on it, so a uniform put in the wrong group shows up as an
// extra in one test and is missed in the other.
bool is_common(const std::string& name)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test: sun.ambient
    // is common, while water.water_color is not. The fog colour has no prefix and is compared
    // whole.
    return name.rfind("transform.", 0) == 0 || name.rfind("sun.", 0) == 0 || name.rfind("truck.", 0) == 0 ||
           name == "fog_color";
}

// "name/fibre ..."
std::string attributes_of(const vek4_effect_pass_u& pass)
{
    // Bindings are joined in list order with one space between them and none at the ends. The
    // expected strings therefore check the order of binding as well as its content, and a pass
    // without attributes gives an empty string.
    std::string text;
    for (const effect_attribute_binding_t& a : pass.attributes)
        text += (text.empty() ? "" : " ") + fx_world::name_at(uint32_t(a.address)) + "/" + std::to_string(a.fibre);
    return text;
}

// "name:kind=source ...", vertex uniforms then fragment uniforms; the common steps' uniforms
// only, or all but those.
std::string uniforms_of(const vek4_effect_pass_u& pass, bool common)
{
    // The vertex list comes first, so a fragment uniform follows every vertex uniform in the
    // expected strings, whatever order the pass bound them in.
    std::string text;
    for (const auto* list : {&pass.vertex_uniforms, &pass.fragment_uniforms}) {
        for (const effect_uniform_binding_t& u : *list) {
            const std::string name = fx_world::name_at(u.address);
            // Keeps one side of the split. Calling with true and then with false covers each
            // uniform exactly once.
            if (is_common(name) != common) continue;
            // The kind is printed as the number of its type. A matrix of type 6 with slot 0 and
            // the projection's offset reads transform.p_matrix:6=camera.projection.
            text += (text.empty() ? "" : " ") + name + ":" + std::to_string(u.data.type) + "=" + source_of(u.data);
        }
    }
    return text;
}

// Prints names without stage numbers; a sampler's place in the text is its place in the list, so
// swapping two samplers changes the result.
std::string samplers_of(const vek4_effect_pass_u& pass)
{
    std::string text;
    for (const effect_sampler_binding_t& s : pass.samplers) text += (text.empty() ? "" : " ") + fx_world::name_at(s.address);
    return text;
}

// The pass's part; 0 for the classes without one.
int part_of(const vek4_effect_pass_u& pass)
{
    // The descriptor's address identifies the exact class, and each static_cast below is valid
    // only because that comparison came first. A new pass class with a part needs its own branch,
    // or it will be reported as 0.
    const unit_descriptor_t* d = pass.get_descriptor();
    if (d == &vek4_triple_textured_pass_u::unit_descriptor)
        return static_cast<const vek4_triple_textured_pass_u&>(pass).part;
    if (d == &vek4_triple_textured_env_pass_u::unit_descriptor)
        return static_cast<const vek4_triple_textured_env_pass_u&>(pass).part;
    if (d == &vek4_double_textured_env_pass_u::unit_descriptor)
        return static_cast<const vek4_double_textured_env_pass_u&>(pass).part;
    return 0;
}

using bindings = fx_world;

// Thirteen uniforms in binding order. The literals join into one string, so each line but the last
// ends in a space; the last has none because the cases append their own, as in " fog_color:3=...".
const char* const PROGRAMMABLE_COMMON =
    "transform.mvp_matrix:6=mvp_matrix transform.mv_matrix:6=mv_matrix sun.es_direction:2=scene_light.es_direction "
    "sun.ambient:3=sun_ambient sun.diffuse:3=sun_diffuse sun.specular:3=sun_specular "
    "truck.es_position:2=truck_light.position truck.es_direction:2=truck_light.spot_direction "
    "truck.spot_exponent:0=truck_light.spot_exponent truck.attenuation:2=truck_light.attenuation "
    "truck.ambient:3=truck_ambient truck.diffuse:3=truck_diffuse truck.specular:3=truck_specular";

// Loads one effect under several flags and paths, and checks what the steps shared by the effects
// leave in its pass. On ARB2 the fog colour comes from the fog packet with flags 0 and from the
// black module value with 0x4 or 0xC, so 0x4 alone is enough to switch it. R2XX keeps the
// programmable vertex uniforms but drops fog_color, as its fog is fixed.
TEST_F(bindings, common_steps_follow_the_render_path_and_the_fog_bits)
{
    const std::string programmable = PROGRAMMABLE_COMMON;
    // With fixed vertex processing the projection and model-view matrices are bound separately in
    // place of the combined one, and no light uniforms are expected.
    const std::string fixed = "transform.p_matrix:6=camera.projection transform.mv_matrix:6=mv_matrix";
    const struct {
        uint32_t flags;
        gfx_path_t path;
        std::string uniforms;
        bool fixed_fog, fixed_vertex, color_material;
    } cases[] = {
        {0x0, GFX_PATH_ARB2, programmable + " fog_color:3=fog.fog_data", false, false, false},
        {0xC, GFX_PATH_ARB2, programmable + " fog_color:3=black_fog_color", false, false, false},
        {0x4, GFX_PATH_ARB2, programmable + " fog_color:3=black_fog_color", false, false, false},
        {0x0, GFX_PATH_R2XX, programmable, true, false, false},
        {0x0, GFX_PATH_GL1X, fixed, true, true, false},
        {0x0, GFX_PATH_ARB, fixed, true, true, true},
        {0xC, GFX_PATH_NV1X, fixed, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " path " + std::to_string(c.path));
        vek4_effect_pass_u* pass = pass_of(load_effect("vek4_single_textured", c.flags, c.path, {"default"}));
        // The lines below dereference the pass, so a null ends the whole test here, including the
        // cases still to come.
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(uniforms_of(*pass, true), c.uniforms);
        EXPECT_EQ(pass->fixed_fog, c.fixed_fog);
        EXPECT_EQ(pass->fixed_vertex, c.fixed_vertex);
        // Has no column of its own: the two vertex modes have to be opposites in each case.
        EXPECT_EQ(pass->programmable_vertex, !c.fixed_vertex);
        EXPECT_EQ(pass->color_material, c.color_material);
        // Shares the color_material column, since both members are expected to change together:
        // set on ARB and NV1X, clear on GL1X even though its vertex processing is fixed too.
        EXPECT_EQ(pass->light_model_color, c.color_material);
    }
}

// One row of the binding table: the inputs to load_effect, then the three texts expected back. The
// strings are borrowed pointers, so whatever they point into has to outlive the row.
struct effect_case_t {
    const char* effect;
    uint32_t flags;
    gfx_path_t path;
    const char* pass;
    const char* attributes;
    // Written in the format of uniforms_of; an empty string means the effect adds none.
    const char* uniforms;  // beyond the common steps'
    const char* samplers;  // in stage order
};

// Compares each row's pass with its three expected texts. The rows show single flag bits at work:
// 0x1 removes v.normal, while 0x20, 0x40 and 0x80 replace texture coordinates 0, 1 and 2 with
// texgen uniforms. So 0xA0 on the triple-textured arb1_2 pass leaves v.tex_coord_1 as its one
// texture coordinate and adds texgen_0 and texgen_2.
TEST_F(bindings, each_effect_binds_its_table_for_flags_path_and_pass)
{
    const char* const pnc = "v.position/0 v.normal/2 v.color/3";
    // Named rather than built inside the rows, because the rows keep its c_str() pointer until the
    // loop ends. Changing this string before then could leave them dangling.
    const std::string pnct0 = std::string(pnc) + " v.tex_coord_0/8";
    const effect_case_t cases[] = {
        {"vek4_untextured", 0, GFX_PATH_ARB2, "default", pnc, "", ""},
        {"vek4_untextured", 0x1, GFX_PATH_ARB2, "default", "v.position/0 v.color/3", "", ""},
        {"vek4_single_textured", 0, GFX_PATH_ARB2, "default", pnct0.c_str(), "", "texture_base"},
        {"vek4_single_textured", 0x21, GFX_PATH_ARB2, "default", "v.position/0 v.color/3",
         "texgen_0.gen_x:3=gen_x0 texgen_0.gen_y:3=gen_y0", "texture_base"},
        {"vek4_double_textured", 0, GFX_PATH_ARB2, "default", "v.position/0 v.normal/2 v.color/3 v.tex_coord_0/8 v.tex_coord_1/9",
         "", "texture_base texture_over"},
        {"vek4_double_textured", 0x40, GFX_PATH_ARB2, "default", pnct0.c_str(),
         "texgen_1.gen_x:3=gen_x1 texgen_1.gen_y:3=gen_y1", "texture_base texture_over"},
        {"vek4_double_textured", 0, GFX_PATH_GL1X, "default", pnct0.c_str(), "", "texture_base"},
        {"vek4_double_textured_env", 0, GFX_PATH_ARB2, "default", pnct0.c_str(),
         "texgen_1.env_matrix:6=env_matrix1 environment:3=environment_color1", "texture_base texture_reflection"},
        {"vek4_double_textured_env", 0, GFX_PATH_ARB, "default", pnct0.c_str(),
         "texgen_1.env_matrix:6=env_matrix1 environment:3=environment_color1", "texture_base"},
        {"vek4_double_textured_env", 0, GFX_PATH_ARB, "arb1_1", pnct0.c_str(), "", "texture_base"},
        {"vek4_double_textured_env", 0, GFX_PATH_ARB, "arb1_2", pnct0.c_str(),
         "texgen_1.env_matrix:6=env_matrix1 environment:3=environment_color1", "texture_base texture_reflection"},
        {"vek4_triple_textured", 0, GFX_PATH_ARB2, "default",
         "v.position/0 v.normal/2 v.color/3 v.tex_coord_0/8 v.tex_coord_1/9 v.tex_coord_2/10", "",
         "texture_base texture_mask texture_over"},
        {"vek4_triple_textured", 0x1, GFX_PATH_ARB2, "default",
         "v.position/0 v.color/3 v.tex_coord_0/8 v.tex_coord_1/9 v.tex_coord_2/10", "",
         "texture_base texture_mask texture_over"},
        {"vek4_triple_textured", 0, GFX_PATH_ARB, "nv1x_1", pnct0.c_str(), "", "texture_base"},
        {"vek4_triple_textured", 0xA0, GFX_PATH_ARB, "arb1_2", "v.position/0 v.normal/2 v.color/3 v.tex_coord_1/9",
         "texgen_0.gen_x:3=gen_x0 texgen_0.gen_y:3=gen_y0 texgen_2.gen_x:3=gen_x2 texgen_2.gen_y:3=gen_y2",
         "texture_mask texture_over"},
        {"vek4_triple_textured", 0, GFX_PATH_GL1X, "default", pnct0.c_str(), "", "texture_base"},
        {"vek4_triple_textured_env", 0, GFX_PATH_ARB2, "default", pnct0.c_str(),
         "texgen_2.env_matrix:6=env_matrix2 environment:3=environment_color2 paint_color:3=paint_color",
         "texture_base texture_spec texture_reflection"},
        {"vek4_triple_textured_env", 0, GFX_PATH_ARB, "nv1x_1", pnct0.c_str(), "paint_color:3=paint_color",
         "texture_base"},
        {"vek4_triple_textured_env", 0, GFX_PATH_ARB, "arb1_2", pnct0.c_str(),
         "texgen_2.env_matrix:6=env_matrix2 environment:3=environment_color2", "texture_spec texture_reflection"},
        {"vek4_sky", 0, GFX_PATH_ARB2, "default", "v.position/0 v.normal/2 v.color/3 v.tex_coord_0/8 v.tex_coord_1/9",
         "blend:3=paint.color", "texture_base texture_over"},
        {"vek4_sky", 0, GFX_PATH_GL1X, "default", pnct0.c_str(), "blend:3=paint.color", "texture_base"},
        {"vek4_water", 0x20, GFX_PATH_ARB2, "default", pnc,
         "texgen_0.gen_x:3=gen_x0 texgen_0.gen_y:3=gen_y0 water.ws_eye_position:2=water_eye_position "
         "water.water_fog_distances:2=water_fog_distances water.water_color:2=water_color "
         "water.horizon_color:2=horizon_color",
         "texture_normal texture_reflection"},
        {"vek4_water", 0, GFX_PATH_R2XX, "default", pnc,
         "water.ws_eye_position:2=water_eye_position water.water_fog_distances:2=water_fog_distances "
         "water.water_color:2=water_color water.horizon_color:2=horizon_color",
         "texture_normal texture_reflection normcube"},
        {"vek4_water", 0, GFX_PATH_NV1X, "default", pnc,
         "water.ws_eye_position:2=water_eye_position water.water_fog_distances:2=water_fog_distances "
         "water.water_color:2=water_color water.horizon_color:2=horizon_color",
         "texture_base"},
    };
    for (const effect_case_t& c : cases) {
        // Flags appear in decimal in the trace: a failing row with 0x21 reads flags 33, and one
        // with 0xA0 reads flags 160.
        SCOPED_TRACE(std::string(c.effect) + " flags " + std::to_string(c.flags) + " path " +
                     std::to_string(c.path) + " " + c.pass);
        vek4_effect_pass_u* pass = pass_of(load_effect(c.effect, c.flags, c.path, {c.pass}));
        ASSERT_NE(pass, nullptr);
        // The left side is a std::string, so the comparison is by content and not by pointer.
        // These three checks do not stop the test, so one run reports every mismatch of a row.
        EXPECT_EQ(attributes_of(*pass), c.attributes);
        EXPECT_EQ(uniforms_of(*pass, false), c.uniforms);
        EXPECT_EQ(samplers_of(*pass), c.samplers);
    }
}

// Checks which pass names an effect takes on the ARB path and what the accepted name sets. Names
// are matched whole: "default " with a trailing space and "defaul" are both refused. The same name
// can differ by effect, as nv1x_1 is part 1 of the triple-textured effects but refused by the
// double-textured environment one.
TEST_F(bindings, pass_names_each_effect_accepts)
{
    const struct {
        const char* effect;
        const char* pass;
        // Accepted names give 1 or 2 for the numbered passes and 0 for default.
        int part;  // -1: refused
        bool no_specular, fog_to_black, dim_specular;
    } cases[] = {
        {"vek4_double_textured_env", "nv1x_1", -1, false, false, false},
        {"vek4_double_textured_env", "nv1x_2", -1, false, false, false},
        {"vek4_double_textured_env", "arb1_1", 1, true, false, false},
        {"vek4_double_textured_env", "arb1_2", 2, false, true, true},
        {"vek4_triple_textured", "nv1x_1", 1, false, false, false},
        {"vek4_triple_textured", "nv1x_2", 2, false, false, false},
        {"vek4_triple_textured_env", "nv1x_1", 1, true, false, false},
        {"vek4_triple_textured_env", "arb1_2", 2, false, true, false},
        {"vek4_triple_textured_env", "default", 0, false, false, false},
        {"vek4_single_textured", "default ", -1, false, false, false},
        {"vek4_single_textured", "defaul", -1, false, false, false},
        {"vek4_water", "arb1_1", -1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.pass);
        effect_u* effect = load_effect(c.effect, 0, GFX_PATH_ARB, {c.pass});
        ASSERT_NE(effect, nullptr);
        // A refused name still yields an effect, just one with no passes. The row ends here
        // because there is no pass to question, so its three flag columns are not read.
        if (c.part < 0) {
            EXPECT_EQ(effect->passes.get_count(), 0u);
            continue;
        }
        vek4_effect_pass_u* pass = pass_of(effect);
        ASSERT_NE(pass, nullptr);
        // The part comes from the pass name alone here, since flags and path are the same for each
        // row.
        EXPECT_EQ(part_of(*pass), c.part);
        EXPECT_EQ(pass->no_specular, c.no_specular);
        EXPECT_EQ(pass->fog_to_black, c.fog_to_black);
        EXPECT_EQ(pass->dim_specular, c.dim_specular);
    }
}

// Bit 0x10 selects queue 1 and bit 0x200 selects queue 2. With both set, 0x210, the result is
// queue 2, so 0x200 takes precedence.
TEST_F(bindings, queue_bits_choose_the_shader_library_queue)
{
    const struct {
        uint32_t flags;
        unsigned queue;
    } cases[] = {{0x0, 0}, {0x10, 1}, {0x200, 2}, {0x210, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        effect_u* effect = load_effect("vek4_untextured", c.flags, GFX_PATH_ARB2, {"default"});
        ASSERT_NE(effect, nullptr);
        // The table holds queue indices while the effect stores what the shader library returns
        // for one, so the index is translated before comparing.
        EXPECT_EQ(effect->queue, shaderlib_get_queue(c.queue));
    }
}

}  // namespace
}  // namespace zelvo

// The per-draw values the world effects' passes compute before each draw, from the drawn
// proto's packets and material.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/render/effects/fx_values.h"
#include "game/render/effects/tests/fx_world.h"
#include "game/render/packets/global_packets.h"
#include "host/cvar_registry.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/material.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

std::vector<float> floats(const vec4_t& v)
{
    return {v.x, v.y, v.z, v.w};
}

std::vector<float> floats(const vec3_t& v)
{
    return {v.x, v.y, v.z};
}

// Lists the 16 elements in storage order, where elements 3, 7 and 11 hold the translation that
// place_camera writes.
std::vector<float> floats(const mat4_t& m)
{
    return std::vector<float>(m.m, m.m + 16);
}

::testing::AssertionResult near(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Lists of different lengths count as unequal, and the loop is then not entered, so the
    // shorter one is not read past its end.
    bool same = actual.size() == expected.size();
    // The tolerance is absolute, 0.00001 for each component. A NaN fails too, because a comparison
    // with it is false.
    for (size_t i = 0; same && i < actual.size(); ++i) same = std::fabs(actual[i] - expected[i]) <= 1e-5f;
    if (same) return ::testing::AssertionSuccess();
    std::string text = "got";
    for (float f : actual) text += " " + std::to_string(f);
    text += ", expected";
    for (float f : expected) text += " " + std::to_string(f);
    return ::testing::AssertionFailure() << text;
}

// Factors of 1 leave the light's colours as they are, so a result shows the light and the effect's
// own arithmetic alone.
const char* const WHITE = "ambient : { 1, 1, 1, 1 } diffuse : { 1, 1, 1, 1 } specular : { 1, 1, 1, 1 }";

// Gives the sun simple colours, so that the expected products can be worked out by hand. The tests
// change single packets from there.
class values : public fx_world {
protected:
    void SetUp() override
    {
        fx_world::SetUp();
        if (HasFatalFailure()) return;
        vek4pp_scene_light_u& sun = *pp_global_scene_light;
        // With no ambient light of its own, whatever the flat effects show as ambient must have
        // come from the diffuse light.
        sun.ambient = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        sun.diffuse = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
        sun.specular = vec4_t(0.5f, 0.5f, 0.5f, 1.0f);
        sun.environment = vec4_t(0.5f, 0.25f, 1.0f, 1.0f);
    }
    // Loads the effect for the path and runs its first pass's per-draw steps for a proto of
    // a material with the keys given.
    void draw(const char* effect_class, uint32_t flags, const std::string& material_keys,
              const char* pass = "default", gfx_path_t path = GFX_PATH_ARB2)
    {
        vek4_effect_pass_u* p = pass_of(load_effect(effect_class, flags, path, {pass}));
        ASSERT_NE(p, nullptr);
        p->pre_parametrize(*proto(material(material_keys)));
    }
    // The camera at the world position (rotation none).
    static void place_camera(float x, float y, float z)
    {
        // The inverse matrix carries the position and the matrix its negation. Negating is enough
        // for the two to be inverses only because there is no rotation: (25, 3, -37) gives -25,
        // -3, 37.
        pp_camera_u& camera = *pp_global_camera;
        matrix_set_identity(&camera.matrix_inv);
        camera.matrix_inv.m[3] = x;
        camera.matrix_inv.m[7] = y;
        camera.matrix_inv.m[11] = z;
        matrix_set_identity(&camera.matrix);
        camera.matrix.m[3] = -x;
        camera.matrix.m[7] = -y;
        camera.matrix.m[11] = -z;
    }
};

// With a factor of 0.4 the ambient is 0 + 1 * 0.4 = 0.4, and the diffuse and specular become 0.
// With the factor at 1 the whole diffuse light moves into the ambient.
TEST_F(values, flat_effects_add_the_flat_factor_of_the_diffuse_light_to_the_ambient)
{
    draw("vek4_untextured", 0x1, WHITE);
    EXPECT_TRUE(near(floats(fx_values.sun_ambient), {0.4f, 0.4f, 0.4f, 0.4f}));
    EXPECT_TRUE(near(floats(fx_values.sun_diffuse), {0, 0, 0, 0}));
    EXPECT_TRUE(near(floats(fx_values.sun_specular), {0, 0, 0, 0}));
    cvar_t* variable = cvar_get("fx_flat_factor");
    ASSERT_NE(variable, nullptr);
    EXPECT_STREQ(variable->get_string(), "0.4");
    ASSERT_TRUE(variable->set("1"));
    draw("vek4_untextured", 0x1, WHITE);
    EXPECT_TRUE(near(floats(fx_values.sun_ambient), {1, 1, 1, 1}));
    // Text that is no number is still accepted and gives 0. The float follows the variable at
    // once, so no draw is needed before reading it.
    ASSERT_TRUE(variable->set("not a number"));
    EXPECT_EQ(fx_flat_factor, 0.0f);
}

// Light times material: the ambient is 0.2 * 0.5 = 0.1. Paint multiplies in when both the 0x2 flag
// and use_color are set, giving 0.1 * (0.5, 1, 0) = (0.05, 0.1, 0). The specular is not painted,
// and its fourth component carries the shininess.
TEST_F(values, light_colours_take_the_material_the_shininess_and_the_paint)
{
    pp_global_paint->color = vec4_t(0.5f, 1.0f, 0.0f, 1.0f);
    const char* const material_keys = "ambient : { 0.5, 0.5, 0.5, 1 } diffuse : { 1, 0.5, 1, 1 } "
                                      "specular : { 1, 1, 1, 1 } shininess : 20";
    pp_global_scene_light->ambient = vec4_t(0.2f, 0.2f, 0.2f, 1.0f);
    const struct {
        uint32_t flags;
        bool use_color;
        std::vector<float> ambient, diffuse;
    } cases[] = {
        {0x0, true, {0.1f, 0.1f, 0.1f, 1}, {1, 0.5f, 1, 1}},
        {0x2, false, {0.1f, 0.1f, 0.1f, 1}, {1, 0.5f, 1, 1}},
        {0x2, true, {0.05f, 0.1f, 0, 1}, {0.5f, 0.5f, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.use_color ? " painted" : ""));
        pp_global_paint->use_color = c.use_color;
        draw("vek4_single_textured", c.flags, material_keys);
        EXPECT_TRUE(near(floats(fx_values.sun_ambient), c.ambient));
        EXPECT_TRUE(near(floats(fx_values.sun_diffuse), c.diffuse));
        EXPECT_TRUE(near(floats(fx_values.sun_specular), {0.5f, 0.5f, 0.5f, 20}));
    }
    vek4pp_truck_light_u& truck = *pp_global_truck_light;
    truck.diffuse = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    pp_global_paint->use_color = false;
    // The truck light goes through the same products: white light leaves the material's diffuse,
    // and the shininess again lands in the specular's fourth component.
    draw("vek4_single_textured", 0x0, material_keys);
    EXPECT_TRUE(near(floats(fx_values.truck_diffuse), {1, 0.5f, 1, 1}));
    EXPECT_EQ(fx_values.truck_specular.w, 20.0f);
}

// From 0.8, the bit 0x8 alone halves the density to 0.4, 0x4 alone leaves it, and the two together
// take an eighth, 0.1. The packet's colour is not black, so the zeros cannot have come from it.
TEST_F(values, fog_towards_black_scales_the_density_by_the_fog_bits)
{
    pp_global_fog->fog_data = vec4_t(0.3f, 0.4f, 0.5f, 0.8f);
    const struct {
        uint32_t flags;
        float density;
    } cases[] = {{0x0, 0.8f}, {0x4, 0.8f}, {0x8, 0.4f}, {0xC, 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        draw("vek4_untextured", c.flags, WHITE);
        EXPECT_TRUE(near(floats(fx_values.black_fog_color), {0, 0, 0, c.density}));
    }
}

// The scale is one over the tile size, and the offset is minus the camera's whole tiles, cut
// towards zero: 25 / 10 = 2.5 gives -2, and -37 / 10 = -3.7 gives 3, not 4. The second axis
// follows z, not y. A size of zero, infinity or NaN falls back to scale 1 and offset 0.
TEST_F(values, texture_generation_snaps_to_whole_tiles_around_the_camera)
{
    const struct {
        float x, z;
        const char* tiles;
        float tile_x;  // replaces the x tile size after loading when not 0 (values no text can hold)
        std::vector<float> gen_x, gen_y;
    } cases[] = {
        {25, -37, "aux [0] : { 10, 10 }", 0, {0.1f, 0, 0, -2}, {0, 0, 0.1f, 3}},
        {25, 4, "aux [0] : { 10, 2 }", 0, {0.1f, 0, 0, -2}, {0, 0, 0.5f, -2}},
        {25, 4, "aux [0] : { 0, 4 }", 0, {1, 0, 0, 0}, {0, 0, 0.25f, -1}},
        {25, 4, "aux [0] : { 1, 4 }", INFINITY, {1, 0, 0, 0}, {0, 0, 0.25f, -1}},
        {25, 4, "aux [0] : { 1, 4 }", NAN, {1, 0, 0, 0}, {0, 0, 0.25f, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tiles);
        place_camera(c.x, 3.0f, c.z);
        // The steps of draw are written out here because the material has to be changed between
        // its loading and the per-draw steps.
        vek4_effect_pass_u* p = pass_of(load_effect("vek4_single_textured", 0x20, GFX_PATH_ARB2, {"default"}));
        ASSERT_NE(p, nullptr);
        c_item_t* item = material(c.tiles);
        if (c.tile_x != 0.0f || std::isnan(c.tile_x)) static_cast<material_t*>(item->data)->aux[0].x = c.tile_x;
        p->pre_parametrize(*proto(item));
        EXPECT_TRUE(near(floats(fx_values.texgen_gen_x[0]), c.gen_x));
        EXPECT_TRUE(near(floats(fx_values.texgen_gen_y[0]), c.gen_y));
    }
}

TEST_F(values, transforms_are_the_cores_products)
{
    place_camera(1.0f, 2.0f, 3.0f);
    pp_camera_u& camera = *pp_global_camera;
    // Not a real projection. The elements run from -1.5 to 2.5 and are not symmetric (element 1 is
    // -0.5, element 4 is 2.5), so a transposed matrix would give another product.
    for (unsigned i = 0; i < 16; ++i) camera.projection.m[i] = float(i % 5) - 1.5f;
    matrix_set_rotate(&pp_global_model->matrix, vec3_t(0.3f, 0.2f, 0.1f));
    pp_global_model->matrix.m[3] = 7.0f;
    draw("vek4_untextured", 0, WHITE);
    mat4_t mv, mvp;
    // The order is model, camera, projection. Matrix products do not commute, so exchanging the
    // arguments would change the result.
    mult_matrix_matrix(&mv, pp_global_model->matrix, camera.matrix);
    mult_matrix_matrix(&mvp, mv, camera.projection);
    EXPECT_TRUE(near(floats(fx_values.mv_matrix), floats(mv)));
    EXPECT_TRUE(near(floats(fx_values.mvp_matrix), floats(mvp)));
}

TEST_F(values, environment_reflects_through_the_camera_rotation_in_the_material_specular)
{
    place_camera(10.0f, 20.0f, 30.0f);
    matrix_set_rotate(&pp_global_camera->matrix_inv, vec3_t(0.0f, 0.5f, 0.0f));
    // Copied before the position goes back into elements 3 and 11, so the expected matrix lacks
    // the 10 and 30 that the effect has to leave out.
    mat4_t rotation = pp_global_camera->matrix_inv;
    pp_global_camera->matrix_inv.m[3] = 10.0f;
    pp_global_camera->matrix_inv.m[11] = 30.0f;
    draw("vek4_double_textured_env", 0, "specular : { 0.5, 1, 1, 1 }");
    EXPECT_TRUE(near(floats(fx_values.env_matrix[1]), floats(rotation)));
    // The sun's environment colour times the material's specular: 0.5 * 0.5 = 0.25, 0.25 * 1 =
    // 0.25 and 1 * 1 = 1.
    EXPECT_TRUE(near(floats(fx_values.environment_color[1]), {0.25f, 0.25f, 1, 1}));
}

// The 9 in the third place of aux [1] must not get through, as the distances end in 0. The tile
// size of 8 gives the scale 0.125, and the camera's x of 5 is less than one tile, so the offset is
// 0.
TEST_F(values, water_takes_its_values_from_the_auxiliary_vectors_and_the_camera)
{
    place_camera(5.0f, 6.0f, 7.0f);
    draw("vek4_water", 0x20,
         "aux [0] : { 8, 8 } aux [1] : { 100, 400, 9 } aux [2] : { 0.1, 0.2, 0.3, 9 } aux [3] : { 0.7, 0.8, 0.9 }");
    EXPECT_TRUE(near(floats(fx_values.water_eye_position), {5, 6, 7}));
    EXPECT_TRUE(near(floats(fx_values.water_fog_distances), {100, 400, 0}));
    EXPECT_TRUE(near(floats(fx_values.water_color), {0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(near(floats(fx_values.horizon_color), {0.7f, 0.8f, 0.9f}));
    EXPECT_TRUE(near(floats(fx_values.texgen_gen_x[0]), {0.125f, 0, 0, 0}));
}

// The specular is 0.5 * 1 * 2 = 1, while the shininess of 30 in the fourth component is not
// doubled. The paint colour needs both the 0x800 flag and use_color, and is white otherwise.
TEST_F(values, triple_textured_environment_doubles_the_specular_and_paints_from_the_packet)
{
    pp_global_paint->color = vec4_t(0.5f, 0.6f, 0.7f, 1.0f);
    const struct {
        uint32_t flags;
        bool use_color;
        std::vector<float> paint;
    } cases[] = {
        {0x800, true, {0.5f, 0.6f, 0.7f, 1}},
        {0x800, false, {1, 1, 1, 1}},
        {0x0, true, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.use_color ? " used" : ""));
        pp_global_paint->use_color = c.use_color;
        draw("vek4_triple_textured_env", c.flags, std::string(WHITE) + " shininess : 30");
        EXPECT_TRUE(near(floats(fx_values.sun_specular), {1, 1, 1, 30}));
        EXPECT_TRUE(near(floats(fx_values.paint_color), c.paint));
    }
}

// One slot holds a packet of the wrong class and another holds none. Both fall back to the global
// packet, as the density 0.8 * 0.5 = 0.4 shows for the fog.
TEST_F(values, a_slot_of_another_class_reads_the_global_default_and_warns_once)
{
    pp_global_fog->fog_data = vec4_t(0, 0, 0, 0.8f);
    pp_array_t wrong;
    ASSERT_TRUE(wrong.set(PP_SLOT_FOG, pp_global_paint.get()));
    ASSERT_TRUE(wrong.set(PP_SLOT_CAMERA, nullptr));
    vek4_effect_pass_u* p = pass_of(load_effect("vek4_untextured", 0x8, GFX_PATH_ARB2, {"default"}));
    ASSERT_NE(p, nullptr);
    r_proto_t* drawn = proto(material(WHITE), &wrong);
    capture_log_t log;
    p->pre_parametrize(*drawn);
    // The second run must add no message: two bad slots over two draws still leave two warnings,
    // not four.
    p->pre_parametrize(*drawn);
    EXPECT_TRUE(near(floats(fx_values.black_fog_color), {0, 0, 0, 0.4f}));
    std::vector<std::string> warnings = messages(log, message_t::TYPE_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("no camera packet in slot 0"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("no fog packet in slot 2"), std::string::npos) << warnings[1];
    wrong.release_all();
}

}  // namespace
}  // namespace zelvo

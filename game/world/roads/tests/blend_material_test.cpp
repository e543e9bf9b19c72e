// The blend materials: effects, textures, generation parameters and averaged colours.
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/blend_materials.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/material.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// Fixture that builds pairs of source materials with known values, so that each test can work out
// by hand what the blend of the two must hold.
class blend_materials : public road_segment_world {
protected:
    // A fresh material with the texture (null: none), colours scaled by k and shininess.
    resource_tie_t<material_u> source(c_item_t* texture, float k, float shininess, float tile)
    {
        resource_tie_t<material_u> made = create_material();
        material_t* data = data_of(made.get());
        if (texture) {
            // Storing the bare pointer in the slot counts nothing, so the reference for it is
            // taken here.
            texture->add_ref();
            data->textures[0] = texture;
        }
        // Each colour uses k in its own way: grey, doubled in red, green, blue. A blend that mixed
        // up two of the colours would therefore fail the comparisons.
        data->ambient = vec4_t{k, k, k, 1};
        data->diffuse = vec4_t{2 * k, 0, 0, 1};
        data->specular = vec4_t{0, k, 0, 1};
        data->emission = vec4_t{0, 0, k, 1};
        data->shininess = shininess;
        data->aux[0] = vec4_t{tile, tile, 0, 0};
        return made;
    }
    static material_t* data_of(material_u* material) { return static_cast<material_t*>(material->item->data); }
    static bool near(const vec4_t& a, const vec4_t& b)
    {
        // The averages are computed in floating point, so components are compared within 1e-6 and
        // not for equality.
        for (unsigned i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > 1e-6f) return false;
        return true;
    }
};

TEST_F(blend_materials, the_transition_takes_the_second_texture_the_mask_and_the_first_with_averaged_colours)
{
    c_item_t* tex_a = material("t0")->item;
    c_item_t* tex_b = material("t1")->item;
    struct case_t {
        bool second_textured;
        c_item_t* texture0;
    };
    // The second case leaves b without a texture; a's texture is then expected in slot 0 as well
    // as in slot 2.
    for (const case_t& c : {case_t{true, tex_b}, case_t{false, tex_a}}) {
        const resource_tie_t<material_u> a = source(tex_a, 0.2f, 10.0f, 4.0f);
        const resource_tie_t<material_u> b = source(c.second_textured ? tex_b : nullptr, 0.6f, 30.0f, 8.0f);
        const resource_tie_t<material_u> made = create_road_transition_material(a.get(), b.get(), mask(1));
        ASSERT_TRUE(made);
        const material_t* out = data_of(made.get());
        EXPECT_EQ(out->effect, r_effect_get(string(BLEND_TRANSITION_EFFECT)));
        EXPECT_EQ(out->textures[0], c.texture0) << "second textured " << c.second_textured;
        EXPECT_EQ(out->textures[1], mask(1));
        EXPECT_EQ(out->textures[2], tex_a);
        // Halfway between the sources: ambient (0.2 + 0.6) / 2 = 0.4, and diffuse, stored as 2k,
        // (0.4 + 1.2) / 2 = 0.8. Alpha is 1 in both and stays 1.
        EXPECT_TRUE(near(out->ambient, vec4_t{0.4f, 0.4f, 0.4f, 1}));
        EXPECT_TRUE(near(out->diffuse, vec4_t{0.8f, 0, 0, 1}));
        EXPECT_TRUE(near(out->specular, vec4_t{0, 0.4f, 0, 1}));
        EXPECT_TRUE(near(out->emission, vec4_t{0, 0, 0.4f, 1}));
        // (10 + 30) / 2 = 20.
        EXPECT_FLOAT_EQ(out->shininess, 20.0f);
    }
    // Checked after both cases, so a second material without a texture must not log anything
    // either.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(blend_materials, the_terrain_blend_layers_the_second_texture_over_the_first)
{
    c_item_t* tex_a = material("t0")->item;
    c_item_t* tex_b = material("t1")->item;
    struct case_t {
        bool both_generated;
        bool second_textured;
        const char* effect;
        c_item_t* texture1;
        float tile1;
    };
    // The tiling goes with the texture: when the second material has none, layer 1 is expected to
    // take the first one's texture and its tile of 4, not the 8 set on the second. The flag for
    // two generated sources changes only the expected effect.
    const case_t cases[] = {
        {false, true, BLEND_TERRAIN_EFFECT, tex_b, 8.0f},
        {true, true, BLEND_TERRAIN_BOTH_EFFECT, tex_b, 8.0f},
        {false, false, BLEND_TERRAIN_EFFECT, tex_a, 4.0f},
    };
    for (const case_t& c : cases) {
        const resource_tie_t<material_u> a = source(tex_a, 0.2f, 10.0f, 4.0f);
        const resource_tie_t<material_u> b = source(c.second_textured ? tex_b : nullptr, 0.6f, 30.0f, 8.0f);
        const resource_tie_t<material_u> made = create_terrain_blend_material(a.get(), b.get(), c.both_generated);
        ASSERT_TRUE(made);
        const material_t* out = data_of(made.get());
        EXPECT_EQ(out->effect, r_effect_get(string(c.effect))) << c.effect;
        EXPECT_EQ(out->textures[0], tex_a);
        EXPECT_EQ(out->textures[1], c.texture1) << c.effect << " second textured " << c.second_textured;
        EXPECT_TRUE(near(out->aux[0], vec4_t{4, 4, 0, 0}));
        EXPECT_TRUE(near(out->aux[1], vec4_t{c.tile1, c.tile1, 0, 0}));
        EXPECT_TRUE(near(out->ambient, vec4_t{0.4f, 0.4f, 0.4f, 1}));
        // The sources have green specular parts of 0.2 and 0.6, so an average would give 0.4; this
        // blend must clear the colour instead, alpha included.
        EXPECT_TRUE(near(out->specular, vec4_t{0, 0, 0, 0})) << "a terrain blend's specular colour";
        EXPECT_FLOAT_EQ(out->shininess, 20.0f);
    }
}

// The fixture without the effect of the shoulders.
class blend_without_effect : public blend_materials {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is already false when
    // set-up starts.
    blend_without_effect() { with_terrain_effect = false; }
};

TEST_F(blend_without_effect, a_missing_effect_is_reported_and_the_material_still_made)
{
    const resource_tie_t<material_u> a = source(material("t0")->item, 0.2f, 10.0f, 4.0f);
    // Drops what was logged up to here, so the message looked for below can only come from the
    // blend call.
    log.clear();
    const resource_tie_t<material_u> made = create_terrain_blend_material(a.get(), nullptr, false);
    // A missing effect is no reason to fail: the material must exist with a null effect and its
    // other values filled in.
    ASSERT_TRUE(made);
    EXPECT_EQ(data_of(made.get())->effect, nullptr);
    EXPECT_TRUE(log.contains("Can not create the effect 'vek.dif.weight.dif.tg1.fx'"));
    EXPECT_EQ(data_of(made.get())->textures[1], material("t0")->item) << "the first texture in both layers";
    // The first material has 10, so a result of 55 means the absent second counts as 100: (10 +
    // 100) / 2.
    EXPECT_FLOAT_EQ(data_of(made.get())->shininess, 55.0f) << "halfway to the default of a missing second";
}

}  // namespace
}  // namespace zelvo

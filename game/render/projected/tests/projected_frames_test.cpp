// A projected shadow and a clipped decal drawn for real: a ground segment, flat on the left
// and rising on the right, drawn with a world effect; a projector above the flat part
// throws the shadow texture onto a copy of the ground's proto; a lamp's glow decal is cut
// from the ground's mesh set on the slope.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/engine_api.h"
#include "game/render/decals/decal_mesh.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/packets/global_packets.h"
#include "game/render/projected/projected_texture.h"
#include "game/render/testing/render_fixture.h"
#include "game/render/testing/render_ground.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

constexpr unsigned CELLS = 10;

// The ground's height: flat left of x = 0, rising by a half on the right.
float ground_height(float x)
{
    return x > 0.0f ? 0.5f * x : 0.0f;
}

class projected_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/render/projected/tests/reference"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_scene_light->set_direction(vec3_t(0.3f, -0.8f, -0.4f));
        pp_global_scene_light->ambient = vec4_t(0.45f, 0.45f, 0.45f, 0.0f);
        pp_global_scene_light->diffuse = vec4_t(0.7f, 0.7f, 0.7f, 0.0f);
        placement_t camera;
        camera.position = vec3_t(0.0f, 9.0f, 3.0f);
        camera.rotation.set(vec3_t(1.0f, 0.0f, 0.0f), -58.0f);
        place_camera(camera);
        build_ground();
    }
    void TearDown() override
    {
        decal.reset();
        if (projector) unit_base_t::release_owned(projector);
        projector = nullptr;
        ground.clear();
        render_fixture::TearDown();
    }

    // One slot of (CELLS + 1)^2 vertices over x -5..5, z -10..0, lit from above, drawn with
    // the sample checker.
    void build_ground()
    {
        ASSERT_TRUE(ground.build(CELLS, CELLS, [](unsigned c, unsigned r) {
            segment_vertex_t v;
            const float x = -5.0f + float(c), z = -10.0f + float(r);
            v.position = vec3_t(x, ground_height(x), z);
            v.normal = x > 0.0f ? vec3_t(-0.447214f, 0.894427f, 0.0f) : vec3_t(0.0f, 1.0f, 0.0f);
            v.colour = 0xFFFFFFFF;
            v.u = float(c) * 0.25f;
            v.v = float(r) * 0.25f;
            return v;
        }, "/material/sample/checker.mat"));
    }

    // The world-to-texture matrix of a projector looking straight down on the square of
    // side 2 r around (x, z): u along x, v along z, q 1.
    static mat4_t projection_over(float x, float z, float r)
    {
        mat4_t m{};
        m[0] = 0.5f / r;
        m[3] = 0.5f - 0.5f * x / r;
        m[6] = 0.5f / r;
        m[7] = 0.5f - 0.5f * z / r;
        m[15] = 1.0f;
        return m;
    }

    render_ground_t ground;
    projected_texture_u* projector = nullptr;
    std::unique_ptr<decal_mesh_t> decal;
};

TEST_F(projected_frames, a_projected_shadow_on_the_ground_and_a_decal_cut_onto_the_slope)
{
    capture_log_t log;
    ground.queue();
    draw(vec4_t(0.2f, 0.4f, 0.8f, 1.0f));
    const screen_image_t bare = last_frame;

    projector = static_cast<projected_texture_u*>(projected_texture_u::create_instance(unit_system_t::get_default()));
    projector->add_ref();
    projector->set_owned(true);
    projector->set_material("/material/decal/proj_shadow.mat");
    projector->offer_segment(&ground.segment);
    ASSERT_EQ(projector->get_copy_count(), 1u);

    kdop_tree_t tree;
    ASSERT_TRUE(tree.add_mesh(uint32_t(ground.vertices.size()), ground.vertices.data(), uint32_t(ground.indices.size()),
                              ground.indices.data(), -1,
                              sizeof(segment_vertex_t)));
    quat_t heading;
    heading.set(vec3_t(0.0f, 1.0f, 0.0f), 30.0f);
    decal.reset(tree.project_decal(vec3_t(2.5f, 1.25f, -5.5f), vec3_t(1.6f, 2.5f, 1.6f), heading));
    ASSERT_NE(decal, nullptr);
    const resource_tie_t<material_u> glow = get_material("/material/decal/lamp_glow.mat");
    ASSERT_TRUE(glow);
    decal->get_proto()->set_material(glow.get());

    ground.queue();
    projector->queue_render(projection_over(-2.5f, -5.5f, 2.0f));
    gfx_queue_proto(decal->get_proto());
    draw(vec4_t(0.2f, 0.4f, 0.8f, 1.0f));
    expect_golden("projected_decals");

    // The shadow darkens the flat part and the glow lights the slope; the rest stays.
    int darker = 0, lighter = 0;
    for (size_t i = 0; i + 2 < bare.rgb.size(); i += 3) {
        const int before = bare.rgb[i] + bare.rgb[i + 1] + bare.rgb[i + 2];
        const int after = last_frame.rgb[i] + last_frame.rgb[i + 1] + last_frame.rgb[i + 2];
        darker += after < before - 30 ? 1 : 0;
        lighter += after > before + 30 ? 1 : 0;
    }
    EXPECT_GT(darker, 100);
    EXPECT_GT(lighter, 50);
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop

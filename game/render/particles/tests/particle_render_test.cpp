// Particle geometry: each particle's copy of the quad in eye space, turned and sized, the
// indices offset by the copies before it, the proto queued only when something was
// written, and relative space drawn through the generator's own frame.
#include <gtest/gtest.h>

#include <cmath>

#include "game/render/particles/tests/particle_world.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

class particle_geometry : public particle_world {
protected:
    void SetUp() override
    {
        particle_world::SetUp();
        if (HasFatalFailure()) return;
        gfx_camera_push();
        // The camera: the world moved by (-1, -2, -10) into eye space.
        mat4_t m, inverse;
        matrix_set_translate(&m, vec3_t(-1, -2, -10));
        matrix_set_translate_inv(&inverse, vec3_t(-1, -2, -10));
        gfx_camera_load(m, inverse);
    }
    void TearDown() override
    {
        gfx_camera_pop();
        particle_world::TearDown();
    }

    // Every written vertex and index against the formula, from the particles' records
    // and the matrix that takes a particle's position into eye space.
    void expect_copies(const particle_gen_u* gen, const mat4_t& to_eye)
    {
        const std::vector<particle_t> list = particles(gen);
        ASSERT_EQ(gen->get_vertex_count(), 4u * list.size());
        ASSERT_EQ(gen->get_index_count(), 6u * list.size());
        for (size_t k = 0; k < list.size(); ++k) {
            SCOPED_TRACE(k);
            const particle_t& p = list[k];
            vec3_t centre;
            _mult_point_matrix_fast(&centre, &p.position, to_eye, 1, sizeof(vec3_t), sizeof(vec3_t));
            const float c = std::cos(p.angle), s = std::sin(p.angle);
            for (unsigned v = 0; v < 4; ++v) {
                const particle_vertex_t& out = gen->get_vertices()[4 * k + v];
                const float x = PARTICLE_QUAD[3 * v] * p.size.x, y = PARTICLE_QUAD[3 * v + 1] * p.size.y;
                EXPECT_NEAR(out.position[0], centre.x + c * x - s * y, 1e-5f);
                EXPECT_NEAR(out.position[1], centre.y + s * x + c * y, 1e-5f);
                EXPECT_NEAR(out.position[2], centre.z + PARTICLE_QUAD[3 * v + 2], 1e-5f);
                EXPECT_EQ(out.color, p.color);
                EXPECT_EQ(out.texcoord[0], 0.25f * float(v));
                EXPECT_EQ(out.texcoord[1], 1.0f - 0.25f * float(v));
            }
            for (unsigned i = 0; i < 6; ++i)
                EXPECT_EQ(gen->get_indices()[6 * k + i], PARTICLE_QUAD_INDICES[i] + 4 * k);
        }
    }
};

TEST_F(particle_geometry, each_particle_is_a_turned_sized_copy_of_the_quad_in_eye_space)
{
    particle_gen_u* gen = new_generator();
    gen->live_rotation = 3.0f;
    gen->particle_size_var = vec2_t(0.4f, 0.2f);
    particle_set_u* set = new_set({gen}, placement_t(vec3_t(5, 0, 0), quat_t()), true);

    set->queue_render();
    EXPECT_TRUE(take_queued().empty()) << "nothing written, nothing queued";

    for (int f = 0; f < 20; ++f) gen->update(1.0f / 60.0f, true);
    ASSERT_EQ(gen->get_particle_count(), 3u);
    set->queue_render();
    const std::vector<r_proto_t*> queued = take_queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], gen->get_proto());
    EXPECT_EQ(queued[0]->material, material->item) << "the model's first material";
    expect_copies(gen, gfx_camera_matrix());
    EXPECT_NE(particles(gen)[1].angle, 0.0f) << "the particles turn";

    // The proto's packets read the block: strided formats and the constant normal.
    const r_packet_t* vertices = gen->get_proto()->vpacket[0];
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(*vertices->vertex_fibres->fibres[0].format, 0x00180306u);
    EXPECT_EQ(*vertices->vertex_fibres->fibres[3].format, 0x01180401u);
    EXPECT_EQ(*vertices->vertex_fibres->fibres[8].format, 0x00180206u);
    EXPECT_EQ(*vertices->vertex_fibres->fibres[2].format, 0x02000306u);
    uintptr_t scratch = 0;
    const auto* normal = reinterpret_cast<const float*>(*vertices->vertex_fibres->fibres[2].fetch(&scratch, vertices));
    EXPECT_EQ(vec3_t(normal[0], normal[1], normal[2]), vec3_t(0, 1, 0));
    EXPECT_EQ(*vertices->vertex_fibres->fibres[3].fetch(&scratch, vertices),
              reinterpret_cast<uintptr_t>(gen->get_vertices()) + 12);
    EXPECT_EQ(vertices->vertex_fibres->count(vertices), 12u);
    EXPECT_EQ(gen->get_proto()->ipacket->index_fibres->count(gen->get_proto()->ipacket), 18u);
}

TEST_F(particle_geometry, relative_particles_live_in_the_generators_own_frame)
{
    particle_gen_u* gen = new_generator();
    gen->relative_space = true;
    gen->gen_pos = vec3_t(0, 0, 2);
    gen->particle_displacement = vec3_t(0, 0, 0);
    const quat_t turn(0.7071068f, 0.0f, 0.7071068f, 0.0f);  // 90 degrees about y
    particle_set_u* set = new_set({gen}, placement_t(vec3_t(5, 0, 0), turn), true);
    gen->update(0.0f, true);
    const std::vector<particle_t> list = particles(gen);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].position, vec3_t(0, 0, 0)) << "born at the generator's origin, gen_pos applied once";
    EXPECT_EQ(list[0].velocity, vec3_t(0, 1, 0)) << "in the generator's frame";

    set->queue_render();
    take_queued();
    mat4_t to_eye;
    mult_matrix_matrix_no(&to_eye, gen->get_node().get_matrix(), gfx_camera_matrix());
    expect_copies(gen, to_eye);
    // The generator's origin: the set at (5, 0, 0) turned, gen_pos (0, 0, 2) turned to
    // (2, 0, 0), then the camera.
    const particle_vertex_t& first = gen->get_vertices()[0];
    EXPECT_NEAR(first.position[0], 5 + 2 - 1 - 1.0f, 1e-5f) << "quad vertex 0 at x -1";
    EXPECT_NEAR(first.position[2], -10.0f, 1e-5f);
}

}  // namespace
}  // namespace zelvo

// The world controller's batches on the host's graphics front end and the recording
// context: flares faded and placed, the flare flush, vegetation turned to the camera and
// grouped by material, segments withdrawn, the far-to-near sort and its repair, and the
// 16-bit limit of one batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "game/engine_api.h"
#include "game/management/flare_batch.h"
#include "game/management/vegetation_batches.h"
#include "game/model/model_template.h"
#include "game/model/testing/piece_model.h"
#include "platform/os/os_library.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// Four corners as x, y, z triples: a quad 2 wide and 2 high that stands on y = 0 and is centred on
// x = 0. Its two triangles share the diagonal from corner 0 to corner 2.
const std::vector<float> QUAD = {-1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0};
const std::vector<uint16_t> QUAD_INDICES = {0, 1, 2, 0, 2, 3};

// Compares exactly, which suits values that are copied or computed by the same expression. Results
// that pass through a rotation or a normalised direction are compared with a tolerance instead.
bool same(const float* at, const vec3_t& v)
{
    return at[0] == v.x && at[1] == v.y && at[2] == v.z;
}

// Gives each test two materials of one effect whose render queue can be counted. Tests get their
// models from free_model or vegetation_model, and TearDown releases both kinds.
class batches : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        // The engine's function table is bound to the test program itself, so engine calls reach
        // the functions linked into it.
        engine_api_bind(os_library_open_program());
        system = new unit_system_t(bank);
        ASSERT_TRUE(system->is_usable());
        effect = make_effect("qe", 1);
        ASSERT_NE(effect, nullptr);
        queue = gfx_queue_alloc();
        // With the queue attached to the effect, draws made with either material land in it, and
        // queued() can count them.
        effect->queue = queue;
        // Both files describe the same material but load as two units. Batches are therefore told
        // apart by the material unit and not by its effect or content.
        write("/m/a.mat", "material : \"qe\" { }");
        write("/m/b.mat", "material : \"qe\" { }");
        material_a = get_material("/m/a.mat");
        material_b = get_material("/m/b.mat");
        ASSERT_TRUE(material_a && material_b);
        // The batches keep the address of this array, so it has to outlive their drawing.
        parameters.append(nullptr);
    }
    void TearDown() override
    {
        // The pointer is cleared after the release, so no record is left holding a unit that was
        // given up.
        for (vegetation_model_t& record : records) {
            unit_base_t::release_owned(record.cache_unit);
            record.cache_unit = nullptr;
        }
        records.clear();
        for (piece_model_u* model : free_models) unit_base_t::release_owned(model);
        // The queue is emptied while the materials and the effect still exist, because queued
        // draws hold references to them through their protos. It is then detached from the effect
        // before it is freed, or the effect would keep a pointer to freed memory.
        gfx_queue_flush(queue);
        effect->queue = nullptr;
        gfx_queue_free(queue);
        material_a.reset();
        material_b.reset();
        // The collection runs before the unit system is deleted, so that the released models go
        // while their system still exists.
        unit_system_t::clean_garbage();
        delete system;
        render_world::TearDown();
    }

    piece_model_u* new_model(const std::vector<float>& xyz, const std::vector<uint16_t>& indices, material_u* m)
    {
        auto* model = static_cast<piece_model_u*>(piece_model_u::create_instance(system));
        model->add_ref();
        model->set_owned(true);
        model->set_geometry(xyz, indices, m);
        return model;
    }
    // A model the test releases itself (flare geometry).
    piece_model_u* free_model(const std::vector<float>& xyz, const std::vector<uint16_t>& indices)
    {
        free_models.push_back(new_model(xyz, indices, material_a.get()));
        return free_models.back();
    }
    // A vegetation model record holding a new model unit; its index.
    uint32_t vegetation_model(const std::vector<float>& xyz, const std::vector<uint16_t>& indices, material_u* m)
    {
        records.emplace_back();
        records.back().cache_unit = new_model(xyz, indices, m);
        return static_cast<uint32_t>(records.size() - 1);
    }
    // Builds the view again on each call, because adding a record can move the vector's storage. A
    // pointer taken before a later vegetation_model call shows the old data and count.
    vegetation_models_t* models()
    {
        models_.data = records.data();
        models_.count = static_cast<int32_t>(records.size());
        return &models_;
    }
    unsigned queued() const { return queue->get_count(); }

    unit_bank_t bank;
    unit_system_t* system = nullptr;
    effect_u* effect = nullptr;
    r_queue_t* queue = nullptr;
    resource_tie_t<material_u> material_a, material_b;
    array_dyn_t<unit_base_t*> parameters;
    std::vector<vegetation_model_t> records;
    std::vector<piece_model_u*> free_models;

private:
    vegetation_models_t models_;
};

// --- flares ---

mat4_t translation(const vec3_t& t)
{
    mat4_t m;
    matrix_set_translate(&m, t);
    return m;
}

// Flares are full up to 300 and gone at 400, and the fade follows the squared distance: at 350 it
// is (160000 - 122500) / (160000 - 90000) = 0.536, and 255 times that gives 136. A directional
// flare is also scaled by the cosine of its angle: 60 degrees gives 0.5 and so 127. A flare faded
// to zero is not queued, nor is one at distance 0, where there is no direction to the camera.
TEST_F(batches, flares_fade_with_distance_and_direction)
{
    const struct {
        const char* name;
        float distance;
        bool is_directional;
        float angle;  // degrees between the flare's forward axis and the way to the camera
        bool is_queued;
        uint32_t grey;
    } cases[] = {
        {"350 head-on", 350, false, 0, true, 136},   {"300 not faded", 300, false, 0, true, 255},
        {"400 faded to 0", 400, false, 0, false, 0}, {"401 cut", 401, false, 0, false, 0},
        {"from behind", 200, true, 180, false, 0},   {"60 degrees at 200", 200, true, 60, true, 127},
        {"at the camera", 0, false, 0, false, 0},
    };
    piece_model_u* quad = free_model(QUAD, QUAD_INDICES);
    const vec3_t camera(5, 1, 2);
    const vec3_t shift(1, 2, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flare_batch_t flares;
        ASSERT_TRUE(flares.create(material_a.get(), &parameters));
        const vec3_t position = camera + vec3_t(0, 0, -c.distance);
        // The forward axis (0, 0, -1) of the rotation turned c.angle away from the camera's
        // direction (0, 0, 1) about y.
        const float radians = (180.0f - c.angle) * 3.14159265f / 180.0f;
        // An angle of 0 passes (0, 0, 1), straight at the camera, and 180 passes (0, 0, -1),
        // straight away. For 60 degrees the vector is about (0.87, 0, 0.5), whose z is the cosine
        // the fade uses.
        quat_t rotation;
        rotation.set_cartes(vec3_t(std::sin(radians), 0, -std::cos(radians)));
        EXPECT_EQ(flares.add_flare(quad, placement_t(position, rotation), c.is_directional, camera, translation(shift)),
                  c.is_queued);
        ASSERT_EQ(flares.packets.get_count(), c.is_queued ? 1u : 0u);
        // A queued flare reserves room for its geometry, 4 vertices and 6 indices for the quad,
        // and a refused one must reserve nothing.
        EXPECT_EQ(flares.batch->vertex_capacity, c.is_queued ? 4u : 0u);
        EXPECT_EQ(flares.batch->index_capacity, c.is_queued ? 6u : 0u);
        if (!c.is_queued) continue;
        const flare_packet_t& record = flares.packets[0];
        // The brightness goes into all three colour channels while the top byte stays full: 136 is
        // 0x88 and gives 0xFF888888.
        EXPECT_EQ(record.colour, 0xFF000000u | c.grey * 0x010101u);
        EXPECT_EQ(record.scale, 1.0f);
        EXPECT_EQ(record.geometry, quad);
        const vec3_t pulled = position + vec3_t(0, 0, 0.5f) + shift;  // half a unit to the camera
        EXPECT_NEAR(record.position.x, pulled.x, 1e-4);
        EXPECT_NEAR(record.position.y, pulled.y, 1e-4);
        EXPECT_NEAR(record.position.z, pulled.z, 1e-3);
    }
}

// Two flares of the same quad with different scales, colours and places have to come out as one
// draw, in the order they were added and in both windings.
TEST_F(batches, flush_writes_every_record_into_one_draw)
{
    for (bool is_winding : {false, true}) {
        SCOPED_TRACE(is_winding ? "winding" : "as given");
        flare_batch_t flares;
        ASSERT_TRUE(flares.create(material_a.get(), &parameters));
        piece_model_u* quad = free_model(QUAD, QUAD_INDICES);
        flare_packet_t first{quad, vec3_t(10, 0, 0), 0xFF112233u, 2.0f};
        flare_packet_t second{quad, vec3_t(0, 5, -1), 0xFF445566u, 1.0f};
        ASSERT_TRUE(flares.add_packet(first));
        ASSERT_TRUE(flares.add_packet(second));
        flares.flush(is_winding);

        const batch_t& batch = *flares.batch;
        ASSERT_EQ(batch.vertex_count, 8u);
        ASSERT_EQ(batch.index_count, 12u);
        for (uint32_t v = 0; v < 8; ++v) {
            const flare_packet_t& record = v < 4 ? first : second;
            const float* model = &QUAD[3 * (v % 4)];
            // The vertex is scaled before it is moved: corner (1, 2, 0) of the first flare becomes
            // (2, 4, 0) and then (12, 4, 0).
            const vec3_t expected = vec3_t(model[0], model[1], model[2]) * record.scale + record.position;
            EXPECT_TRUE(same(batch.positions + 3 * v, expected)) << v;
            EXPECT_EQ(batch.colours[v], record.colour) << v;
            EXPECT_EQ(batch.texcoords[2 * v], quad->texcoords_[2 * (v % 4)]) << v;
        }
        // Winding swaps the last two indices of each triangle, so 0, 1, 2 becomes 0, 2, 1. The
        // second flare's indices start at 4, after the first one's vertices.
        const std::vector<uint16_t> expected =
            is_winding ? std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}
                       : std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        EXPECT_EQ(std::vector<uint16_t>(batch.indices, batch.indices + 12), expected);
        // The flush sets the capacities back to 0, so that the next frame adds up its own flares
        // from nothing.
        EXPECT_EQ(batch.vertex_capacity, 0u);
        EXPECT_EQ(batch.index_capacity, 0u);
        EXPECT_TRUE(flares.packets.is_empty());
        EXPECT_EQ(queued(), 1u);
        EXPECT_EQ(quad->get_ref_count(), 1u) << "the records' references dropped";

        // The queue is emptied first, so the count below shows what the second flush alone added.
        gfx_queue_flush(queue);
        flares.flush(is_winding);
        EXPECT_EQ(queued(), 0u) << "nothing queued without flares";
    }
}

// Each vertex takes 18 values of 16 bits, that is 36 bytes, and each index one. One quad needs (6
// + 72) * 2 = 156 bytes and two need 312. The same size again keeps the buffer's address, and a
// larger one lays it out anew.
TEST_F(batches, the_flare_buffer_is_reused_while_its_size_stays)
{
    flare_batch_t flares;
    ASSERT_TRUE(flares.create(material_a.get(), &parameters));
    piece_model_u* quad = free_model(QUAD, QUAD_INDICES);
    ASSERT_TRUE(flares.add_packet({quad, vec3_t(), 0, 1.0f}));
    flares.flush(false);
    const void* buffer = flares.batch->buffer;
    EXPECT_EQ(flares.batch->buffer_size, (6u + 4u * 18u) * 2u);
    ASSERT_TRUE(flares.add_packet({quad, vec3_t(), 0, 1.0f}));
    flares.flush(false);
    EXPECT_EQ(flares.batch->buffer, buffer);
    ASSERT_TRUE(flares.add_packet({quad, vec3_t(), 0, 1.0f}));
    ASSERT_TRUE(flares.add_packet({quad, vec3_t(), 0, 1.0f}));
    flares.flush(false);
    EXPECT_EQ(flares.batch->buffer_size, (12u + 8u * 18u) * 2u);
}

TEST_F(batches, the_flare_material_is_read_and_set)
{
    flare_batch_t flares;
    EXPECT_FALSE(flares.get_material()) << "no batch";
    ASSERT_TRUE(flares.create(material_a.get(), &parameters));
    EXPECT_EQ(flares.get_material().get(), material_a.get());
    flares.set_material(material_b.get());
    EXPECT_EQ(flares.get_material().get(), material_b.get());
    EXPECT_EQ(flares.batch->proto->parameter_packets, &parameters);
    EXPECT_FALSE(flares.add_packet({nullptr, vec3_t(), 0, 1.0f})) << "no geometry";
}

// 17000 quads have 68000 vertices, but 16-bit indices reach 65536, so 16384 flares are written and
// 616 dropped. The last one starts at vertex 65532 and its last corner is 65535. Adding still
// succeeds for all of them, and the limit is applied in the flush.
TEST_F(batches, flares_past_the_16_bit_indices_are_left_out_with_one_warning)
{
    flare_batch_t flares;
    ASSERT_TRUE(flares.create(material_a.get(), &parameters));
    piece_model_u* quad = free_model(QUAD, QUAD_INDICES);
    for (unsigned i = 0; i < 17000; ++i) ASSERT_TRUE(flares.add_packet({quad, vec3_t(), 0, 1.0f}));
    capture_log_t log;
    flares.flush(false);
    EXPECT_EQ(flares.batch->vertex_count, 65536u);
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u);
    EXPECT_EQ(flares.batch->indices[flares.batch->index_count - 1], 65535u);
}

TEST_F(batches, the_packets_read_the_batch_and_let_go_of_it_with_the_batch)
{
    batch_t* batch = batch_t::create(material_a.get(), &parameters);
    ASSERT_NE(batch, nullptr);
    // The counts are set below the capacities, 3 of 4 and 5 of 6, so the checks can tell that the
    // packets report what was written and not the room reserved.
    batch->vertex_capacity = 4;
    batch->index_capacity = 6;
    ASSERT_TRUE(batch->layout());
    batch->vertex_count = 3;
    batch->index_count = 5;
    r_proto_t* proto = batch->proto;
    proto->add_ref();  // as a render queue holds it
    const r_packet_t* vertices = proto->vpacket[0];
    const r_packet_t* indices = proto->ipacket;
    ASSERT_TRUE(vertices && indices);
    const struct {
        unsigned fibre;
        const uint32_t* format;
        const void* place;
    } streams[] = {{0, &packet_float3, batch->positions},
                   {2, &packet_float3, batch->normals},
                   {3, &packet_ubyte4, batch->colours},
                   {8, &packet_float2, batch->texcoords}};
    // All 16 slots are visited, so the twelve that the batch does not use are checked to have no
    // format.
    for (unsigned fibre = 0; fibre < 16; ++fibre) {
        SCOPED_TRACE(fibre);
        const auto* stream = std::find_if(std::begin(streams), std::end(streams),
                                          [fibre](const auto& s) { return s.fibre == fibre; });
        const r_fibre_t& described = vertices->vertex_fibres->fibres[fibre];
        if (stream == std::end(streams)) {
            EXPECT_EQ(described.format, nullptr);
            continue;
        }
        EXPECT_EQ(described.format, stream->format);
        // Fetch returns the address of a word that holds the stream's place, so the result is read
        // through once before it is compared.
        uintptr_t scratch = 0;
        EXPECT_EQ(*described.fetch(&scratch, vertices), reinterpret_cast<uintptr_t>(stream->place));
    }
    EXPECT_EQ(vertices->vertex_fibres->count(vertices), 3u);
    EXPECT_EQ(indices->index_fibres->fibres[0].format, &packet_ushort1);
    EXPECT_EQ(indices->index_fibres->count(indices), 5u);
    // The indices follow the vertex streams in the one buffer, behind room for the full capacity
    // of 4 vertices at 36 bytes, which is 144 bytes, and not behind the 3 vertices counted.
    EXPECT_EQ(static_cast<char*>(static_cast<void*>(batch->indices)) - static_cast<char*>(batch->buffer), 4 * 36);

    delete batch;  // the proto is still held
    // The scratch word starts at 1, so the expected 0 has to be written by the fetch or come from
    // elsewhere. A queue may still hold the proto after its batch is gone, and has to find zero
    // counts instead of freed memory.
    uintptr_t scratch = 1;
    EXPECT_EQ(*vertices->vertex_fibres->fibres[0].fetch(&scratch, vertices), 0u) << "nothing left to read";
    EXPECT_EQ(vertices->vertex_fibres->count(vertices), 0u);
    EXPECT_EQ(indices->index_fibres->count(indices), 0u);
    proto->release();
}

// --- vegetation ---

TEST_F(batches, vegetation_turns_to_the_camera)
{
    // The model's x axis is laid across the horizontal direction from camera to plant. In the last
    // case that direction is (3, 4) / 5 = (0.6, 0.8), so x = 5 becomes (0.8 * 5, -0.6 * 5) and the
    // vertex lands at (17, 6, 1); its own z of 9 is dropped. The third and fourth plants are too
    // close horizontally and are skipped, the fourth although the camera is 49 units above it.
    const struct {
        vec3_t instance, camera, vertex;
        bool is_written;
        vec3_t written;
    } cases[] = {
        {{10, 0, 0}, {0, 0, 0}, {1, 2, 0}, true, {10, 2, -1}},
        {{0, 0, 10}, {0, 0, 0}, {1, 2, 0}, true, {1, 2, 10}},
        {{0.5f, 7, 0.5f}, {0, 0, 0}, {1, 2, 0}, false, {}},
        {{3, 1, 4}, {3, 50, 4}, {1, 2, 0}, false, {}},
        {{13, 5, 4}, {10, 0, 0}, {5, 1, 9}, true, {13 + 0.8f * 5, 6, 4 - 0.6f * 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.instance.x << " " << c.instance.z);
        vegetation_batches_t vegetation;
        // A model of one vertex and a degenerate triangle puts the turned vertex alone at the
        // start of the positions.
        const uint32_t index = vegetation_model({c.vertex.x, c.vertex.y, c.vertex.z}, {0, 0, 0}, material_a.get());
        vegetation_instance_t instance{c.instance, vec3_t(0, 1, 0), index, 0xFF00FF00u, nullptr};
        vegetation.add(&instance, 1, models(), &parameters);
        vegetation.fill(c.camera, models());
        const batch_t& batch = *vegetation.batches[0];
        ASSERT_EQ(batch.vertex_count, c.is_written ? 1u : 0u);
        if (c.is_written) {
            EXPECT_NEAR(batch.positions[0], c.written.x, 1e-5);
            EXPECT_NEAR(batch.positions[1], c.written.y, 1e-5);
            EXPECT_NEAR(batch.positions[2], c.written.z, 1e-5);
        }
        vegetation.clear();
    }
}

TEST_F(batches, vegetation_vertices_take_the_instance_and_model_data)
{
    vegetation_batches_t vegetation;
    const uint32_t quad = vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    // The plants are given far one first, so the sort leaves them in this order and the written
    // vertices can be matched by v / 4.
    vegetation_instance_t plants[2] = {{vec3_t(0, 0, -20), vec3_t(0, 1, 0), quad, 0xFF102030u, nullptr},
                                       {vec3_t(0, 0, -10), vec3_t(0.6f, 0.8f, 0), quad, 0xFF405060u, nullptr}};
    vegetation.add(plants, 2, models(), &parameters);
    ASSERT_EQ(vegetation.batches.get_count(), 1u);
    const batch_t& batch = *vegetation.batches[0];
    EXPECT_EQ(batch.vertex_capacity, 8u);
    EXPECT_EQ(batch.index_capacity, 12u);
    // Adding writes the batch into the caller's own instance, and the list keeps pointers to these
    // instances. The array therefore has to stay in place until it is removed or cleared.
    EXPECT_EQ(plants[0].batch, &batch);
    vegetation.draw(vec3_t(), models());
    EXPECT_EQ(batch.buffer_size, 312u);
    ASSERT_EQ(batch.vertex_count, 8u);
    EXPECT_EQ(std::vector<uint16_t>(batch.indices, batch.indices + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    for (uint32_t v = 0; v < 8; ++v) {
        const vegetation_instance_t& plant = plants[v / 4];  // the far one first
        // The four vertices of a plant share the normal and colour of the instance, while the
        // texture coordinates come from the model's own vertices.
        EXPECT_TRUE(same(batch.normals + 3 * v, plant.normal)) << v;
        EXPECT_EQ(batch.colours[v], plant.colour) << v;
        EXPECT_EQ(batch.texcoords[2 * v + 1], 1.0f - 0.25f * float(v % 4)) << v;
    }
    EXPECT_EQ(queued(), 1u);
}

TEST_F(batches, materials_group_instances_and_a_batch_goes_with_its_last_instance)
{
    vegetation_batches_t vegetation;
    const uint32_t a = vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    const uint32_t b = vegetation_model(QUAD, QUAD_INDICES, material_b.get());
    // This is a separate model with material a, so its instance has to join the first model's
    // batch: three models make two batches.
    const uint32_t a_again = vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    vegetation_instance_t first[3] = {{vec3_t(10, 0, 0), vec3_t(), a, 0, nullptr},
                                      {vec3_t(20, 0, 0), vec3_t(), b, 0, nullptr},
                                      {vec3_t(30, 0, 0), vec3_t(), a_again, 0, nullptr}};
    vegetation_instance_t second[2] = {{vec3_t(40, 0, 0), vec3_t(), a, 0, nullptr},
                                       {vec3_t(50, 0, 0), vec3_t(), a, 0, nullptr}};
    vegetation.add(first, 3, models(), &parameters);
    vegetation.add(second, 2, models(), &parameters);
    ASSERT_EQ(vegetation.batches.get_count(), 2u) << "two materials";
    batch_t* batch_a = vegetation.batches[0];
    EXPECT_EQ(first[2].batch, batch_a);
    // The four are two plants from the first array and two from the second, with 4 vertices each,
    // which gives the capacity of 16.
    EXPECT_EQ(batch_a->instance_count, 4u);
    EXPECT_EQ(batch_a->vertex_capacity, 16u);
    vegetation.draw(vec3_t(), models());
    EXPECT_EQ(queued(), 2u);
    EXPECT_TRUE(vegetation.is_sorted);

    // Withdrawing the first segment keeps the order of the second's instances.
    const std::vector<vegetation_instance_t*> order(vegetation.instances.begin(), vegetation.instances.end());
    vegetation.remove(first, 3, models());
    std::vector<vegetation_instance_t*> kept;
    // The expected order is the old one without the first array's instances, which are told apart
    // by their addresses.
    for (vegetation_instance_t* instance : order)
        if (instance >= second && instance < second + 2) kept.push_back(instance);
    EXPECT_EQ(std::vector<vegetation_instance_t*>(vegetation.instances.begin(), vegetation.instances.end()), kept);
    // The flag drops although the remaining order is still right, so the next sort does not take
    // the list as sorted.
    EXPECT_FALSE(vegetation.is_sorted);
    ASSERT_EQ(vegetation.batches.get_count(), 1u) << "material b's batch went with its last instance";
    EXPECT_EQ(vegetation.batches[0], batch_a);
    // Removal gives back the room the plants had reserved: two quads fewer leave 8 vertices and 12
    // indices.
    EXPECT_EQ(batch_a->instance_count, 2u);
    EXPECT_EQ(batch_a->vertex_capacity, 8u);
    EXPECT_EQ(batch_a->index_capacity, 12u);
    EXPECT_EQ(first[0].batch, nullptr);

    vegetation.remove(second, 2, models());
    EXPECT_TRUE(vegetation.batches.is_empty());
    EXPECT_TRUE(vegetation.instances.is_empty());
}

// Index 7 lies beyond the two records, and index 1 names a record that holds no unit. Each logs
// one error and adds neither an instance nor a batch, so the draw has nothing to queue.
TEST_F(batches, instances_without_a_model_are_left_out)
{
    vegetation_batches_t vegetation;
    vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    records.emplace_back();  // a record without a description
    vegetation_instance_t plants[2] = {{vec3_t(10, 0, 0), vec3_t(), 7, 0, nullptr},
                                       {vec3_t(20, 0, 0), vec3_t(), 1, 0, nullptr}};
    capture_log_t log;
    vegetation.add(plants, 2, models(), &parameters);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(vegetation.instances.is_empty());
    EXPECT_TRUE(vegetation.batches.is_empty());
    vegetation.draw(vec3_t(), models());
    EXPECT_EQ(queued(), 0u);
}

// --- sort ---

std::vector<float> distances(const vegetation_batches_t& vegetation, const vec3_t& camera)
{
    std::vector<float> out;
    for (const vegetation_instance_t* instance : vegetation.instances)
        out.push_back(vegetation_distance_squared(instance, camera));
    return out;
}

// A fixed seed gives the same layout on each run. Ten bits of each step, shifted down by 8, make a
// coordinate from -512 to 511, and the unsigned multiplication is allowed to wrap.
std::vector<vegetation_instance_t> scattered(unsigned count, uint32_t model)
{
    std::vector<vegetation_instance_t> plants(count);
    uint32_t seed = 12345;
    for (vegetation_instance_t& plant : plants) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float(seed >> 8 & 0x3FF) - 512.0f;
        seed = seed * 1664525u + 1013904223u;
        const float z = float(seed >> 8 & 0x3FF) - 512.0f;
        plant = {vec3_t(x, 0, z), vec3_t(0, 1, 0), model, 0xFFFFFFFFu, nullptr};
    }
    return plants;
}

// The first sort is a full one and stores its camera. The later cameras, the last of them 50 units
// away from it, are served by repairing the existing order, and each result has to match a
// complete sort.
TEST_F(batches, the_order_is_farthest_first_and_the_repair_follows_the_camera)
{
    vegetation_batches_t vegetation;
    const uint32_t quad = vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    std::vector<vegetation_instance_t> plants = scattered(500, quad);
    vegetation.add(plants.data(), 500, models(), &parameters);
    vegetation.sort(vec3_t());
    std::vector<float> order = distances(vegetation, vec3_t());
    // Reading backwards must give rising distances, which means farthest first and lets equal
    // distances stand next to each other.
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "farthest first";
    EXPECT_EQ(vegetation.sort_camera.x, 0.0f);

    for (const vec3_t& camera : {vec3_t(3, 0, 2), vec3_t(6, 1, 5), vec3_t(-40, 0, 30)}) {
        SCOPED_TRACE(camera.x);
        vegetation.sort(camera);
        order = distances(vegetation, camera);
        std::vector<float> full = order;
        // Distances are compared rather than instances, so two plants equally far from the camera
        // may stand in either order.
        std::sort(full.begin(), full.end(), [](float a, float b) { return a > b; });
        EXPECT_EQ(order, full);
    }
    EXPECT_EQ(vegetation.sort_camera.x, 0.0f) << "the repair keeps the camera of the full sort";
}

// As with the flares, 17000 quads exceed the 65536 vertices of 16-bit indices, so 16384 plants are
// written and the rest are left out.
TEST_F(batches, a_batch_writes_only_what_16_bit_indices_reach_with_one_warning)
{
    vegetation_batches_t vegetation;
    const uint32_t quad = vegetation_model(QUAD, QUAD_INDICES, material_a.get());
    std::vector<vegetation_instance_t> plants = scattered(17000, quad);
    vegetation.add(plants.data(), 17000, models(), &parameters);
    capture_log_t log;
    // The camera stands at x = 2000, well outside the plants' range of -512 to 511, so no plant is
    // skipped for being too close and the count is set by the index limit alone. The second draw
    // hits the same limit and must not warn again.
    vegetation.draw(vec3_t(2000, 0, 0), models());
    vegetation.draw(vec3_t(2000, 0, 1), models());
    const batch_t& batch = *vegetation.batches[0];
    EXPECT_EQ(batch.vertex_count, 16384u * 4u);
    EXPECT_EQ(batch.index_count, 16384u * 6u);
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u);
    const uint16_t* indices = batch.indices;
    EXPECT_EQ(*std::max_element(indices, indices + batch.index_count), 65535u);
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop

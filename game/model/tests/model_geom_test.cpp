// The geometry read in place from the fixture: counts, spheres, boxes, parts, locators,
// the piece streams, and the shared render-buffer slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "model_world.h"
#include "zxcore/text/name_token.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using model_geom = model_world;

TEST_F(model_geom, counts_spheres_and_boxes_come_from_the_file)
{
    model_geom_u* geometry = model_geom_obtain("/model/fx/fixture.pmg");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->get_piece_count(), 2u);
    EXPECT_EQ(geometry->get_part_count(), 3u);
    EXPECT_EQ(geometry->get_bone_count(), 2u);
    EXPECT_EQ(geometry->get_locator_count(), 3u);
    // The header is the item's own data, not a copy, so pointers taken from the geometry are good
    // only while the item's data stays loaded.
    EXPECT_EQ(geometry->get_header(), geometry->item->data);

    // PMG_WHOLE_MODEL selects the sphere in the header instead of a piece's. Exact comparison of
    // floats works because the values are read from the file without arithmetic. The row for piece
    // 2, one past the end, also requires a zeroed sphere.
    const struct {
        uint32_t piece;
        bool is_found;
        float x, y, z, radius;
    } spheres[] = {
        {PMG_WHOLE_MODEL, true, 0, 0.5f, 0, 3},  // header words 5-8
        {0, true, 0.5f, 0.5f, 0, 0.75f},
        {1, true, 0, 0, 0, 2.25f},
        {2, false, 0, 0, 0, 0},
    };
    for (const auto& c : spheres) {
        SCOPED_TRACE(c.piece);
        sphere_t sphere;
        EXPECT_EQ(geometry->get_bounding_sphere(c.piece, &sphere), c.is_found);
        EXPECT_EQ(sphere.center.x, c.x);
        EXPECT_EQ(sphere.center.y, c.y);
        EXPECT_EQ(sphere.center.z, c.z);
        EXPECT_EQ(sphere.radius, c.radius);
    }

    aabox_t box;
    ASSERT_TRUE(geometry->get_piece_aabox(1, &box));
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_EQ(box.min.y, 0.0f);
    EXPECT_EQ(box.min.z, -2.0f);
    EXPECT_EQ(box.max.x, 1.0f);
    EXPECT_EQ(box.max.z, 2.0f);
    // The box still holds piece 1's extents here, so the next check shows that a failed call
    // resets it to empty.
    EXPECT_FALSE(geometry->get_piece_aabox(2, &box));
    EXPECT_TRUE(box.is_empty());

    const pmg_bone_t* bones = geometry->get_bones();
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones[0].parent, PMG_ROOT_BONE);
    EXPECT_EQ(bones[1].parent, 0);
    // Bone 1 sits one unit up in y from bone 0. That offset shows as 1 in element 7 of bind, as -1
    // in the same element of the inverse, and as 1 in the second translation component.
    EXPECT_EQ(bones[1].bind[7], 1.0f);
    EXPECT_EQ(bones[1].inverse_bind[7], -1.0f);
    EXPECT_EQ(bones[1].translation[1], 1.0f);
}

TEST_F(model_geom, parts_and_locators_are_found_by_name)
{
    model_geom_u* geometry = model_geom_obtain("/model/fx/fixture.pmg");
    ASSERT_NE(geometry, nullptr);
    // Both a well-formed name that no part has and a text like "not a name" give -1.
    const struct {
        const char* name;
        int part;
    } parts[] = {{"body", 0}, {"door", 1}, {"roof", -1}, {"not a name", -1}};
    for (const auto& c : parts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry->find_part(c.name), c.part) << "two parts share \"body\": the lower index";
    }
    // Starting from 9, a value none of the checks expect, shows whether the call really wrote its
    // outputs.
    uint32_t count = 9, first = 9;
    EXPECT_TRUE(geometry->get_part(1, &count, &first));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(first, 1u);
    // Either output may be null when the caller wants just the other one; the locator query below
    // leaves out the second in the same way.
    EXPECT_TRUE(geometry->get_part(2, nullptr, &first));
    EXPECT_EQ(first, 2u);
    EXPECT_TRUE(geometry->get_part_locators(0, &count, nullptr));
    EXPECT_EQ(count, 2u);
    // Part 3 is past the end. The call must also set count to 0, so a loop over count does nothing
    // even if the result is ignored.
    EXPECT_FALSE(geometry->get_part(3, &count, &first));
    EXPECT_EQ(count, 0u);
    uint64_t door = 0;
    ASSERT_TRUE(string_to_token(&door, "door"));
    EXPECT_EQ(geometry->get_part_name(1), door);

    // "hook" is found at index 1 although its stored text is empty, so the search cannot rest on
    // that text.
    const struct {
        const char* name;
        int locator;
        const char* text;
    } locators[] = {{"wheel_f_0", 0, "wheel_f_0"}, {"hook", 1, ""}, {"door_l", 2, "door_l"}, {"driver", -1, ""}};
    for (const auto& c : locators) {
        SCOPED_TRACE(c.name);
        const int found = geometry->find_locator(c.name);
        EXPECT_EQ(found, c.locator);
        // Skipped for -1, which would turn into a huge unsigned index.
        if (found >= 0) {
            EXPECT_STREQ(geometry->get_locator_name(uint32_t(found)), c.text);
        }
    }
    // Past the end the name is an empty string and not null, so callers can use it without a null
    // check.
    EXPECT_STREQ(geometry->get_locator_name(3), "");

    pmg_locator_placement_t placement;
    ASSERT_TRUE(geometry->get_locator(1, &placement));
    // Eight floats make the 32 bytes compared. The comparison is by bytes, so order and exact bits
    // count: -0 would not match 0.
    const float expected[8] = {0, 1.2f, 2.5f, 0, 0.7071068f, 0, 0.7071068f, 0};
    EXPECT_EQ(std::memcmp(&placement, expected, sizeof expected), 0) << "the 32 bytes from byte 8 of the entry";
}

TEST_F(model_geom, piece_streams_point_into_the_blocks)
{
    model_geom_u* geometry = model_geom_obtain("/model/fx/fixture.pmg");
    ASSERT_NE(geometry, nullptr);
    const uint8_t* block = geometry->get_header();
    // Gives a pointer as its byte offset from the start of the file data. Null becomes -1, so a
    // missing stream shows as a plain mismatch instead of a meaningless subtraction.
    const auto at = [&](const void* p) { return p ? long(static_cast<const uint8_t*>(p) - block) : -1L; };

    EXPECT_EQ(geometry->get_piece_index_count(1), 6u);
    EXPECT_EQ(geometry->get_piece_vertex_count(1), 4u);
    EXPECT_EQ(geometry->get_piece_influences(1), 2u);
    EXPECT_EQ(geometry->get_piece_material(1), 1u);
    // The streams of piece 0 lie back to back. Positions and normals take 36 bytes each, which
    // fits three vertices of three floats, and texcoords take 24, three vertices of two floats.
    EXPECT_EQ(at(geometry->get_piece_positions(0)), 840);
    EXPECT_EQ(at(geometry->get_piece_normals(0)), 876);
    EXPECT_EQ(at(geometry->get_piece_texcoords(0)), 912);
    EXPECT_EQ(at(geometry->get_piece_colors(0)), 936);
    EXPECT_EQ(geometry->get_piece_colors(0)[0], 0xFF0000FFu) << "red in the lowest byte";

    // Optional streams are reported in two ways that have to agree: has says false and the getter
    // gives null for piece 0, while piece 1 has both streams.
    EXPECT_FALSE(geometry->has_piece_stream_d(0));
    EXPECT_EQ(geometry->get_piece_stream_d(0), nullptr);
    EXPECT_FALSE(geometry->has_piece_tangents(0));
    EXPECT_EQ(geometry->get_piece_tangents(0), nullptr);
    EXPECT_TRUE(geometry->has_piece_stream_d(1));
    EXPECT_EQ(at(geometry->get_piece_stream_d(1)), 1092);
    EXPECT_TRUE(geometry->has_piece_tangents(1));
    EXPECT_EQ(geometry->get_piece_tangents(1)[3], 1.0f);

    const uint16_t* indices = geometry->get_piece_indices(1);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(at(indices), 1178);
    // The last of the 6 indices is 3, the highest that 4 vertices allow.
    EXPECT_EQ(indices[5], 3);
    EXPECT_EQ(geometry->get_piece_weight_sets(0), nullptr) << "a rigid piece has no weights";
    ASSERT_NE(geometry->get_piece_weight_sets(1), nullptr);
    // Vertex 2 uses weight set 1, so vertices refer to shared sets by number.
    EXPECT_EQ(geometry->get_piece_weight_sets(1)[2], 1);
    EXPECT_EQ(geometry->get_piece_bone_indices(1)[3], 1);
    EXPECT_EQ(geometry->get_piece_weights(1)[2], 128);

    // Piece 2 is past the end: pointers come back null and counts 0, so a loop over the vertices
    // does not run.
    EXPECT_EQ(geometry->get_piece_positions(2), nullptr);
    EXPECT_EQ(geometry->get_piece_vertex_count(2), 0u);
}

// Here get_buffer is not a plain read: when it finds a buffer it adds one reference and one use,
// and release_buffer takes both back.
TEST_F(model_geom, buffer_slots_count_their_uses)
{
    model_geom_u* geometry = model_geom_obtain("/model/fx/fixture.pmg");
    ASSERT_NE(geometry, nullptr);
    r_buffer_t buffer;
    buffer.flags = R_BUFFER_STATIC;  // never handed to the host when its references go
    EXPECT_EQ(geometry->get_buffer(2), nullptr) << "an empty slot";
    EXPECT_EQ(geometry->get_buffer_uses(2), 0u);

    geometry->set_buffer(2, &buffer);
    EXPECT_EQ(buffer.ref_count, 0u) << "set does not count";
    EXPECT_EQ(geometry->get_buffer_uses(2), 0u);
    // These two calls are themselves the uses counted below; one more call added as a check would
    // make the expected 2 wrong.
    EXPECT_EQ(geometry->get_buffer(2), &buffer);
    EXPECT_EQ(geometry->get_buffer(2), &buffer);
    EXPECT_EQ(buffer.ref_count, 2u);
    EXPECT_EQ(geometry->get_buffer_uses(2), 2u);

    geometry->release_buffer(2);
    EXPECT_EQ(buffer.ref_count, 1u);
    EXPECT_EQ(geometry->get_buffer_uses(2), 1u);
    geometry->release_buffer(2);
    EXPECT_EQ(buffer.ref_count, 0u);
    EXPECT_EQ(geometry->get_buffer_uses(2), 0u);
    // Asking an emptied slot gives null and adds no reference, so this check needs no release
    // after it.
    EXPECT_EQ(geometry->get_buffer(2), nullptr) << "the last release empties the slot";

    EXPECT_EQ(geometry->get_buffer(4), nullptr);
    geometry->set_buffer(4, &buffer);
    // No get came between set and release, so there is no reference to give back and the count
    // must stay at 0 instead of going below it.
    geometry->release_buffer(4);
    EXPECT_EQ(buffer.ref_count, 0u);
}

TEST_F(model_geom, binding_and_unbinding_call_the_lock_callbacks_once)
{
    // The geometry is loaded only for its effect on the fixture's counters: obtaining it must run
    // the lock callback once and leave unlock alone.
    ASSERT_NE(model_geom_obtain("/model/fx/fixture.pmg"), nullptr);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 0);
    c_item_t* item = manager().find("/model/fx/fixture.pmg");
    ASSERT_NE(item, nullptr);
    // Destroying the item is what triggers unlock. Afterwards only the counters are read, since
    // neither the item nor its geometry may be used any more.
    item->destroy();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 1);
}

}  // namespace
}  // namespace zelvo

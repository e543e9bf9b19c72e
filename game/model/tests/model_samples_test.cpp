// The sample models of the built "base.qar", read as the game reads them: the truck, the
// wheel, the trailer, the two-bone skinned model with its animation and the mission items'
// markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/model/model_anim.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "model_world.h"
#include "zxcore/files/ufs.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

// The model world with the built archive mounted at the tree's root.
class model_samples : public model_world {
protected:
    // The base goes first because it brings up the world that the archive is mounted into; a fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        model_world::SetUp();
        // ZX_BIN_DIR names the folder that holds base.qar. When it is unset or set to nothing, the
        // folder of the running test program is used, found through Linux's /proc/self/exe link,
        // so the test does not depend on the current directory.
        const char* bin = std::getenv("ZX_BIN_DIR");
        const std::string folder = bin && *bin ? std::string(bin)
                                               : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder + "/base.qar").c_str(), "", true, 50);
        ASSERT_NE(archive_, nullptr);
    }
    // Undoes SetUp backwards: the locks go first, then run_to_the_end runs with the archive still
    // mounted, then the archive is unmounted. The base comes last, since it removes the fixtures'
    // folder and the world beneath.
    void TearDown() override
    {
        // The locks of bind_geometry, which the model units made of a descriptor drop.
        for (c_item_t* item : bound_) c_item_drop_lock(item);
        run_to_the_end();
        ufs_unmount(archive_);
        model_world::TearDown();
    }

    // The descriptor of the path with its geometry bound.
    model_geom_u* geometry_of(model_desc_u* descriptor)
    {
        // A null descriptor and a failed bind both give nullptr, and then nothing is recorded for
        // TearDown. Callers therefore check the result with ASSERT_NE before they use it.
        if (!descriptor || !descriptor->bind_geometry()) return nullptr;
        // One successful call records two items, the descriptor's and its geometry's, so a test
        // that binds three models leaves six locks for TearDown to drop.
        bound_.push_back(descriptor->item);
        bound_.push_back(descriptor->get_geometry()->item);
        return descriptor->get_geometry();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A missing name
    // fails the test here and yields an all-zero placement, so callers can read the position
    // without a check of their own.
    pmg_locator_placement_t locator(model_geom_u* geometry, const char* name)
    {
        pmg_locator_placement_t placement{};
        const int index = geometry->find_locator(name);
        EXPECT_GE(index, 0) << name;
        if (index >= 0) geometry->get_locator(uint32_t(index), &placement);
        return placement;
    }

private:
    ufs_device_t* archive_ = nullptr;
    std::vector<c_item_t*> bound_;
};

// Counts the primitives of a set by kind.
class counting_sink_t : public model_coll_sink_t {
public:
    // Keeps the size of the last box only, so size describes the whole set just when boxes is 1;
    // the tests check that count beside it.
    bool box(const uint8_t*, uint32_t, uint32_t, const float*, const float*, const float* e) override
    {
        ++boxes;
        size[0] = e[0], size[1] = e[1], size[2] = e[2];
        return true;
    }
    bool capped_cylinder(const uint8_t*, uint32_t, uint32_t, const float*, const float*, float, float) override
    {
        ++others;
        return true;
    }
    bool sphere(const uint8_t*, uint32_t, uint32_t, const float*, float) override { return ++others, true; }
    bool plane(const uint8_t*, uint32_t, uint32_t, const float*) override { return ++others, true; }
    bool mesh(uint32_t, uint32_t, uint32_t, uint32_t, const float*, const uint16_t*) override
    {
        return ++others, true;
    }
    // All kinds but the box share one count, so others at 0 shows that a set holds boxes alone.
    int boxes = 0, others = 0;
    float size[3] = {};
};

TEST_F(model_samples, the_truck_has_its_wheels_hook_driver_look_and_box)
{
    model_desc_u* descriptor = model_desc_obtain("/vehicle/truck/t1/t1.pmd");
    model_geom_u* geometry = geometry_of(descriptor);
    ASSERT_NE(geometry, nullptr);
    // The body "truck" and the optional roof spoiler.
    EXPECT_EQ(geometry->get_part_count(), 2u);
    // The part indices are fixed too, so swapping the two parts in the archive fails the test even
    // though both names are still found.
    EXPECT_EQ(geometry->find_part(string("truck")), 0);
    EXPECT_EQ(geometry->find_part(string("spoiler")), 1);
    EXPECT_EQ(geometry->get_piece_count(), 2u);
    // A box needs 24 vertices when each of its six faces has four corners of its own: 6 * 4 = 24.
    EXPECT_EQ(geometry->get_piece_vertex_count(0), 24u);
    EXPECT_EQ(geometry->get_piece_colors(0)[0], 0xFF1E28C8u);
    // The model faces towards negative z: the front wheels lie below zero, and the rear wheels and
    // the hook above it.
    for (const char* front : {"wheel_f_0", "wheel_f_1"}) EXPECT_LT(locator(geometry, front).position[2], 0.0f);
    for (const char* rear : {"wheel_r_0", "wheel_r_1"}) EXPECT_GT(locator(geometry, rear).position[2], 0.0f);
    const pmg_locator_placement_t hook = locator(geometry, "hook_t");
    EXPECT_EQ(hook.position[0], 0.0f);
    EXPECT_EQ(hook.position[1], 1.2f);
    EXPECT_EQ(hook.position[2], 2.5f);
    EXPECT_GE(geometry->find_locator("driver"), 0);
    sphere_t sphere;
    // The expected radius is half the diagonal of that box. Its half height is (2.5 - 0.6) / 2 =
    // 0.95, and with the other half sizes 1.2 and 3.0 the root of 1.44 + 0.9025 + 9 is about
    // 3.368.
    ASSERT_TRUE(geometry->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    // The box of the body and the spoiler on its roof (0.6 to 2.5 high).
    EXPECT_NEAR(sphere.radius, std::sqrt(1.2f * 1.2f + 0.95f * 0.95f + 3.0f * 3.0f), 1e-5);
    EXPECT_EQ(descriptor->find_look(string("default")), 0);
    EXPECT_EQ(descriptor->find_variant(string("default")), 0);

    model_coll_u* collision = model_coll_obtain("/vehicle/truck/t1/t1.pmc");
    ASSERT_NE(collision, nullptr);
    counting_sink_t sink;
    EXPECT_TRUE(collision->enumerate(&sink, 0, 0));
    EXPECT_EQ(sink.boxes, 1);
    EXPECT_EQ(sink.others, 0);
    // A length of 4.8 centred on the origin would reach z = 2.4, just short of the hook at 2.5.
    // The sink ignores the box's position, so only the length is checked here.
    EXPECT_EQ(sink.size[2], 4.8f) << "the collision box ends before the hook";
}

TEST_F(model_samples, the_wheel_is_a_cylinder_with_its_locator)
{
    model_geom_u* geometry = geometry_of(model_desc_obtain("/vehicle/wheel/w1/wheel.pmd"));
    ASSERT_NE(geometry, nullptr);
    // The sum is 34 + 36 = 70, which fits a wall of two rings of 17 points and two caps of 18,
    // each a ring and its centre.
    EXPECT_EQ(geometry->get_piece_vertex_count(0), 17u * 2 + 2 * 18);
    const pmg_locator_placement_t bb = locator(geometry, "bb");
    EXPECT_EQ(bb.position[2], 0.5f);
    sphere_t sphere;
    ASSERT_TRUE(geometry->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    // The farthest point is on the rim: 0.5 out from the axis and 0.2 along it, half of the 0.4
    // width checked below, which gives about 0.539.
    EXPECT_NEAR(sphere.radius, std::sqrt(0.5f * 0.5f + 0.2f * 0.2f), 1e-5);
    aabox_t box;
    ASSERT_TRUE(geometry->get_piece_aabox(0, &box));
    EXPECT_NEAR(box.max.x - box.min.x, 0.4f, 1e-6) << "the axis is x";
}

TEST_F(model_samples, the_trailer_has_its_hooks_braces_and_box)
{
    model_geom_u* geometry = geometry_of(model_desc_obtain("/vehicle/trailer/waste/waste.pmd"));
    ASSERT_NE(geometry, nullptr);
    // The indices are checked as well as the names, so the two brace parts must keep their order
    // after part 0.
    EXPECT_EQ(geometry->find_part("brace_on"), 1);
    EXPECT_EQ(geometry->find_part("brace_off"), 2);
    for (const char* name : {"wheel_r_0", "wheel_r_1", "hook", "hook_t"}) EXPECT_GE(geometry->find_locator(name), 0);
    // The sign agrees with the truck, whose front is also at negative z and whose hook_t is at its
    // rear.
    EXPECT_LT(locator(geometry, "hook").position[2], 0.0f) << "the kingpin is at the front";
    model_coll_u* collision = model_coll_obtain("/vehicle/trailer/waste/waste.pmc");
    ASSERT_NE(collision, nullptr);
    counting_sink_t sink;
    EXPECT_TRUE(collision->enumerate(&sink, 0, 0));
    EXPECT_EQ(sink.boxes, 1);
}

TEST_F(model_samples, the_skinned_sample_has_two_bones_and_a_five_frame_animation)
{
    model_geom_u* geometry = geometry_of(model_desc_obtain("/model/sample/bones2.pmd"));
    ASSERT_NE(geometry, nullptr);
    // Fatal, because the lines below read bone 1, which must exist.
    ASSERT_EQ(geometry->get_bone_count(), 2u);
    EXPECT_EQ(geometry->get_bones()[0].parent, PMG_ROOT_BONE);
    EXPECT_EQ(geometry->get_bones()[1].parent, 0);
    // With rows of four values, index 7 = 1 * 4 + 3 is the y translation of the second row; -1
    // there takes a joint at height 1 back to the origin.
    EXPECT_EQ(geometry->get_bones()[1].inverse_bind[7], -1.0f);
    // With one influence per vertex, the full byte weight of 255 ties the first vertex of piece 1
    // to bone 1 alone.
    EXPECT_EQ(geometry->get_piece_influences(1), 1u);
    EXPECT_EQ(geometry->get_piece_bone_indices(1)[0], 1);
    EXPECT_EQ(geometry->get_piece_weights(1)[0], 255);

    model_anim_u* animation = model_anim_obtain("/model/sample/bones2.pma");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->get_frame_count(), 5u);
    EXPECT_EQ(animation->get_channel_count(), 2u);
    EXPECT_EQ(animation->get_flags(), 0x2u);
    EXPECT_FLOAT_EQ(animation->get_length(), 1.0f);
    ASSERT_NE(animation->get_root_translations(), nullptr);
    // Three floats per frame: 4 * 3 + 2 = 14 is the z of frame 4, the last of the five frames and
    // the last float of the table.
    EXPECT_EQ(animation->get_root_translations()[4 * 3 + 2], 1.0f);
    // The keys lie frame by frame with one per channel, so with two channels 2 * 2 + 1 = 5 is
    // frame 2, channel 1.
    EXPECT_EQ(animation->get_keys()[2 * 2 + 1].rotation[3], 0.3826834f);
}

TEST_F(model_samples, the_mission_markers_turn_in_36_frames_and_the_crates_centre_is_as_high_as_it_is_wide)
{
    // The trace adds the marker's name to a failure. A failed ASSERT leaves the whole test, so the
    // later marker and the crate are then not checked.
    for (const char* name : {"unload", "generic"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/model/point/") + name;
        model_geom_u* geometry = geometry_of(model_desc_obtain((path + ".pmd").c_str()));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->get_bone_count(), 1u);
        model_anim_u* animation = model_anim_obtain((path + ".pma").c_str());
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->get_frame_count(), 36u);
        EXPECT_EQ(animation->get_channel_count(), 1u);
    }
    model_geom_u* crate = geometry_of(model_desc_obtain("/model/misc/box.pmd"));
    ASSERT_NE(crate, nullptr);
    sphere_t sphere;
    ASSERT_TRUE(crate->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    EXPECT_FLOAT_EQ(sphere.center.y, 0.5f);
    model_coll_u* collision = model_coll_obtain("/model/misc/box.pmc");
    ASSERT_NE(collision, nullptr);
    counting_sink_t sink;
    EXPECT_TRUE(collision->enumerate(&sink, 0, 0));
    EXPECT_EQ(sink.boxes, 1);
    EXPECT_EQ(sink.others, 0);
    // Together with the sphere's centre at y = 0.5 this is the rule in the test's name: the height
    // of the centre equals the width of the collision box.
    EXPECT_FLOAT_EQ(sink.size[0], 0.5f);
}

TEST_F(model_samples, the_mission_markers_have_one_bone_and_the_turning_animation)
{
    for (const char* path : {"/model/point/quest.pmd", "/model/point/quest2.pmd"}) {
        SCOPED_TRACE(path);
        model_geom_u* geometry = geometry_of(model_desc_obtain(string(path)));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->get_bone_count(), 1u);
    }
    // The animation's single channel matches the single bone checked on both models above.
    model_anim_u* animation = model_anim_obtain("/model/point/quest.pma");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->get_frame_count(), 4u);
    EXPECT_EQ(animation->get_channel_count(), 1u);
    EXPECT_FLOAT_EQ(animation->get_length(), 2.0f);
}

}  // namespace
}  // namespace zelvo

/*
 * Checks a hull's ten planes on known geometry: how points, boxes and other hulls widen them, and
 * how they pass through a file. Expected values are compared exactly, through planes_of, as five
 * minima followed by five maxima. The axes are x, y, z, (x + z) / 2 and (x - z) / 2. The child
 * field is expected to survive both clearing and reading, since those touch the planes alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/render/kdop/kdop.h"
#include "kdop_test_support.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

const float E = KDOP_EMPTY;

TEST(kdop, the_empty_hull_is_the_float_3_37e38_and_its_negative_without_children)
{
    kdop_t hull;
    EXPECT_EQ(planes_of(hull), (std::vector<float>{E, E, E, E, E, -E, -E, -E, -E, -E}));
    EXPECT_NE(KDOP_EMPTY, 3.4028235e38f);
    EXPECT_TRUE(hull.is_leaf());
    hull.child_a = 48;
    hull.set_box(vec3_t(0, 0, 0), vec3_t(1, 1, 1));
    hull.clear();
    EXPECT_EQ(planes_of(hull), planes_of(kdop_t()));
    EXPECT_EQ(hull.child_a, 48u) << "clearing keeps the children";
}

TEST(kdop, boxes_and_points_widen_the_ten_planes)
{
    struct hull_case_t {
        const char* name;
        bool is_box;
        std::vector<vec3_t> points;  // a box's two corners, or the points extended by
        std::vector<float> planes;
    };
    // A box's diagonal planes come from opposite corners: for (0,0,0)-(2,4,6) the fifth minimum is
    // (0 - 6) / 2 = -3 and the fifth maximum (2 - 0) / 2 = 1. Points on x = z keep that axis at 0
    // on both sides, which a box around them would not.
    const hull_case_t cases[] = {
        {"box (0,0,0)-(2,4,6)", true, {{0, 0, 0}, {2, 4, 6}}, {0, 0, 0, 0, -3, 2, 4, 6, 4, 1}},
        {"box around the origin", true, {{-1, -2, -3}, {1, 2, 3}}, {-1, -2, -3, -2, -2, 1, 2, 3, 2, 2}},
        {"one point", false, {{2, 4, 6}}, {2, 4, 6, 4, -2, 2, 4, 6, 4, -2}},
        {"along x", false, {{-1, 0, 0}, {3, 0, 0}}, {-1, 0, 0, -0.5f, -0.5f, 3, 0, 0, 1.5f, 1.5f}},
        {"along y", false, {{0, -2, 0}, {0, 5, 0}}, {0, -2, 0, 0, 0, 0, 5, 0, 0, 0}},
        {"along z", false, {{0, 0, -4}, {0, 0, 2}}, {0, 0, -4, -2, -1, 0, 0, 2, 1, 2}},
        {"diagonal x = z", false, {{-2, 0, -2}, {2, 0, 2}}, {-2, 0, -2, -2, 0, 2, 0, 2, 2, 0}},
        {"diagonal x = -z", false, {{-2, 0, 2}, {2, 0, -2}}, {-2, 0, -2, 0, -2, 2, 0, 2, 0, 2}},
        {"a square's corners", false, {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2}}, {0, 0, 0, 0, -1, 2, 0, 2, 2, 1}},
    };
    for (const hull_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        kdop_t hull;
        if (c.is_box) {
            hull.set_box(c.points[0], c.points[1]);
        } else {
            for (const vec3_t& p : c.points) hull.extend(p);
        }
        EXPECT_EQ(planes_of(hull), c.planes);
    }
}

TEST(kdop, the_union_of_two_hulls_takes_the_outer_plane_on_each_side)
{
    kdop_t a, b;
    a.set_box(vec3_t(0, 0, 0), vec3_t(1, 1, 1));
    b.extend(vec3_t(3, -1, 0.5f));
    a.extend(b);
    // The point's diagonals are (3 + 0.5) / 2 = 1.75 and (3 - 0.5) / 2 = 1.25, beyond the unit
    // box's 1 and 0.5, while the box keeps the fifth minimum at -0.5.
    EXPECT_EQ(planes_of(a), (std::vector<float>{0, -1, 0, 0, -0.5f, 3, 1, 1, 1.75f, 1.25f}));
}

TEST(kdop, written_planes_read_back_minima_first)
{
    kdop_t hull;
    hull.set_box(vec3_t(-1.5f, 2, 3), vec3_t(4, 5.25f, 6));
    memory_file_t file;
    ASSERT_TRUE(hull.write(&file));
    ASSERT_EQ(file.bytes.size(), 40u);
    float first = 0, sixth = 0;
    std::memcpy(&first, file.bytes.data(), 4);
    // The sixth float starts at byte 20, after five minima of four bytes, and is the first
    // maximum.
    std::memcpy(&sixth, file.bytes.data() + 20, 4);
    EXPECT_EQ(first, -1.5f);
    EXPECT_EQ(sixth, 4.0f);

    kdop_t back;
    back.child_a = 7;
    ASSERT_TRUE(file.seek(0, FS_SEEK_SET));
    ASSERT_TRUE(back.read(&file));
    EXPECT_EQ(planes_of(back), planes_of(hull));
    EXPECT_EQ(back.child_a, 7u) << "only the planes move";
}

TEST(kdop, a_read_ending_early_keeps_what_it_read_and_zeroes_the_plane_it_failed_on)
{
    memory_file_t file;
    const float two[2] = {-7, -8};
    file.bytes.resize(sizeof(two));
    std::memcpy(file.bytes.data(), two, sizeof(two));
    kdop_t hull;
    hull.set_box(vec3_t(1, 1, 1), vec3_t(2, 2, 2));
    EXPECT_FALSE(hull.read(&file));
    // The third plane, cut off by the end of the file, becomes 0; the seven after it keep what
    // set_box gave them.
    EXPECT_EQ(planes_of(hull), (std::vector<float>{-7, -8, 0, 1, -0.5f, 2, 2, 2, 2, 0.5f}));
}

TEST(kdop, a_write_failing_anywhere_answers_false)
{
    kdop_t hull;
    for (size_t limit = 0; limit < 40; limit += 2) {
        SCOPED_TRACE(limit);
        memory_file_t file;
        file.write_limit = limit;
        EXPECT_FALSE(hull.write(&file));
        // A float is stored whole or not at all, so a limit of 6 leaves 4 bytes. The step of 2
        // also tries limits that fall inside a float.
        EXPECT_EQ(file.bytes.size(), limit / 4 * 4);
    }
    memory_file_t file;
    file.write_limit = 40;
    EXPECT_TRUE(hull.write(&file));
}

}  // namespace
}  // namespace zelvo

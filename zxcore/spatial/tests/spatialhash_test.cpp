/*
 * Compares the spatial hash with a brute-force walk over random boxes, then pins down level
 * choice, shared cells, bounds, size limits and hashes without levels with hand-made boxes. The
 * random test keeps its own list of boxes beside the hash and changes both in step, so the list
 * gives the expected answer to a query. Objects are plain chars whose addresses serve as
 * identities; their contents play no part. Results are copied into vectors for comparison, since
 * the hash reuses its result list.
 */
#include "zxcore/spatial/spatialhash.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Keeps the list's order, so comparing the vectors checks sorting and duplicates as well as
// membership.
std::vector<void*> to_vector(const vptrlist_t& list)
{
    std::vector<void*> values;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) values.push_back(node->value);
    return values;
}

// Deterministic numbers for the random boxes (a small generator of our own).
class numbers_t {
public:
    explicit numbers_t(uint32_t seed) : state_(seed) {}
    float uniform(float low, float high)
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence for a seed on every
        // run.
        state_ = state_ * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the fraction stays
        // below 1.
        return low + (high - low) * float(state_ >> 8) / float(1u << 24);
    }

private:
    uint32_t state_;
};

struct box_t {
    vec3_t a, b;  // two opposite corners in any order
    bool stored = false;
};

// The reference test: two boxes are apart as soon as one axis separates them. The strict
// comparisons make touching boxes overlap, as the hash promises.
bool overlaps(const box_t& box, const vec3_t& qa, const vec3_t& qb)
{
    for (unsigned i = 0; i < 3; ++i) {
        const float lo = std::min(box.a[i], box.b[i]), hi = std::max(box.a[i], box.b[i]);
        const float qlo = std::min(qa[i], qb[i]), qhi = std::max(qa[i], qb[i]);
        if (hi < qlo || lo > qhi) return false;
    }
    return true;
}

box_t random_box(numbers_t& n, float world, float largest)
{
    box_t box;
    // Four boxes in five are small, at most a twentieth of the largest size, so objects spread
    // over several levels. With largest = 5000 the small ones reach 250 and the others 5000.
    const float size = n.uniform(0, 1) < 0.8f ? n.uniform(0, largest / 20) : n.uniform(0, largest);
    for (unsigned i = 0; i < 3; ++i) {
        box.a[i] = n.uniform(-world, world);
        // The random sign puts b below a on about half of the axes, which exercises corners in any
        // order. Each extent is between a fifth of size and the whole of it.
        box.b[i] = box.a[i] + (n.uniform(0, 1) < 0.5f ? size : -size) * n.uniform(0.2f, 1.0f);
    }
    return box;
}

// Checks every query against a walk over all boxes: the result is exactly the stored boxes
// that overlap, by increasing pointer.
void check_queries(spatialhash_t& hash, const std::vector<box_t>& boxes, std::vector<char>& objects, numbers_t& n,
                   float world, float largest, unsigned queries)
{
    for (unsigned q = 0; q < queries; ++q) {
        // Queries reach beyond the world and may be twice as large as the largest object, so some
        // lie partly or wholly outside the stored bounds.
        const box_t query = random_box(n, world * 1.2f, largest * 2);
        std::vector<void*> expected;
        // Walking by index yields increasing addresses because the objects are elements of one
        // vector; that vector must not be resized while the hash holds pointers into it.
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].stored && overlaps(boxes[i], query.a, query.b)) expected.push_back(&objects[i]);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(to_vector(hash.query(query.a, query.b)), expected) << "query " << q;
    }
}

TEST(spatialhash, queries_match_brute_force_on_random_boxes)
{
    struct case_t {
        const char* name;
        float cell, ratio;
        unsigned levels;
        float threshold, world, largest;
    } cases[] = {
        {"default", 200, 8, 4, 3, 20000, 5000, },
        {"small cells", 1, 4, 4, 3, 50, 30},
        {"one level", 10, 8, 1, 3, 300, 100},
        {"two levels", 5, 10, 2, 1, 400, 200},
        {"tiny cells", 0.2f, 4, 3, 2, 5, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        spatialhash_t hash(c.cell, c.ratio, c.levels, c.threshold);
        // Each case starts from the same seed, so a failure can be repeated on its own.
        numbers_t n(7);
        std::vector<box_t> boxes(300);
        std::vector<char> objects(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i] = random_box(n, c.world, c.largest);
            boxes[i].stored = true;
            hash.insert(boxes[i].a, boxes[i].b, &objects[i]);
        }
        EXPECT_EQ(hash.get_object_count(), boxes.size());
        check_queries(hash, boxes, objects, n, c.world, c.largest, 200);

        // Moves, small and large, removals and insertions again.
        for (unsigned step = 0; step < 600; ++step) {
            // The 0.01 keeps the truncated index in range: with 300 boxes the largest value is
            // 299.99, which gives 299.
            const size_t i = size_t(n.uniform(0, float(boxes.size()) - 0.01f));
            // For a stored object, 30% of the steps remove it, 40% shift it a little and 30% give
            // it an unrelated box.
            const float what = n.uniform(0, 1);
            if (!boxes[i].stored) {
                boxes[i] = random_box(n, c.world, c.largest);
                boxes[i].stored = true;
                hash.insert(boxes[i].a, boxes[i].b, &objects[i]);
            } else if (what < 0.3f) {
                EXPECT_TRUE(hash.remove(&objects[i]));
                boxes[i].stored = false;
            } else if (what < 0.7f) {
                const vec3_t shift(n.uniform(-c.largest, c.largest) / 10, n.uniform(-c.largest, c.largest) / 10,
                                   n.uniform(-c.largest, c.largest) / 10);
                // Growing stays within the threshold of the object's level only roughly.
                boxes[i].a += shift;
                // Moving b by half as much again as a changes the extents too, by up to a
                // twentieth of the largest size per axis.
                boxes[i].b += shift * 1.5f;
                EXPECT_TRUE(hash.update(&objects[i], boxes[i].a, boxes[i].b));
            } else {
                // Only the corners are taken over, since random_box returns a box with stored =
                // false.
                const box_t moved = random_box(n, c.world, c.largest);
                boxes[i].a = moved.a;
                boxes[i].b = moved.b;
                EXPECT_TRUE(hash.update(&objects[i], boxes[i].a, boxes[i].b));
            }
        }
        check_queries(hash, boxes, objects, n, c.world, c.largest, 200);
        // Queries are clamped to the bounds, so this round shows that the recomputed bounds still
        // reach every stored box.
        hash.recompute();
        check_queries(hash, boxes, objects, n, c.world, c.largest, 100);
    }
}

TEST(spatialhash, objects_live_at_the_finest_level_that_fits)
{
    spatialhash_t hash;
    ASSERT_EQ(hash.get_level_count(), 4u);
    char objects[5];
    // The widths sit on both sides of each limit of 3 cells: 3 * 200 = 600, 3 * 1600 = 4800 and 3
    // * 12800 = 38400. A width of 1e6 exceeds even 3 * 102400 = 307200 and still lives at level 0,
    // as there is nothing coarser.
    struct case_t {
        float width;
        int level;
    } cases[] = {{0, 3}, {600, 3}, {601, 2}, {4800, 2}, {4801, 1}, {38400, 1}, {38401, 0}, {1e6f, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.width);
        hash.insert(vec3_t(-50, 0, 10), vec3_t(-50 + c.width, 1, 11), &objects[0]);
        EXPECT_EQ(hash.get_object_level(&objects[0]), c.level);
    }
    EXPECT_EQ(hash.get_object_count(), 1u);  // each insertion replaced the last
    EXPECT_EQ(hash.get_object_level(&objects[1]), -1);

    // The 0 ends the list. With a threshold of 2 cells the finer level takes extents up to 2 * 10
    // = 20, so 21 goes to level 0.
    const float sizes[] = {1000, 10, 0};
    spatialhash_t custom(sizes, 2);
    ASSERT_EQ(custom.get_level_count(), 2u);
    custom.insert(vec3_t(0, 0, 0), vec3_t(20, 0, 0), &objects[2]);
    custom.insert(vec3_t(0, 0, 0), vec3_t(21, 0, 0), &objects[3]);
    EXPECT_EQ(custom.get_object_level(&objects[2]), 1);
    EXPECT_EQ(custom.get_object_level(&objects[3]), 0);
}

TEST(spatialhash, objects_sharing_a_cell_come_once_each_in_pointer_order)
{
    spatialhash_t hash;
    char objects[4];
    // Inserted out of order, overlapping each other and several cells at once.
    for (int i : {2, 0, 3, 1}) hash.insert(vec3_t(190, 190, 190), vec3_t(210 + i, 210, 210), &objects[i]);
    const std::vector<void*> all = {&objects[0], &objects[1], &objects[2], &objects[3]};
    EXPECT_EQ(to_vector(hash.query(vec3_t(0, 0, 0), vec3_t(400, 400, 400))), all);
    // A query box may be a single point.
    EXPECT_EQ(to_vector(hash.query(vec3_t(200, 200, 200), vec3_t(200, 200, 200))), all);
    // Touching counts as overlapping.
    EXPECT_EQ(to_vector(hash.query(vec3_t(213, 200, 200), vec3_t(300, 300, 300))), std::vector<void*>{&objects[3]});
    // The longest box ends at x = 210 + 3 = 213, so a query from 213 touches that one alone and a
    // query from 213.5 misses them all.
    EXPECT_TRUE(to_vector(hash.query(vec3_t(213.5f, 200, 200), vec3_t(300, 300, 300))).empty());
}

TEST(spatialhash, update_remove_and_bounds)
{
    spatialhash_t hash;
    EXPECT_TRUE(hash.get_bounds().is_empty());
    char a, b, missing;
    // The corners are given in reverse; the bounds below show that they are sorted per axis.
    hash.insert(vec3_t(10, 10, 10), vec3_t(0, 0, 0), &a);
    hash.insert(vec3_t(-500, 0, 0), vec3_t(-400, 5, 5), &b);
    EXPECT_EQ(hash.get_bounds().min, vec3_t(-500, 0, 0));
    EXPECT_EQ(hash.get_bounds().max, vec3_t(10, 10, 10));

    EXPECT_TRUE(hash.update(&a, vec3_t(0, 0, 0), vec3_t(10, 10, 10)));  // the same box
    EXPECT_FALSE(hash.update(&missing, vec3_t(0, 0, 0), vec3_t(1, 1, 1)));
    EXPECT_FALSE(hash.remove(&missing));

    EXPECT_TRUE(hash.update(&a, vec3_t(1000, 1000, 1000), vec3_t(1010, 1010, 1010)));
    // The old place must no longer find the object, although the bounds still cover it.
    EXPECT_TRUE(to_vector(hash.query(vec3_t(0, 0, 0), vec3_t(10, 10, 10))).empty());
    EXPECT_EQ(to_vector(hash.query(vec3_t(1005, 1005, 1005), vec3_t(2000, 2000, 2000))), std::vector<void*>{&a});
    EXPECT_EQ(hash.get_bounds().max, vec3_t(1010, 1010, 1010));

    EXPECT_TRUE(hash.remove(&a));
    EXPECT_FALSE(hash.remove(&a));
    EXPECT_TRUE(to_vector(hash.query(vec3_t(1005, 1005, 1005), vec3_t(2000, 2000, 2000))).empty());
    // Removal does not shrink the bounds; recompute does.
    EXPECT_EQ(hash.get_bounds().max, vec3_t(1010, 1010, 1010));
    // Only b is left, so the upper corner falls back to that of its box.
    hash.recompute();
    EXPECT_EQ(hash.get_bounds().max, vec3_t(-400, 5, 5));
    // This query now lies wholly outside the bounds, and clamping must not turn it into a hit.
    EXPECT_TRUE(to_vector(hash.query(vec3_t(1005, 1005, 1005), vec3_t(2000, 2000, 2000))).empty());

    hash.clear();
    EXPECT_EQ(hash.get_object_count(), 0u);
    EXPECT_EQ(hash.get_bounds().max, vec3_t(-400, 5, 5));
    EXPECT_TRUE(to_vector(hash.query(vec3_t(-1e6f, -1e6f, -1e6f), vec3_t(1e6f, 1e6f, 1e6f))).empty());
    // Inserting after clear must widen the kept bounds again, or the clamped query below would
    // miss the object.
    hash.insert(vec3_t(1, 1, 1), vec3_t(2, 2, 2), &b);
    EXPECT_EQ(to_vector(hash.query(vec3_t(-1e6f, -1e6f, -1e6f), vec3_t(1e6f, 1e6f, 1e6f))), std::vector<void*>{&b});
}

TEST(spatialhash, an_update_keeps_cells_that_share_a_bucket_with_cells_left)
{
    // Levels of 8, 4, 2 and 1 units; the coarsest has 1021 buckets, and there the cells
    // (4, 0, 0) and (0, 0, 3) fall into the same bucket (4 * 2048 = 3 * 8 modulo 1021).
    spatialhash_t hash(1, 2, 4, 3);
    char object;
    // The extent of 39 is above 3 cells at every level, even 3 * 8 = 24, so the object lives at
    // the coarsest. It covers cells 0 to 4 in x and 0 to 3 in z.
    hash.insert(vec3_t(0, 0, 0), vec3_t(39, 1, 31), &object);
    ASSERT_EQ(hash.get_object_level(&object), 0);
    // Leaves cell (4, 0, 0) and keeps cell (0, 0, 3).
    EXPECT_TRUE(hash.update(&object, vec3_t(0, 0, 0), vec3_t(31, 1, 31)));
    // The point lies in cell (0, 0, 3), so the object is found only if its entry in the shared
    // bucket survived leaving cell (4, 0, 0).
    EXPECT_EQ(to_vector(hash.query(vec3_t(1, 0.5f, 30), vec3_t(1, 0.5f, 30))), std::vector<void*>{&object});
    // Cell (4, 0, 0) still leads to the bucket that holds the object, so the comparison with its
    // box has to reject it.
    EXPECT_TRUE(to_vector(hash.query(vec3_t(35, 0.5f, 1), vec3_t(36, 0.5f, 2))).empty());
}

TEST(spatialhash, far_and_odd_coordinates_stay_safe)
{
    spatialhash_t hash;
    char objects[3];
    // 3e9 is beyond the range of a 32-bit int, and neighbouring floats there are 256 apart, more
    // than a finest cell of 200.
    hash.insert(vec3_t(-3e9f, 0, 0), vec3_t(-3e9f, 1, 1), &objects[0]);
    hash.insert(vec3_t(3e9f, 0, 0), vec3_t(3e9f, 1, 1), &objects[1]);
    // Just below zero, rounding down and truncating disagree: -1 / 200 belongs to cell -1, not to
    // cell 0.
    hash.insert(vec3_t(-1, -1, -1), vec3_t(-0.5f, -0.5f, -0.5f), &objects[2]);
    EXPECT_EQ(to_vector(hash.query(vec3_t(-3e9f, 0, 0), vec3_t(-3e9f, 1, 1))), std::vector<void*>{&objects[0]});
    EXPECT_EQ(to_vector(hash.query(vec3_t(3e9f, 0, 0), vec3_t(3e9f, 1, 1))), std::vector<void*>{&objects[1]});
    EXPECT_EQ(to_vector(hash.query(vec3_t(-2, -2, -2), vec3_t(0, 0, 0))), std::vector<void*>{&objects[2]});
}

// A box of 1e9 units would cover some 10^12 cells of the coarsest default level: it is
// refused and logged at once, and the bounds stay as they were.
TEST(spatialhash, a_huge_box_is_logged_and_refused)
{
    spatialhash_t hash;
    char small, huge;
    hash.insert(vec3_t(0, 0, 0), vec3_t(10, 10, 10), &small);
    capture_log_t log;
    hash.insert(vec3_t(-5e8f, -5e8f, -5e8f), vec3_t(5e8f, 5e8f, 5e8f), &huge);
    EXPECT_TRUE(log.contains("covers over 65536 cells even at level 0: it is not stored", message_t::TYPE_ERROR));
    EXPECT_EQ(hash.get_object_level(&huge), -1);
    EXPECT_EQ(hash.get_object_count(), 1u);
    EXPECT_EQ(hash.get_bounds().max, vec3_t(10, 10, 10));

    // An update to such a box is refused too; the object keeps its box and cells.
    log.clear();
    // An update keeps the object's level, so the new box is counted in cells of 200: about 5
    // million by 5000 by 5000.
    EXPECT_FALSE(hash.update(&small, vec3_t(-5e8f, 0, 0), vec3_t(5e8f, 1e6f, 1e6f)));
    EXPECT_TRUE(log.contains("it keeps its box", message_t::TYPE_ERROR));
    EXPECT_EQ(to_vector(hash.query(vec3_t(1, 1, 1), vec3_t(2, 2, 2))), std::vector<void*>{&small});

    // A flat box that a coarse level holds in few cells is stored as before.
    log.clear();
    char flat;
    // The width of 2e6 chooses level 0 by size alone, so no warning is due. There the box covers
    // about 20 * 20 * 1 = 400 cells.
    hash.insert(vec3_t(-1e6f, -1e6f, 0), vec3_t(1e6f, 1e6f, 1), &flat);
    EXPECT_EQ(hash.get_object_level(&flat), 0);
    EXPECT_EQ(log.count(), 0u);
}

// With a loose threshold a box may fit its level by size and still cover too many cells:
// it moves to the first coarser level that holds it in few enough.
TEST(spatialhash, a_box_too_large_for_its_level_lives_at_a_coarser_one)
{
    spatialhash_t hash(1.0f, 100.0f, 2, 1000.0f);  // levels of 100 and 1 units
    char object;
    capture_log_t log;
    // By size the box fits level 1, whose limit is 1000 cells of 1 unit, but 1000000 cells are
    // over the maximum. At level 0 it needs a single cell.
    hash.insert(vec3_t(0, 0, 0), vec3_t(99, 99, 99), &object);  // 100^3 cells at level 1
    EXPECT_TRUE(log.contains("covers over 65536 cells at level 1: it lives at level 0", message_t::TYPE_WARNING));
    EXPECT_EQ(hash.get_object_level(&object), 0);
    EXPECT_EQ(to_vector(hash.query(vec3_t(50, 50, 50), vec3_t(51, 51, 51))), std::vector<void*>{&object});
    char fits;
    // 31^3 is 29791, below the maximum of 65536.
    hash.insert(vec3_t(0, 0, 0), vec3_t(30, 30, 30), &fits);  // 31^3 cells: stays at level 1
    EXPECT_EQ(hash.get_object_level(&fits), 1);
}

TEST(spatialhash, without_levels_only_records_and_bounds_are_kept)
{
    // The level count is taken modulo 5, so 5 becomes 0.
    spatialhash_t hash(200, 8, 5, 3);
    EXPECT_EQ(hash.get_level_count(), 0u);
    char object;
    hash.insert(vec3_t(0, 0, 0), vec3_t(1, 1, 1), &object);
    EXPECT_EQ(hash.get_object_count(), 1u);
    EXPECT_EQ(hash.get_bounds().max, vec3_t(1, 1, 1));
    // The object is stored and the boxes are equal, yet nothing is found, because queries go
    // through the grids and there are none.
    EXPECT_TRUE(hash.query(vec3_t(0, 0, 0), vec3_t(1, 1, 1)).is_empty());
    EXPECT_TRUE(hash.update(&object, vec3_t(2, 2, 2), vec3_t(3, 3, 3)));
    EXPECT_TRUE(hash.remove(&object));
    EXPECT_EQ(hash.get_object_count(), 0u);

    // Five sizes stand before the ending 0, and 5 modulo 5 is 0 here too.
    const float five[] = {5, 4, 3, 2, 1, 0};
    EXPECT_EQ(spatialhash_t(five, 3).get_level_count(), 0u);
    // A list that ends at once also gives no levels.
    const float none[] = {0};
    EXPECT_EQ(spatialhash_t(none, 3).get_level_count(), 0u);
}

}  // namespace
}  // namespace zelvo

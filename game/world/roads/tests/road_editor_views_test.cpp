// The editor's views of a road's terrain: the stamps' outlines and the boundary walls.
#include <vector>

#include "game/render/support/debug_lines.h"
#include "game/world/roads/road_editor_views.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"

namespace zelvo {
namespace {

// Checks the lines that the editor views put into the debug line queue. A test builds a road's
// segment with built, calls draw_outline on a stamp or road_draw_walls on the road, and then
// collects the result with lines_queued. The queue is shared by whatever draws, so built empties
// it after building and lines_queued empties it after reading; otherwise lines from one step would
// be counted in the next.
constexpr float EPS = 1e-4f;

struct line_t {
    vec3_t a, b;
    uint32_t colour;
};

std::vector<line_t> lines_queued()
{
    std::vector<line_t> lines;
    // The visitor takes a plain callback, so the lambda captures nothing and reaches the vector
    // through the user pointer.
    debug_lines_visit(
        [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
            // Entries that do not have two points are passed over, so the sizes checked below
            // count single lines.
            if (count == 2) static_cast<std::vector<line_t>*>(user)->push_back({points[0], points[1], colour});
        },
        &lines);
    debug_lines_clear();
    return lines;
}

class road_editor_views : public road_segment_world {
protected:
    // A 30 m road (two steps) with 2 quads right and 3 left, built into a pooled segment.
    road_item_u* built(uint32_t flags)
    {
        road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(30, 0, 0));
        road->item_flags = flags;
        road->sides[0].quad_count = 2;
        road->sides[1].quad_count = 3;
        road->build_segments(false);
        EXPECT_NE(road->segment, nullptr);
        debug_lines_clear();
        return road;
    }
};

// Columns count outwards from the road: 1 and up on the right, -1 and down on the left, 0 on
// neither. The first corner is row * 3 + column - 1 on the right, so row 1, column 2 gives 4. On
// the left it is 9 + row * 4 - column - 1, so row 1, column -3 gives 15. Row 2, column 3 and
// column -4 lie past the grid and draw nothing.
TEST_F(road_editor_views, a_stamp_outlines_its_own_quad)
{
    road_item_u* road = built(0);
    const segment_vertex_t* terrain = road->segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    struct case_t {
        uint32_t row;
        int32_t column;
        int first;  // the first corner, -1 for no outline
        uint32_t width;
    };
    // The right grid has 3 vertices a row, the left one 4 from vertex 9.
    const case_t cases[] = {
        {0, 1, 0, 3}, {1, 2, 4, 3}, {0, -1, 9, 4}, {1, -3, 15, 4},
        {2, 1, -1, 0}, {0, 3, -1, 0}, {0, -4, -1, 0}, {0, 0, -1, 0},
    };
    auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(unit_system_t::get_default()));
    // The stamp is in no road's list, so the test holds the reference itself and gives it up at
    // the end.
    stamp->add_ref();
    stamp->set_owned(true);
    for (const case_t& c : cases) {
        stamp->row = c.row;
        stamp->column = c.column;
        stamp->draw_outline(road);
        const std::vector<line_t> lines = lines_queued();
        if (c.first < 0) {
            EXPECT_TRUE(lines.empty()) << c.row << "," << c.column;
            continue;
        }
        ASSERT_EQ(lines.size(), 4u) << c.row << "," << c.column;
        const uint32_t f = uint32_t(c.first);
        // Goes one row on, one vertex across, back a row and home again: 4, 7, 8, 5, 4 for first
        // corner 4 and width 3.
        const uint32_t corners[5] = {f, f + c.width, f + c.width + 1, f + 1, f};
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_EQ(lines[k].colour, STAMP_OUTLINE_COLOUR);
            EXPECT_NEAR(lines[k].a.z, terrain[corners[k]].position.z, EPS) << c.column << " line " << k;
            // The outline lies 0.2 m above the terrain it follows.
            EXPECT_NEAR(lines[k].a.y, terrain[corners[k]].position.y + 0.2f, EPS);
            EXPECT_NEAR(lines[k].b.x, terrain[corners[k + 1]].position.x, EPS);
        }
    }
    unit_base_t::release_owned(stamp);
    EXPECT_EQ(log.count(), 0u);
}

// The counts are sides * steps * 6: 2 * 2 * 6 = 24 for the plain road, 2 * 6 * 6 = 72 at half
// step, and 1 * 8 * 6 = 48 for a terrain strip.
TEST_F(road_editor_views, walls_draw_six_lines_a_step_in_the_colour_of_the_step)
{
    struct case_t {
        uint32_t flags;
        size_t lines;
        uint32_t colour;
    };
    // Two steps a side (half step: 6 steps of 5 m); terrain strips: the right side only, 8 steps.
    const case_t cases[] = {
        {0, 2 * 12, ROAD_WALL_COLOUR},
        {ROAD_HALF_STEP, 2 * 36, ROAD_HALF_STEP_WALL_COLOUR},
        {ROAD_NO_BOUNDARY, 0, 0},
        {ROAD_TERRAIN, 48, ROAD_WALL_COLOUR},
    };
    for (const case_t& c : cases) {
        road_item_u* road = built(c.flags);
        road_draw_walls(road);
        const std::vector<line_t> lines = lines_queued();
        ASSERT_EQ(lines.size(), c.lines) << c.flags;
        for (const line_t& line : lines) EXPECT_EQ(line.colour, c.colour) << c.flags;
    }
    road_item_u* road = built(0);
    // Changed after the segment was built, and the wall still goes: the view reads the road's
    // present quad count.
    road->sides[0].quad_count = 0;
    road_draw_walls(road);
    EXPECT_EQ(lines_queued().size(), 12u) << "a side without quads has no wall";
    road_draw_walls(nullptr);
    EXPECT_EQ(lines_queued().size(), 0u);
}

}  // namespace
}  // namespace zelvo

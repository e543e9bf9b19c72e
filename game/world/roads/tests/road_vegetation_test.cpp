// Vegetation over a road's terrain strips: its band, its repeatable draws, its faults and
// the darkened ground.
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/management/scatter_points.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_vegetation.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"

namespace zelvo {
namespace {

class road_vegetation : public road_segment_world {
protected:
    void SetUp() override
    {
        road_segment_world::SetUp();
        // The world's start builds the scatter points; this world is not started.
        ASSERT_TRUE(build_scatter_point_tree());
        data()->vegetation_models.data = new vegetation_model_t[3];
        data()->vegetation_models.count = 3;
        data()->vegetation_schemes.data = new vegetation_scheme_t[3];
        data()->vegetation_schemes.count = 3;
        // 0: the band 1.5 to 3 m out, spacing 2 m, darkening; 1: a near distance past
        // the strip; 2: a model past the list.
        vegetation_scheme_t* s = data()->vegetation_schemes.data;
        for (int32_t m : {0, 1, 2}) s[0].models.append(m);
        s[0].real1 = 1.5f;
        s[0].real2 = 3.0f;
        s[0].real3 = 2.0f;
        s[0].flags = 1;
        s[1] = s[0];
        s[1].real1 = 10.0f;
        s[1].flags = 0;
        s[2].models.append(7);
        s[2].real1 = 0.0f;
        s[2].real2 = 4.0f;
        s[2].real3 = 0.5f;
    }

    void TearDown() override
    {
        road_segment_world::TearDown();
        free_scatter_point_tree();
    }

    // A 15 m road whose level right strip has 4 quads of 1 m (profile "flat") and scheme.
    segment_t* grown(uint16_t scheme)
    {
        road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(15, 0, 0));
        road->sides[0].quad_count = 4;
        road->sides[0].vegetation = scheme;
        road->sides[1].quad_count = 0;
        road->item_flags = 0x8;  // no noise on the right: a level strip
        // Built without being shown: the records have no models to draw.
        road->segment = world->alloc_segment();
        EXPECT_TRUE(build_road_surface_segment(road->segment, road, false));
        return road->segment;
    }
};

TEST_F(road_vegetation, plants_grow_in_the_band_the_same_at_every_build_of_a_road)
{
    segment_t* first = grown(0);
    ASSERT_GT(first->vegetation.count, 0u);
    std::vector<uint32_t> models;
    for (const vegetation_instance_t& plant : first->vegetation) {
        // The strip starts 4.5 m out: the band lies between 6 and 7.5 m.
        EXPECT_GE(plant.position.z, 6.0f - 1e-3f);
        EXPECT_LE(plant.position.z, 7.5f + 1e-3f);
        EXPECT_LT(plant.model_index, 3u);
        EXPECT_NEAR(plant.normal.y, 1.0f, 1e-5f);
        EXPECT_EQ(plant.colour, 0xFF808080u);
        models.push_back(plant.model_index);
    }
    road_item_u* road = as_road(first->item.get());
    road->refresh();
    ASSERT_EQ(road->segment->vegetation.count, models.size());
    for (unsigned k = 0; k < models.size(); ++k) EXPECT_EQ(road->segment->vegetation.data[k].model_index, models[k]);

    // Another road in the same place, another save index: other draws.
    segment_t* other = grown(0);
    ASSERT_EQ(other->vegetation.count, models.size());
    unsigned differ = 0;
    for (unsigned k = 0; k < models.size(); ++k) differ += other->vegetation.data[k].model_index != models[k];
    EXPECT_GT(differ, 0u);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_vegetation, darkened_ground_keeps_its_first_column_and_alpha)
{
    segment_t* segment = grown(0);
    const segment_vertex_t* terrain = segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    // Quads 1 and 2 of each row meet the band: columns 1 to 3 darken; 0 and 4 do not.
    for (uint32_t row = 0; row <= 1; ++row) {
        EXPECT_EQ(terrain[row * 5 + 0].colour, 0xFF808080u) << row;
        for (uint32_t column = 1; column <= 3; ++column)
            EXPECT_EQ(terrain[row * 5 + column].colour, 0xFF6E6E6Eu) << row << "," << column;
        EXPECT_EQ(terrain[row * 5 + 4].colour, 0xFF808080u) << row;
    }
}

TEST_F(road_vegetation, nothing_grows_beyond_the_strip_or_from_a_scheme_past_the_list)
{
    EXPECT_EQ(grown(1)->vegetation.count, 0u) << "the near distance lies past every far corner";
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(grown(3)->vegetation.count, 0u);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("vegetation 3 of its right side is outside the 3 vegetation schemes"));
    log.clear();
    segment_t* segment = grown(2);
    EXPECT_EQ(segment->vegetation.count, 0u);
    EXPECT_EQ(log.count(), 1u) << "once for the road";
    EXPECT_TRUE(log.contains("names model 7 outside the 3 vegetation models"));
}

}  // namespace
}  // namespace zelvo

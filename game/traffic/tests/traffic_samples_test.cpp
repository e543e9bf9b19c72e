// The traffic's sample models and colours of the built archive, read as a game reads them.
#include <gtest/gtest.h>

#include <set>

#include "game/traffic/traffic_unit.h"
#include "trailer_sim.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

class traffic_samples : public trailer_sim {};

// Loads the colours and models from the archive and pins their order: three plain cars at 0 to 2,
// the attachable truck last at 3.
TEST_F(traffic_samples, three_cars_and_the_truck_wear_the_thirty_nine_colours)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(traffic_u::register_class(bank));
    ASSERT_TRUE(traffic_model_u::register_class(bank));
    auto* ai = static_cast<traffic_u*>(make_unit(traffic_u::unit_descriptor));
    ASSERT_NE(ai, nullptr);
    ai->load_colors_and_models();

    // The sizes are asserted, not just expected, because the lines below index models[3] and would
    // read past the end of a shorter list.
    ASSERT_EQ(ai->colors.size(), TRAFFIC_COLOR_COUNT);
    ASSERT_EQ(ai->models.size(), 4u);
    EXPECT_EQ(ai->plain_model_count, 3u);
    EXPECT_TRUE(ai->models[3]->attachable);
    const uint32_t expected_counts[] = {5, TRAFFIC_UNLIMITED, TRAFFIC_UNLIMITED};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FALSE(ai->models[i]->attachable) << i;
        EXPECT_EQ(ai->models[i]->allowed_count, expected_counts[i]) << i;
        EXPECT_EQ(ai->models[i]->speed_class, i == 0 ? 1u : 2u) << i;
        EXPECT_TRUE(ai->models[i]->collision) << i;
        EXPECT_TRUE(ai->models[i]->wheel_f_desc) << i;
    }
    // The small car's five records never share a colour; every record can be spawned.
    std::set<uint32_t> small_car_colours;
    unsigned small_cars = 0;
    for (uint32_t i = 0; i < TRAFFIC_POOL_SIZE; ++i) {
        EXPECT_TRUE(ai->is_spawnable(i)) << i;
        if (ai->slots[i].model != 0) continue;
        ++small_cars;
        // insert(c).second is false for a colour already in the set, so a repeat inside one record
        // fails as well as one shared between two.
        for (uint32_t c : ai->slots[i].colors) EXPECT_TRUE(small_car_colours.insert(c).second) << c;
    }
    EXPECT_EQ(small_cars, 5u);
    // 35 distinct colours over five records make seven a record on average.
    EXPECT_EQ(small_car_colours.size(), 35u);
    ai->release_models();
}

}  // namespace
}  // namespace zelvo

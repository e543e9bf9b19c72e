// What the point item kinds share: the factory makes them by their codes, a failed
// write fails the save, and the fuzz target's seeds load as their names say.
#include "fuzz/fuzz_seeds.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "points_fixture.h"

namespace zelvo {
namespace {

// Adds nothing to the points fixture; as a type of its own it gives these tests their own suite
// name.
class point_records : public points_test {};

TEST_F(point_records, the_factory_makes_each_point_item_by_its_code)
{
    const struct {
        uint32_t code;
        const unit_descriptor_t* descriptor;
    } cases[] = {{ITEM_TYPE_CUT_PLANE, &cut_plane_item_u::unit_descriptor},
                 {ITEM_TYPE_MOVER, &mover_item_u::unit_descriptor},
                 {ITEM_TYPE_NO_WEATHER, &no_weather_item_u::unit_descriptor},
                 {ITEM_TYPE_CITY, &city_item_u::unit_descriptor},
                 {ITEM_TYPE_MISSION_POINT, &mission_point_item_u::unit_descriptor},
                 {ITEM_TYPE_SERVICES, &services_item_u::unit_descriptor},
                 {ITEM_TYPE_QUEST_POINT, &quest_point_item_u::unit_descriptor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kdop_item_u* item = item_create(c.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->get_descriptor(), c.descriptor);
        // The item has to answer with the code it was made by, since that code is what its record
        // begins with and what the factory needs to make it again.
        EXPECT_EQ(item->get_type(), c.code);
        unit_base_t::discard(item);
    }
}

TEST_F(point_records, a_write_that_fails_anywhere_fails_the_save)
{
    // The two nodes are shared by all the items below, which is enough here because a record names
    // its nodes only by index.
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(10, 0, 0));
    city_item_u* city = add_point_item<city_item_u>();
    city->set_node(0, a);
    cut_plane_item_u* plane = add_point_item<cut_plane_item_u>();
    plane->set_node(0, a);
    plane->set_node(1, b);
    mover_item_u* mover = add_point_item<mover_item_u>();
    mover->set_node(0, a);
    mover->set_node(1, b);
    // One length makes the mover write an entry of its length list too, so the limits below also
    // fall inside that list.
    mover->lengths.append(10);
    no_weather_item_u* area = add_point_item<no_weather_item_u>();
    area->set_node(0, b);
    services_item_u* service = add_point_item<services_item_u>();
    service->set_node(0, a);
    quest_point_item_u* quest = add_point_item<quest_point_item_u>();
    quest->set_node(0, a);
    quest->set_node(1, b);
    // The casts give the list a single element type, which a braced list in a range for needs.
    for (kdop_item_u* item : {static_cast<kdop_item_u*>(city), static_cast<kdop_item_u*>(plane),
                              static_cast<kdop_item_u*>(mover), static_cast<kdop_item_u*>(area),
                              static_cast<kdop_item_u*>(service), static_cast<kdop_item_u*>(quest)}) {
        SCOPED_TRACE(item->get_type_name());
        // The size of a complete record is taken first. The limits then run from 0 to size - 1, so
        // the write is stopped at each byte in turn, and the full size, which would succeed, is
        // left out.
        const size_t size = save(item).size();
        for (size_t limit = 0; limit < size; ++limit) {
            // A new file for each limit, so that nothing written under an earlier one remains.
            memory_file_t file;
            file.write_limit = limit;
            EXPECT_FALSE(item->save(&file)) << limit;
        }
    }
}

TEST_F(point_records, the_fuzz_seeds_load_in_the_world_they_are_made_for)
{
    // The seeds rely on this layout: live nodes at the indices 0 to 3 and empty slots at 4 and 5.
    for (unsigned i = 0; i < 4; ++i) add_node(vec3_t(10.0f * float(i), 0, 0));
    add_empty_node_slots(2);
    for (const fuzz_seed_t& seed : fuzz_point_seeds()) {
        SCOPED_TRACE(seed.name);
        ASSERT_FALSE(seed.bytes.empty());
        kdop_item_u* item = nullptr;
        // The first byte of a seed picks the kind by its remainder: 2 and 9 both give a mover. The
        // cast keeps the remainder from going negative where the byte is signed, as 0xFF has to
        // give 3 and not -1.
        switch (uint8_t(seed.bytes[0]) % 7) {
        case 0: item = add_point_item<city_item_u>(); break;
        case 1: item = add_point_item<cut_plane_item_u>(); break;
        case 2: item = add_point_item<mover_item_u>(); break;
        case 3: item = add_point_item<no_weather_item_u>(); break;
        case 4: item = add_point_item<mission_point_item_u>(); break;
        case 5: item = add_point_item<services_item_u>(); break;
        default: item = add_point_item<quest_point_item_u>(); break;
        }
        memory_file_t file;
        // The first byte has done its work and is no part of the record, so the file begins at the
        // second.
        file.bytes.assign(seed.bytes.begin() + 1, seed.bytes.end());
        const std::string name = seed.name;
        // The seed's name alone tells whether its load should fail, so a new failing seed has to
        // be named in one of these ways.
        const bool fails = name == "mover_huge_count.bin" || name.find("past_the_nodes") != std::string::npos ||
                           name == "quest_point_huge_count.bin";
        EXPECT_EQ(item->load(&file, 0), !fails);
        // Reading to the end is expected of the refused seeds as well, with this one exception.
        if (name != "quest_point_huge_count.bin") {
            EXPECT_EQ(file.position, file.bytes.size()) << "the whole record is read";
        }
    }
}

}  // namespace
}  // namespace zelvo

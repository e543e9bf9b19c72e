// The service point without windows: its 57-byte record, the looks of its kinds, the action
// hint by distance, the customs and scales checks over frames of truck positions with the
// police's offence, and the truck dealer's swap of the player's truck.
#include <algorithm>
#include <cmath>

#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/services_item.h"
#include "mission_fixture.h"

namespace zelvo {
namespace {

// Puts a police controller into the mission world and stands for driving by writing the player's
// placement, so nothing moves between frames. The points stand at the origin, which makes the x
// given to frame the distance the checks see.
class service_point : public mission_test {
protected:
    void SetUp() override
    {
        mission_test::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this test the
        // lines below would go on with a half-made world.
        if (HasFatalFailure()) return;
        // The classes are registered before create_instance is called for them; the storage class
        // is needed by the dealer test.
        ASSERT_TRUE(police_ctrl_u::register_class(bank));
        ASSERT_TRUE(vehicle_storage_u::register_class(bank));
        game()->police = police_ctrl_u::create_instance(system);
    }
    game_ctrl_u* game() const { return static_cast<game_ctrl_u*>(world); }
    police_ctrl_u* police() const { return static_cast<police_ctrl_u*>(game()->police.get()); }
    // A service point of kind on a new node at the origin.
    services_item_u* point_of(uint32_t kind)
    {
        services_item_u* point = add_point_item<services_item_u>();
        point->kind = kind;
        // A service point has a single node, so there is no second one to give.
        point->set_nodes(add_node(vec3_t(0, 0, 0)), nullptr);
        return point;
    }
    // One frame with the truck at x metres from the origin: the points' segment step, then
    // the controller's checks.
    void frame(const std::vector<services_item_u*>& at, float x)
    {
        // The placement is written first so that both steps after it see the truck at the new x.
        // Swapping the two steps would make a registration show up one frame later than the tests
        // expect.
        player.placement = placement_t(vec3_t(x, 0, 0), quat_t::zero);
        for (services_item_u* point : at) point->build_segments(false);
        game()->update_service_checks();
    }
};

TEST_F(service_point, is_made_by_code_6_and_its_57_byte_record_reads_back)
{
    kdop_item_u* made = item_create(ITEM_TYPE_SERVICES);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_descriptor(), &services_item_u::unit_descriptor);
    EXPECT_STREQ(made->get_type_name(), "Services");
    EXPECT_EQ(made->get_tree_index(), 1);
    EXPECT_EQ(made->get_node_count(), 1u);
    // This item was made directly and not added to the world, so the test has to get rid of it
    // itself.
    unit_base_t::discard(made);

    // Nodes 0 to 2 exist from here on; the failing load below counts on there being exactly three.
    for (int i = 0; i < 3; ++i) add_node(vec3_t(float(i), 0, 0));
    struct record_case_t {
        uint32_t kind;
        int node;  // -1: none
    };
    // Kind 9 has no named look and no node here, which shows that the record keeps an unknown kind
    // and a missing node as they are.
    const record_case_t cases[] = {{SERVICE_CUSTOMS, 2}, {SERVICE_GAS, 0}, {9, -1}};
    for (const record_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        services_item_u* point = add_point_item<services_item_u>();
        point->kind = c.kind;
        point->item_flags = 0x42;
        if (c.node >= 0) point->set_node(0, node_at(unsigned(c.node)));
        const std::vector<uint8_t> bytes = save(point);
        ASSERT_EQ(bytes.size(), SERVICE_FULL_RECORD_BYTES);
        EXPECT_EQ(bytes.size(), 57u);
        EXPECT_EQ(record_u32(bytes, 0), ITEM_TYPE_SERVICES);
        EXPECT_EQ(record_u32(bytes, POINT_FIELDS), c.kind);
        // A missing node is stored as -1 turned unsigned, 0xFFFFFFFF, which cannot be mistaken for
        // the valid index 0.
        EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 4), uint32_t(c.node));

        services_item_u* loaded = add_point_item<services_item_u>();
        ASSERT_TRUE(load(loaded, bytes));
        EXPECT_EQ(loaded->kind, c.kind);
        EXPECT_EQ(loaded->item_flags, 0x42u);
        EXPECT_EQ(loaded->get_node(0), c.node >= 0 ? node_at(unsigned(c.node)) : nullptr);
        // Saving the loaded point again and comparing the bytes also covers the fields that are
        // not compared one by one above.
        EXPECT_EQ(save(loaded), bytes);
    }

    // A node index that the base carries past the node array fails the record, named.
    services_item_u* point = add_point_item<services_item_u>();
    // The record holds index 1 and is loaded with base 2, giving 3. With nodes 0 to 2 present,
    // that is the first index past the end.
    point->set_node(0, node_at(1));
    log.clear();
    EXPECT_FALSE(load(add_point_item<services_item_u>(), save(point), 2));
    EXPECT_TRUE(log.contains("node index 1 (base 2) lies past the 3 nodes", message_t::TYPE_ERROR));
    std::vector<uint8_t> short_record = save(point);
    // One byte less, 56 instead of 57, so just the end of the record is missing and the load has
    // to notice it there.
    short_record.pop_back();
    EXPECT_FALSE(load(add_point_item<services_item_u>(), short_record)) << "a short record";
}

TEST_F(service_point, each_kind_has_its_model_animation_and_colour)
{
    struct look_case_t {
        uint32_t kind;
        const char* name;  // null: none
        const char* model;
        const char* animation;
        uint32_t colour;
    };
    // Kind 9 checks the fallback: it takes the same model and animation as the photo point, but
    // has no name and a colour of its own.
    const look_case_t cases[] = {
        {0, "Gas station", "/model/point/gas.pmd", "/model/point/gas.pma", 0xFF4080FF},
        {1, "Service station", "/model/point/service.pmd", "/model/point/service.pma", 0xFFFFFFFF},
        {2, "Truck Stop", "/model/point/truckstop.pmd", "/model/point/truckstop.pma", 0xFFFFB090},
        {3, "Scales station", "/model/point/scales.pmd", "/model/point/scales.pma", 0xFF900090},
        {4, "Truck Dealer", "/model/point/truckdealer.pmd", "/model/point/truckdealer.pma", 0xFF102080},
        {5, "Hotel", "/model/point/hotel2.pmd", "/model/point/hotel2.pma", 0xFFB02020},
        {6, "Custom check", "/model/point/customs.pmd", "/model/point/customs.pma", 0xFFB080FF},
        {7, "Photo point", "/model/point/generic_mission.pmd", "/model/point/rotation.pma", 0xFF102080},
        {9, nullptr, "/model/point/generic_mission.pmd", "/model/point/rotation.pma", 0xFF000000},
    };
    for (const look_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        const service_kind_look_t& look = service_kind_look(c.kind);
        if (c.name) {
            EXPECT_STREQ(look.name, c.name);
        } else {
            EXPECT_EQ(look.name, nullptr);
        }
        EXPECT_STREQ(look.model, c.model);
        EXPECT_STREQ(look.animation, c.animation);
        EXPECT_EQ(services_item_u::get_map_color(c.kind), c.colour);
    }
}

TEST_F(service_point, the_hint_is_shown_below_5_m_and_hidden_from_5_m_on)
{
    services_item_u* point = point_of(SERVICE_GAS);
    // Shown and hidden rows alternate, so each row has to change what the row before left. The row
    // at exactly 5.0 (squared 25) fixes the comparison as strict, against 4.99 (squared 24.9001).
    const struct {
        float x;
        bool is_shown;
    } cases[] = {{4.99f, true}, {5.0f, false}, {0.0f, true}, {7.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        frame({point}, c.x);
        EXPECT_EQ(player.hint_item, c.is_shown ? point : nullptr) << "squared distance " << c.x * c.x;
    }
    // The hint is already null from the row at 7 m and must stay so; the marker has to go with the
    // segment.
    point->on_segment_released();
    EXPECT_EQ(player.hint_item, nullptr);
    EXPECT_EQ(point->get_marker(), nullptr);
}

TEST_F(service_point, a_customs_check_left_behind_gives_one_offence_and_is_then_let_go)
{
    services_item_u* customs = point_of(SERVICE_CUSTOMS);
    // Taken before the controller has registered the point, so the comparison at the end shows
    // that its reference was given back.
    const uint32_t references = customs->get_ref_count();
    frame({customs}, 201.0f);
    EXPECT_EQ(game()->get_service_check_count(), 0u) << "not yet within 200 m";
    frame({customs}, 199.0f);
    ASSERT_EQ(game()->get_service_check_count(), 1u);
    EXPECT_TRUE(customs->check_registered);
    // A second frame inside the range must not add the same point again; check_registered marks it
    // as listed.
    frame({customs}, 199.0f);
    EXPECT_EQ(game()->get_service_check_count(), 1u) << "registered once";
    // Between 200 and 250 m a registered check is kept without an offence. The gap lets a truck
    // move back and forth around 200 m without being punished.
    frame({customs}, 249.0f);
    EXPECT_EQ(police()->counters[POLICE_SKIPPED_CHECK], 0.0f) << "not yet beyond 250 m";
    // Empties the journal, so the lines taken after the next frame come from that frame alone.
    journal.take();

    // Crossing 250 m gives the offence. The counter and the total both read 100 because it is the
    // first and single offence of this test.
    frame({customs}, 251.0f);
    EXPECT_EQ(police()->counters[POLICE_SKIPPED_CHECK], 100.0f);
    EXPECT_EQ(police()->total, 100.0f);
    const std::vector<std::string> lines = journal.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "message @@ui_avoid_check@@ 7"), lines.end());
    EXPECT_TRUE(customs->check_done) << "rearmed: passed";
    // The passed check stays listed for the rest of this frame; check_done is what tells the next
    // frame to drop it.
    EXPECT_EQ(game()->get_service_check_count(), 1u);

    // At 260 m the point is also outside the 200 m range, so dropping it is not followed by a new
    // registration, and both flags can be seen cleared.
    frame({customs}, 260.0f);
    EXPECT_EQ(game()->get_service_check_count(), 0u) << "the next frame lets it go";
    EXPECT_FALSE(customs->check_done);
    EXPECT_FALSE(customs->check_registered);
    EXPECT_EQ(police()->counters[POLICE_SKIPPED_CHECK], 100.0f) << "one offence";
    EXPECT_EQ(customs->get_ref_count(), references) << "the controller's reference went";
}

TEST_F(service_point, scales_watch_only_while_a_trailer_is_hitched_and_a_destroyed_check_leaves_the_list)
{
    services_item_u* scales = point_of(SERVICE_SCALES);
    services_item_u* gas = point_of(SERVICE_GAS);
    // 100 m is well inside the 200 m range, so distance plays no part here: the trailer and the
    // kind alone decide.
    frame({scales, gas}, 100.0f);
    EXPECT_EQ(game()->get_service_check_count(), 0u) << "no trailer, and gas is no check";
    player.trailer = true;
    frame({scales, gas}, 100.0f);
    ASSERT_EQ(game()->get_service_check_count(), 1u);
    EXPECT_EQ(game()->get_service_check(0), scales);

    // Destroying the point while it is listed and not passed; a pointer left in the list would
    // lead the next check to a dead item.
    scales->destroy();
    EXPECT_EQ(game()->get_service_check_count(), 0u) << "a registered check that is not passed leaves with its point";

    // A passed one too: nothing would check a dead point again to let it go.
    services_item_u* customs = point_of(SERVICE_CUSTOMS);
    frame({customs}, 100.0f);
    // Rearming marks the listed check as passed without driving beyond 250 m, which gives the
    // state needed here: done, yet still in the list.
    game()->rearm_service_checks();
    ASSERT_TRUE(customs->check_done);
    customs->destroy();
    EXPECT_EQ(game()->get_service_check_count(), 0u);
}

TEST_F(service_point, the_dealer_swaps_the_truck_for_one_of_the_storage)
{
    auto* storage = static_cast<vehicle_storage_u*>(vehicle_storage_u::create_instance(system));
    storage->add_ref();
    storage->set_owned(true);
    world->truck_storage = storage;
    unit_base_t* trucks[2];
    // The pointers are kept in trucks as well as in the storage, so the cases can name the
    // expected truck by its address.
    for (unit_base_t*& truck : trucks) {
        truck = trailer_vehicle_data_u::create_instance(system);
        truck->add_ref();
        truck->set_owned(true);
        storage->vehicles.append(truck);
    }
    struct swap_case_t {
        const char* name;
        uint32_t index;
        bool has_truck;
        std::vector<std::string> journal;
        unit_base_t* replaced_by;
        const char* error;  // null: none
    };
    // Index 2 is the first past a storage of two trucks and must be reported by name. The last
    // case uses the valid index 0, so the missing player truck is the one reason nothing happens,
    // and it must happen without an error.
    const swap_case_t cases[] = {
        {"in range", 1, true, {"replace at origin"}, trucks[1], nullptr},
        {"out of range", 2, true, {}, nullptr, "the truck dealer's truck 2 is not in the truck storage of 2 trucks"},
        {"without a truck", 0, false, {}, nullptr, nullptr},
    };
    for (const swap_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case; otherwise the truck set by the first case would still be there
        // when the next one expects none.
        player.replaced_by = nullptr;
        missions->truck = c.has_truck ? &player : nullptr;
        journal.take();
        log.clear();
        services_item_u::swap_player_truck(c.index);
        EXPECT_EQ(journal.take(), c.journal);
        EXPECT_EQ(player.replaced_by, c.replaced_by);
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        } else {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        }
    }
    // The last case leaves the missions without a truck, so the player is put back for whatever
    // runs after the loop.
    missions->truck = &player;
}

}  // namespace
}  // namespace zelvo

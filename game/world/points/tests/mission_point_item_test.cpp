// The mission point: its record (round trip, no company, a company that is not found,
// node indices), availability, the cargo offers by distance, points and reward, the
// placeholders of a chosen offer, the start of a job with its trailer, the nearest city and
// the editor's nodes, turns, bounds and lines.
#include <cmath>

#include "game/management/game_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/city_item.h"
#include "mission_fixture.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/rotation.h"
#include "zxcore/text/name_token.h"

namespace zelvo {
namespace {

using mission_point = mission_test;

// A text that is no valid token only records a failure here; the calling test runs on with
// whatever the conversion left, starting from 0.
uint64_t token_of(const char* text)
{
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

TEST_F(mission_point, is_made_by_code_5_and_its_69_byte_record_reads_back)
{
    kdop_item_u* made = item_create(ITEM_TYPE_MISSION_POINT);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_descriptor(), &mission_point_item_u::unit_descriptor);
    EXPECT_STREQ(made->get_type_name(), "Generic Mission Point");
    EXPECT_EQ(made->get_tree_index(), 1);
    EXPECT_EQ(made->get_node_count(), 3u);
    // This item came straight from the factory and not through add_point_item, so the test has to
    // get rid of it itself.
    unit_base_t::discard(made);

    company_data_u* alpha = company("alpha", {}, {});
    for (int i = 0; i < 3; ++i) add_node(vec3_t(float(i), 0, 0));
    mission_point_item_u* point = add_point_item<mission_point_item_u>();
    point->set_company(alpha);
    // The nodes are set out of order and the third is left out, so the record must hold the
    // world's indices 2 and 0 and then 0xFFFFFFFF for no node. Indices written as 0, 1, 2 would go
    // unnoticed if the order matched.
    point->set_node(0, node_at(2));
    point->set_node(1, node_at(0));
    point->item_flags = 0x1234;
    const std::vector<uint8_t> bytes = save(point);
    ASSERT_EQ(bytes.size(), MISSION_POINT_FULL_RECORD_BYTES);
    EXPECT_EQ(bytes.size(), 69u);
    EXPECT_EQ(record_u32(bytes, 0), ITEM_TYPE_MISSION_POINT);
    // The point's own fields are the 8 byte company token followed by three 4 byte node indices,
    // at offsets 8, 12 and 16 from POINT_FIELDS.
    EXPECT_EQ(record_u64(bytes, POINT_FIELDS), token_of("alpha"));
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 8), 2u);
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 12), 0u);
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 16), 0xFFFFFFFFu);

    mission_point_item_u* loaded = add_point_item<mission_point_item_u>();
    ASSERT_TRUE(load(loaded, bytes));
    EXPECT_EQ(loaded->company.get(), alpha);
    EXPECT_EQ(loaded->get_node(0), node_at(2));
    EXPECT_EQ(loaded->get_node(1), node_at(0));
    EXPECT_EQ(loaded->get_node(2), nullptr);
    EXPECT_EQ(loaded->item_flags, 0x1234u);
    EXPECT_EQ(save(loaded), bytes);

    // Every write that fails fails the save.
    for (size_t limit = 0; limit < bytes.size(); ++limit) {
        memory_file_t file;
        file.write_limit = limit;
        EXPECT_FALSE(point->save(&file)) << limit;
    }
}

TEST_F(mission_point, a_company_token_of_0_is_no_company_and_a_lost_company_is_kept_and_written_back)
{
    for (int i = 0; i < 3; ++i) add_node(vec3_t(float(i), 0, 0));
    mission_point_item_u* source = add_point_item<mission_point_item_u>();
    for (unsigned i = 0; i < 3; ++i) source->set_node(i, node_at(i));
    // No company was set on the source, so its token is saved as 0. The same bytes serve both
    // halves of the test: first as they are, then with another token written over the zeros.
    std::vector<uint8_t> bytes = save(source);
    EXPECT_EQ(record_u64(bytes, POINT_FIELDS), 0u);

    mission_point_item_u* nobody = add_point_item<mission_point_item_u>();
    ASSERT_TRUE(load(nobody, bytes));
    EXPECT_EQ(nobody->company.get(), nullptr);
    EXPECT_FALSE(nobody->is_available());
    EXPECT_FALSE(nobody->on_activate());

    // A company that is not in the world data: the nodes are still read, the token kept.
    const uint64_t lost = token_of("lost");
    // The token is stored low byte first: byte b takes bits 8b to 8b + 7. Only these 8 bytes
    // change, so the node indices behind them stay valid.
    for (int b = 0; b < 8; ++b) bytes[POINT_FIELDS + size_t(b)] = uint8_t(lost >> (8 * b));
    mission_point_item_u* orphan = add_point_item<mission_point_item_u>();
    log.clear();
    ASSERT_TRUE(load(orphan, bytes));
    EXPECT_TRUE(log.contains("Cannot find given company lost"));
    EXPECT_EQ(orphan->company.get(), nullptr);
    EXPECT_EQ(orphan->get_node(2), node_at(2));
    EXPECT_FALSE(orphan->is_available());
    // The company pointer is null by now, so equal bytes prove that the token is held apart from
    // it. Saving from the pointer alone would write 0 and lose the reference for good.
    EXPECT_EQ(save(orphan), bytes);
}

TEST_F(mission_point, node_indices_resolve_past_the_base_and_one_past_the_array_fails_the_load)
{
    for (int i = 0; i < 3; ++i) add_node(vec3_t(float(i), 0, 0));
    // Three nodes and one empty slot make an array of 4. With a base of 2, index 0 means slot 2,
    // index 1 means the empty slot 3, and index 2 means slot 4, which does not exist.
    add_empty_node_slots(1);
    std::vector<uint8_t> bytes(MISSION_POINT_FULL_RECORD_BYTES, 0);
    record_put_u32(&bytes, 0, ITEM_TYPE_MISSION_POINT);
    record_put_u32(&bytes, POINT_FIELDS + 8, 0);
    record_put_u32(&bytes, POINT_FIELDS + 12, 1);
    record_put_u32(&bytes, POINT_FIELDS + 16, 0xFFFFFFFFu);
    mission_point_item_u* based = add_point_item<mission_point_item_u>();
    ASSERT_TRUE(load(based, bytes, 2));
    EXPECT_EQ(based->get_node(0), node_at(2));
    ASSERT_NE(based->get_node(1), nullptr) << "an empty slot gets a new node";
    EXPECT_EQ(world->nodes.data[3], based->get_node(1));

    // The sum of base and index is what is checked: 2 alone would lie inside the array, but 2 + 2
    // = 4 is one past the last slot. The load has to fail here and not make a node, as it did for
    // the empty slot.
    record_put_u32(&bytes, POINT_FIELDS + 12, 2);
    mission_point_item_u* past = add_point_item<mission_point_item_u>();
    log.clear();
    EXPECT_FALSE(load(past, bytes, 2));
    EXPECT_TRUE(log.contains("node index 2 (base 2) lies past the 4 nodes"));
}

TEST_F(mission_point, is_available_by_company_cargos_points_truck_and_mission)
{
    cargo_data_u* light = cargo("light", 10);
    cargo_data_u* heavy = cargo("heavy", 80);
    // The second argument lists the cargos a company sends out, the third those it takes in. At 50
    // points the player may haul the light cargo (10) but not the heavy one (80), so hauler has
    // one cargo in reach, big has none and idle has nothing to send.
    company_data_u* idle = company("idle", {}, {light});
    company_data_u* hauler = company("hauler", {heavy, light}, {});
    company_data_u* big = company("big", {heavy}, {});
    struct availability_case_t {
        const char* name;
        bool in_game;
        bool has_truck;
        company_data_u* owner;
        float player_points;
        bool enabled;
        bool has_mission;
        bool expected;
    };
    const availability_case_t cases[] = {
        {"editor: no mission manager, no truck", false, false, hauler, 50, true, false, false},
        {"a game without a truck", true, false, hauler, 50, true, false, false},
        {"no out cargos", true, true, idle, 50, true, false, false},
        {"no company", true, true, nullptr, 50, true, false, false},
        {"every cargo needs more points", true, true, big, 50, true, false, false},
        {"points equal to the trailer's", true, true, big, 80, true, false, true},
        {"enabled, no mission", true, true, hauler, 50, true, false, true},
        {"disabled", true, true, hauler, 50, false, false, false},
        {"a mission runs", true, true, hauler, 50, true, true, false},
    };
    // The cases are run in two passes, one per kind of controller, so the switch between editor
    // and game happens once for each and every case is picked in just one pass.
    for (bool in_game : {false, true}) {
        if (in_game)
            become_game();
        else
            become_editor();
        for (const availability_case_t& c : cases) {
            if (c.in_game != in_game) continue;
            SCOPED_TRACE(c.name);
            mission_point_item_u* point = add_point_item<mission_point_item_u>();
            point->set_company(c.owner);
            point->enabled = c.enabled;
            player.points = c.player_points;
            set_test_mission(missions, c.has_mission);
            // The editor has no mission manager to hold a truck, hence the check before the
            // pointer is used.
            if (missions) missions->truck = c.has_truck ? &player : nullptr;
            EXPECT_EQ(point->is_available(), c.expected);
        }
    }
    missions->truck = &player;

    // The base rule alone in a game: enabled and no current mission.
    test_quest_item_u* quest = add_point_item<test_quest_item_u>();
    set_test_mission(missions, false);
    EXPECT_FALSE(quest->is_available());
    quest->enabled = true;
    EXPECT_TRUE(quest->is_available());
    set_test_mission(missions, true);
    EXPECT_FALSE(quest->is_available());
}

TEST_F(mission_point, the_base_rule_outside_a_game_is_true_even_without_a_truck)
{
    become_editor();
    // The item is not enabled here. In a game that alone makes it unavailable, as the test before
    // shows, so a true result means the flag is not looked at outside a game.
    test_quest_item_u* quest = add_point_item<test_quest_item_u>();
    EXPECT_TRUE(quest->is_available());
}

TEST_F(mission_point, offers_start_at_600_m_and_pay_per_started_500_m_by_the_trailer_points)
{
    struct offer_case_t {
        const char* name;
        float distance;
        float game_points;
        bool offered;
        float reward;
    };
    // The rewards follow from the whole 500 m stretches times 100 plus the cargo's points. 600 m
    // holds one: 1 x 100 = 100. 1250 m holds two: 2 x 150 = 300. 1999 m holds three: 3 x 110 =
    // 330. The 600 m limit itself is inclusive.
    const offer_case_t cases[] = {
        {"599.9 m", 599.9f, 0, false, 0},
        {"600 m", 600.0f, 0, true, 100},
        {"1250 m, 50 points", 1250.0f, 50, true, 300},
        {"1999 m, 10 points", 1999.0f, 10, true, 330},
    };
    // This is above the points of every cargo in the table, so only the distance decides whether
    // an offer is made.
    player.points = 100;
    int n = 0;
    for (const offer_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "c" + std::to_string(n++);
        cargo_data_u* load = cargo(tag, c.game_points);
        mission_point_item_u* from = point_at(vec3_t(0, 0, 0), company("from" + tag, {load}, {}));
        mission_point_item_u* to = point_at(vec3_t(0, 0, -c.distance), company("to" + tag, {}, {load}));
        from->generate_offers();
        ASSERT_EQ(from->offers.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_EQ(from->offers[0].cargo.get(), load);
            EXPECT_EQ(from->offers[0].destination.get(), to);
            EXPECT_FLOAT_EQ(from->offers[0].reward, c.reward);
            EXPECT_FLOAT_EQ(from->offers[0].distance, c.distance);
        }
        // The points of a case are removed at its end, so the next one is judged with just its own
        // source and destination.
        clear_points();
    }
}

TEST_F(mission_point, offers_skip_cargos_above_the_points_itself_and_count_a_cargo_listed_twice)
{
    cargo_data_u* wood = cargo("wood", 10);
    cargo_data_u* steel = cargo("steel", 90);
    player.points = 50;
    // The source also takes in wood, the cargo it sends out, so it matches its own cargo and must
    // still not appear as a destination. Steel needs 90 points against the player's 50 and drops
    // out.
    mission_point_item_u* from = point_at(vec3_t(0, 0, 0), company("from", {wood, steel}, {wood}));
    mission_point_item_u* twice = point_at(vec3_t(1000, 0, 0), company("twice", {}, {wood, steel, wood}));
    point_at(vec3_t(2000, 0, 0), nullptr);  // no company
    from->generate_offers();
    // Two offers come from the one destination: its list names wood twice, and each entry counts.
    // The point without a company lies far enough away but adds nothing.
    ASSERT_EQ(from->offers.size(), 2u);
    for (const mission_offer_t& offer : from->offers) {
        EXPECT_EQ(offer.cargo.get(), wood);
        EXPECT_EQ(offer.destination.get(), twice);
    }
    // Generating clears the accepted offers of the last conversation.
    from->timed_accepted = from->overweight_accepted = true;
    from->generate_offers();
    EXPECT_FALSE(from->timed_accepted);
    EXPECT_FALSE(from->overweight_accepted);
    // Without a truck nothing is generated.
    missions->truck = nullptr;
    // The offers of the call before are emptied by hand, so whatever is found afterwards could
    // only come from the call without a truck.
    from->offers.clear();
    from->generate_offers();
    EXPECT_TRUE(from->offers.empty());
    missions->truck = &player;
}

// 12 or 13 destinations 1000 m + 100 m x i away, each with a cargo of points 5 x i.
class mission_offer_count : public mission_test {
protected:
    // Cargo i is wanted only by destination i, so each destination gives exactly one offer. The
    // source is made first and is points[0], which puts destination i at points[i + 1]. The reward
    // grows with i, since neither the distance nor the points ever fall: destination 0 pays 2 x
    // 100 = 200, destination 12 at 2200 m pays 4 x 160 = 640.
    mission_point_item_u* source_with(unsigned count)
    {
        player.points = 1000;
        std::vector<cargo_data_u*> loads;
        for (unsigned i = 0; i < count; ++i) loads.push_back(cargo("k" + std::to_string(i), 5.0f * float(i)));
        mission_point_item_u* from = point_at(vec3_t(0, 0, 0), company("src", loads, {}));
        for (unsigned i = 0; i < count; ++i)
            point_at(vec3_t(1000.0f + 100.0f * float(i), 0, 0), company("dst" + std::to_string(i), {}, {loads[i]}));
        return from;
    }
};

// Twelve is the most that is taken without choosing. At this count nothing is sorted, so the
// offers keep the order in which the points were made.
TEST_F(mission_offer_count, twelve_candidates_are_all_offered_in_collection_order)
{
    mission_point_item_u* from = source_with(12);
    from->generate_offers();
    ASSERT_EQ(from->offers.size(), 12u);
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(from->offers[i].destination.get(), points[i + 1]) << i;
}

TEST_F(mission_offer_count, thirteen_give_four_by_points_four_cheapest_and_four_drawn_that_hold_within_the_hour)
{
    mission_point_item_u* from = source_with(13);
    from->generate_offers();
    ASSERT_EQ(from->offers.size(), 12u);
    // Points 60, 55, 50, 45 first; then the cheapest of the rest (rewards grow with i).
    const unsigned by_points[4] = {12, 11, 10, 9};
    const unsigned cheapest[4] = {0, 1, 2, 3};
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(from->offers[k].destination.get(), points[by_points[k] + 1]) << k;
        EXPECT_EQ(from->offers[4 + k].destination.get(), points[cheapest[k] + 1]) << k;
    }
    std::vector<mission_point_item_u*> drawn;
    for (unsigned k = 8; k < 12; ++k) {
        mission_point_item_u* to = from->offers[k].destination.get();
        const auto at = std::find(points.begin(), points.end(), to);
        ASSERT_NE(at, points.end());
        // The source takes up the first place in points, so one is subtracted to get back to the
        // destination's number.
        const unsigned index = unsigned(at - points.begin()) - 1;
        EXPECT_TRUE(index >= 4 && index <= 8) << "one of the five left: " << index;
        drawn.push_back(to);
    }
    // No time is moved on between the two calls. The draw must then come out the same, in the same
    // order, so that asking again does not bring other offers.
    from->generate_offers();
    for (unsigned k = 8; k < 12; ++k) EXPECT_EQ(from->offers[k].destination.get(), drawn[k - 8]);
}

// The collision call is overridden to write the item's name to the journal, which shows which
// items a query reached and at what moment among the other recorded steps. Tree index 0 keeps
// these items out of the tree of the mission points, whose index is 1.
class collision_probe_t : public test_item_u {
public:
    using test_item_u::test_item_u;
    int32_t get_tree_index() const override { return 0; }
    void ensure_collision() override { journal->add(name); }

    // This has to be set before a query can reach the item, because ensure_collision uses it
    // without a check.
    mission_journal_t* journal = nullptr;
    std::string name;
};

class mission_chosen : public mission_test {
protected:
    // A chosen 3000 m offer of 1000 money to a point in "Gamma".
    mission_point_item_u* chosen()
    {
        player.points = 100;
        cargo_data_u* load = cargo("logs", 0);
        load->name = "Logs";
        mission_point_item_u* from = point_at(vec3_t(0, 0, 0), company("acme", {load}, {}));
        from->company.get()->name = "Acme";
        mission_point_item_u* to = point_at(vec3_t(3000, 0, 0), company("yard", {}, {load}));
        to->city_name = "Gamma";
        from->offers.emplace_back(load, to, 1000.0f, 3000.0f);
        from->chosen_offer = 0;
        for (unsigned i = 1; i < 3; ++i) from->set_node(i, add_node(vec3_t(0, 0, 10.0f * float(i))));
        return from;
    }
    // An item of the geometry tree at a point that notes when its collision is asked for.
    void probe(const char* name, const vec3_t& at)
    {
        auto* item = new collision_probe_t(system);
        item->journal = &journal;
        item->name = name;
        item->bounds.clear();
        item->bounds.extend(at);
        // The index is taken before the append, when the count still equals the slot the item is
        // about to get.
        item->save_index = world->items.count;
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
    }
    // The text is expanded in place, so it is copied into a string of its own first and the
    // literal stays as it is.
    static std::string expanded(mission_item_u* item, const char* text)
    {
        string_dyn_t out;
        out = text;
        item->expand_text(out);
        return out.c_str();
    }
};

TEST_F(mission_chosen, placeholders_show_the_chosen_offer)
{
    mission_point_item_u* point = chosen();
    struct text_case_t {
        const char* text;
        const char* expected;
    };
    // All values come from the 1000 money, 3000 m offer: the time limit is 5 minutes, the
    // overweight share 300 (30 %) and the timed share 200 (20 %). Amounts have a dot between the
    // thousands, and each number is wrapped in a colour that is set back after it, while names go
    // in plain.
    const text_case_t cases[] = {
        {"$TIMED_LIMIT$ min", "<color value=ff0000FF>5<color value=ffFFffFF> min"},
        {"$CARGO_REWARD$", "<color value=ff0000FF>$1.000<color value=ffFFffFF>"},
        {"$OVERWEIGHTED_REWARD$", "<color value=ff0000FF>$300<color value=ffFFffFF>"},
        {"$TIMED_REWARD$", "<color value=ff0000FF>$200<color value=ffFFffFF>"},
        {"$COMPANY_NAME$ to $CARGO_DESTINATION$: $CARGO_NAME$", "Acme to Gamma: Logs"},
        {"no placeholders", "no placeholders"},
    };
    for (const text_case_t& c : cases) EXPECT_EQ(expanded(point, c.text), c.expected);

    // No offer, and an index outside the offers: the offer's placeholders stay.
    for (int32_t index : {-1, 1, 7}) {
        point->chosen_offer = index;
        EXPECT_EQ(expanded(point, "$COMPANY_NAME$ $CARGO_NAME$"), "Acme $CARGO_NAME$") << index;
    }
}

TEST_F(mission_chosen, a_started_job_has_its_reward_limit_and_trailer_placed_at_the_trailer_node)
{
    mission_point_item_u* point = chosen();
    node_item_u* trailer_node = point->get_node(1);
    trailer_node->position = vec3_t(10, 2, 20);
    // The node is turned by 90 degrees so that a shift made along a fixed world axis, without
    // regard to the node's direction, would end up somewhere else and fail.
    ypr_2_cartes(&trailer_node->direction, vec3_t(0, 90, 0));
    point->timed_accepted = true;
    point->overweight_accepted = true;
    point->face_text = "boss";

    // Raised by 1 and moved back by half of the 12 m trailer along the node's direction.
    quat_t expected_rotation;
    expected_rotation.set_cartes(trailer_node->direction);
    const vec3_t expected = vec3_t(10, 3, 20) + normal_rotate(vec3_t(0, 0, -6), expected_rotation);

    // Items whose collision the query makes ready: one 49 m from the trailer, one 51 m.
    probe("collision near", expected + vec3_t(0, 0, 49));
    probe("collision far", expected + vec3_t(0, 0, 51));
    world->rebuild_item_trees();

    // The notes made while setting up are thrown away, so the list below holds only what
    // start_mission does.
    journal.take();
    point->start_mission();
    // The order matters as much as the content: the truck is braked and stopped before the job is
    // made, and the collision around the trailer is made ready after it is placed but before it is
    // dropped. The far probe is absent from the list.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"brake 1", "stop", "job", "trailer overweight", "place",
                                                        "collision near", "drop"}));
    ASSERT_EQ(maker.jobs.size(), 1u);
    const mission_job_t& job = maker.jobs[0].job;
    EXPECT_EQ(job.source, point);
    EXPECT_EQ(job.destination, point->offers[0].destination.get());
    EXPECT_EQ(job.cargo, point->offers[0].cargo.get());
    // Both extras were accepted, yet the job carries the plain reward of the offer; they show only
    // in the time limit, 5 minutes as 300 s, and in the overweight flag.
    EXPECT_FLOAT_EQ(job.reward, 1000.0f);
    EXPECT_FLOAT_EQ(job.time_limit_s, 300.0f);
    EXPECT_TRUE(job.is_overweight);
    EXPECT_EQ(maker.jobs[0].face, "boss");
    EXPECT_EQ(maker.trailer_data, point->offers[0].cargo.get()->trailer);

    ASSERT_NE(maker.trailer, nullptr);
    const placement_t& at = maker.trailer->placement;
    EXPECT_TRUE(near(at.position, expected, 1e-3f));
    // The shift is 6 m long, so a trailer left at the raised node without it would be within this
    // 1 m and fail.
    EXPECT_FALSE(near(at.position, vec3_t(10, 3, 20), 1.0f));
    EXPECT_TRUE(maker.trailer->is_dropped);
}

TEST_F(mission_chosen, without_the_time_offer_the_job_is_not_timed_and_without_an_offer_nothing_starts)
{
    mission_point_item_u* point = chosen();
    point->start_mission();
    ASSERT_EQ(maker.jobs.size(), 1u);
    // A limit of 0 stands for a job without a time limit.
    EXPECT_FLOAT_EQ(maker.jobs[0].job.time_limit_s, 0.0f);
    EXPECT_FALSE(maker.jobs[0].job.is_overweight);

    for (int32_t index : {-1, 5}) {
        point->chosen_offer = index;
        // The first job's notes are dropped here. An empty journal afterwards shows that a bad
        // index is noticed before the first step, so not even the brake is touched.
        journal.take();
        point->start_mission();
        EXPECT_TRUE(journal.take().empty()) << index;
    }
    EXPECT_EQ(maker.jobs.size(), 1u);
}

TEST_F(mission_point, takes_the_name_of_the_strictly_nearest_live_city)
{
    auto* alpha = named<city_data_u>("city.alpha");
    alpha->city_name = "Alpha";
    auto* beta = named<city_data_u>("city.beta");
    beta->city_name = "Beta";
    auto city_at = [&](const vec3_t& at, city_data_u* data) {
        city_item_u* item = add_point_item<city_item_u>();
        item->set_node(0, add_node(at));
        item->city.set(data);
        return item;
    };
    mission_point_item_u* point = point_at(vec3_t(0, 0, 0), nullptr);
    point->city_name = "Unset";
    point->assign_nearest_city();
    EXPECT_STREQ(point->city_name.c_str(), "Unset") << "no city: the name stays";
    city_at(vec3_t(100, 0, 0), alpha);
    // Both cities are 100 m away. A later city must be strictly nearer to win, so on a tie the
    // order of the items decides.
    city_at(vec3_t(0, 0, -100), beta);  // as near: the first stays
    point->assign_nearest_city();
    EXPECT_STREQ(point->city_name.c_str(), "Alpha");

    city_item_u* nearer = city_at(vec3_t(50, 0, 0), beta);
    point->assign_nearest_city();
    EXPECT_STREQ(point->city_name.c_str(), "Beta");

    // A dead city item is skipped.
    nearer->city.set(alpha);
    static_cast<unit_base_t*>(nearer)->destroy();
    point->assign_nearest_city();
    EXPECT_STREQ(point->city_name.c_str(), "Alpha");

    // A mission manager made for the game lists the world's mission points, and each
    // takes its city then.
    point->city_name = "Unset";
    // Making the manager is the only step between the name being reset and the check, so the city
    // must be assigned from there. Of the items added, only the mission point is listed, not the
    // city items.
    auto* fresh = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
    static_cast<game_ctrl_u*>(world)->mission_manager = fresh;
    missions = fresh;
    ASSERT_EQ(missions->mission_points.count, 1u);
    EXPECT_EQ(missions->mission_points.data[0], static_cast<unit_base_t*>(point));
    EXPECT_STREQ(point->city_name.c_str(), "Alpha");
}

TEST_F(mission_point, editor_nodes_turns_bounds_and_lines)
{
    node_item_u* a = add_node(vec3_t(10, 1, 20));
    mission_point_item_u* point = add_point_item<mission_point_item_u>();
    // Only node 0 is given; the item makes the other two itself, 5 m along x from it and 5 m to
    // either side along z.
    point->set_nodes(a, nullptr);
    EXPECT_NE(a->node_flags & NODE_FLAG_START, 0u);
    ASSERT_NE(point->get_node(1), nullptr);
    ASSERT_NE(point->get_node(2), nullptr);
    EXPECT_TRUE(near(point->get_node(1)->position, vec3_t(15, 1, 25)));
    EXPECT_TRUE(near(point->get_node(2)->position, vec3_t(15, 1, 15)));
    EXPECT_NE(point->get_node(1), point->get_node(2));
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(point->get_node(i)->forward_edge.get(), point) << i;

    // Turns: node 0 never, nodes 1 and 2 in their second angle.
    for (unsigned i = 0; i < 3; ++i) point->get_node(i)->direction = vec3_t(0, 0, -1);
    for (unsigned i = 0; i < 3; ++i) point->rotate_by(vec3_t(10, 90, 30), point->get_node(i));
    EXPECT_TRUE(near(a->direction, vec3_t(0, 0, -1)));
    for (unsigned i = 1; i < 3; ++i) {
        vec3_t expected;
        ypr_2_cartes(&expected, vec3_t(0, 90, 0));
        vec3_t before;
        cartes_2_ypr(&before, vec3_t(0, 0, -1));
        // The expected direction is the old one taken apart into angles with 90 added to the
        // second. The 10 and 30 that were also passed in must leave no trace.
        ypr_2_cartes(&expected, vec3_t(before.x, before.y + 90, before.z));
        EXPECT_TRUE(near(point->get_node(i)->direction, expected)) << i;
        EXPECT_FALSE(near(point->get_node(i)->direction, vec3_t(0, 0, -1))) << i;
    }

    point->refresh();
    // These numbers follow from node 0 at (10, 1, 20) with 5 on each side: x from 5 to 15, y from
    // -4, z up to 25. The slanted axes match half of x + z, 30 / 2 = 15, and half of x - z, -10 /
    // 2 = -5, with the same margin.
    EXPECT_FLOAT_EQ(point->bounds.min[0], 5);
    EXPECT_FLOAT_EQ(point->bounds.max[0], 15);
    EXPECT_FLOAT_EQ(point->bounds.min[1], -4);
    EXPECT_FLOAT_EQ(point->bounds.max[2], 25);
    EXPECT_FLOAT_EQ(point->bounds.min[3], 15 - 5);
    EXPECT_FLOAT_EQ(point->bounds.max[4], -5 + 5);

    // This call empties the list of lines drawn so far, so the next one returns those of
    // draw_debug alone.
    lines();
    point->draw_debug();
    const std::vector<drawn_line_t> drawn = lines();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].colour, MISSION_TRAILER_LINE_COLOUR);
    EXPECT_EQ(drawn[1].colour, MISSION_TRAILER_LINE_COLOUR);
    EXPECT_EQ(drawn[2].colour, MISSION_DELIVERY_LINE_COLOUR);
    EXPECT_EQ(drawn[3].colour, MISSION_DELIVERY_LINE_COLOUR);
    EXPECT_TRUE(near(drawn[0].points[0], a->position));
    EXPECT_TRUE(near(drawn[1].points[1], point->get_node(1)->position + point->get_node(1)->direction * 10.0f));
}

TEST_F(mission_point, copies_company_flags_and_distance_type_and_refuses_a_clone_of_the_base)
{
    company_data_u* alpha = company("alpha", {}, {});
    mission_point_item_u* source = point_at(vec3_t(0, 0, 0), alpha);
    source->item_flags = 7;
    source->lod_class = 2;
    mission_point_item_u* copy = add_point_item<mission_point_item_u>();
    copy->copy_properties(source);
    EXPECT_EQ(copy->company.get(), alpha);
    EXPECT_EQ(copy->item_flags, 7u);
    EXPECT_EQ(copy->lod_class, 2u);
    // The nodes are not among the copied properties, so a copy has no place in the world until it
    // is given its own.
    EXPECT_EQ(copy->get_node(0), nullptr);

    test_quest_item_u* quest = add_point_item<test_quest_item_u>();
    log.clear();
    // The qualified name bypasses virtual dispatch and runs the base class's own clone, whatever
    // the test class does in its place.
    EXPECT_EQ(quest->mission_item_u::clone(), nullptr);
    EXPECT_TRUE(log.contains("Can not clone instance of abstract class mission_item_u."));
    EXPECT_EQ(mission_item_u::unit_descriptor.create_instance, nullptr);
}

}  // namespace
}  // namespace zelvo

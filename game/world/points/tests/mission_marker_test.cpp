// The action hint of a mission item by the truck's distance to its first node, only while
// the item is available, and taken away with a released segment.
#include "mission_fixture.h"

namespace zelvo {
namespace {

using mission_hint = mission_test;

// The truck is moved around one node while both the item's own state and the journal of the hint
// calls are checked, so a hint that is kept but not shown, or the reverse, fails too.
TEST_F(mission_hint, shows_within_5_m_of_the_first_node_while_available_and_goes_with_the_segment)
{
    become_game();
    log.clear();
    test_quest_item_u* quest = add_point_item<test_quest_item_u>();
    quest->set_node(0, add_node(vec3_t(10, 0, 10)));
    struct hint_case_t {
        float distance_sq;
        bool is_available;
        bool shown;
    };
    // The limit is exclusive: a squared distance of 24.9 still shows the hint, 25.0, which is
    // exactly 5 m, does not. The last case is only 1 m away but disabled.
    const hint_case_t cases[] = {{0.0f, true, true}, {24.9f, true, true}, {25.0f, true, false},
                                 {100.0f, true, false}, {1.0f, false, false}};
    for (const hint_case_t& c : cases) {
        SCOPED_TRACE(c.distance_sq);
        quest->enabled = c.is_available;
        // The offset runs along z alone, so its length is the distance: for 25.0 the truck stands
        // at z 15, 5 m from the node at z 10.
        player.placement.position = vec3_t(10, 0, 10 + std::sqrt(c.distance_sq));
        player.hint_item = nullptr;
        journal.take();
        quest->build_segments(false);
        EXPECT_EQ(player.hint_item == quest, c.shown);
        EXPECT_EQ(journal.take(), std::vector<std::string>{c.shown ? "hint show" : "hint hide"});
    }

    quest->enabled = true;
    player.placement.position = vec3_t(10, 0, 10);
    quest->build_segments(false);
    // With the five cases above this is the seventh build since the log was cleared, so a count of
    // one below covers all seven.
    quest->build_segments(false);
    size_t reports = 0;
    for (const auto& entry : log.entries) reports += entry.text.find("shows no marker") != std::string::npos;
    EXPECT_EQ(reports, 1u) << "a missing marker model is reported once";
    size_t attempts = 0;
    for (const auto& entry : log.entries)
        attempts += entry.text.find("failed to open /model/point/quest2.pmd") != std::string::npos;
    EXPECT_EQ(attempts, 1u) << "and asked for once, not every frame";
    EXPECT_TRUE(log.contains("'/model/point/quest2.pmd' cannot be had"));
    journal.take();
    quest->on_segment_released();
    EXPECT_EQ(player.hint_item, nullptr);
    EXPECT_EQ(journal.take(), std::vector<std::string>{"hint hide"});

    // Without a truck there is no hint to give.
    missions->truck = nullptr;
    quest->build_segments(false);
    quest->on_segment_released();
    EXPECT_TRUE(journal.take().empty());
    missions->truck = &player;
}

}  // namespace
}  // namespace zelvo

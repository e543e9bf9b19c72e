// Route records on prefabs: the descriptor's curves in world space, following and leaving
// them, the draw of the next curve, the exits onto the roads beyond and the route planned
// through the curves ahead.
#include <memory>
#include <string>
#include <vector>

#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/roads/tests/road_path_world.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"
#include "zxcore/signal/curves.h"

namespace zelvo {
namespace {

bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    return length(a - b) < tolerance;
}

constexpr uint32_t MARKED = 1u << 2;
constexpr uint32_t TO_EXIT_0 = 1u << 1;
constexpr uint32_t TO_EXIT_1 = 1u << 2;

// A straight curve of 10 m from start along x; end beyond when given.
prefab_curve_t make_curve(uint32_t flags, uint32_t exit_mask, const std::vector<uint32_t>& next = {},
                          const vec3_t& start = vec3_t(0, 0, 0))
{
    prefab_curve_t curve;
    curve.flags = flags;
    curve.exit_mask = exit_mask;
    curve.start = start;
    curve.end = start + vec3_t(10, 0, 0);
    curve.start_tangent = curve.end_tangent = vec3_t(1, 0, 0);
    curve.length = 10.0f;
    for (uint32_t& id : curve.next) id = PREFAB_NO_CURVE;
    for (uint32_t& id : curve.siblings) id = PREFAB_NO_CURVE;
    for (size_t k = 0; k < next.size() && k < 8; ++k) curve.next[k] = next[k];
    curve.next_count = uint32_t(next.size());
    return curve;
}

// Two exits at (0, 0, 0) and (10, 0, 0) without lanes, and the curves.
std::string descriptor(const std::vector<prefab_curve_t>& curves, const std::vector<uint32_t>& ending0 = {})
{
    prefab_desc_spec_t spec;
    spec.exits.push_back(prefab_test_exit(vec3_t(0, 0, 0), vec3_t(1, 0, 0), 0));
    spec.exits.push_back(prefab_test_exit(vec3_t(10, 0, 0), vec3_t(-1, 0, 0), 0));
    for (size_t k = 0; k < ending0.size(); ++k) spec.exits[0].ending[k] = ending0[k];
    spec.curves = curves;
    return prefab_desc_write(spec);
}

class prefab_path : public path_world {
protected:
    // A prefab of the descriptor whose two slots hold new nodes that take traffic.
    prefab_item_u* make(const std::string& bytes, uint32_t flags = 0)
    {
        view_.reset();
        set_prefabs({bytes});
        prefab_item_u* prefab = add_prefab(0, flags);
        attach(prefab, 0, add_node(vec3_t(0, 0, 0)));
        attach(prefab, 1, add_node(vec3_t(10, 0, 0)));
        view_ = prefab->open_descriptor();
        return prefab;
    }
    const prefab_desc_view_t& view() const { return *view_; }
    std::vector<uint32_t> step_lanes(const std::vector<route_step_t>& steps)
    {
        std::vector<uint32_t> out;
        for (const route_step_t& step : steps) out.push_back(step.lane);
        return out;
    }
    void TearDown() override
    {
        view_.reset();
        path_world::TearDown();
    }

private:
    std::unique_ptr<prefab_desc_view_t> view_;
};

TEST_F(prefab_path, curves_in_world_space_followed_to_their_end_and_left)
{
    prefab_item_u* prefab =
        make(descriptor({make_curve(16 | 8 | 1, TO_EXIT_0, {1}), make_curve(0, TO_EXIT_0, {}, vec3_t(10, 0, 0))}));
    prefab->position = vec3_t(100, 0, 50);
    prefab->orientation.set(vec3_t(0, 1, 0), 90.0f);
    traffic_route_t route;
    route.traffic = &traffic;
    route.item.set(prefab);
    route.lane = 0;
    route.speed = 5.0f;
    route.light_index = 2;
    prefab->begin_path(&route);
    const vec3_t along = normal_rotate(vec3_t(1, 0, 0), prefab->orientation);
    EXPECT_TRUE(near(route.start, vec3_t(100, 0, 50)));
    EXPECT_TRUE(near(route.end, vec3_t(100, 0, 50) + along * 10.0f));
    EXPECT_TRUE(near(route.start_tangent, along * (10.0f * 0.33333334f)));
    EXPECT_TRUE(near(route.end_tangent, along * (10.0f * 0.33333334f)));
    EXPECT_EQ(route.curve_length, 10.0f);
    EXPECT_EQ(route.light_index, -1);
    EXPECT_EQ(route.indicator_first, 1u);
    EXPECT_EQ(route.indicator_second, 1u);
    EXPECT_EQ(route.indicator, 1u);

    prefab->advance_path(&route, 1.0f);
    EXPECT_TRUE(near(route.position, vec3_t(100, 0, 50) + along * 5.0f));
    EXPECT_TRUE(near(route.tangent, along));
    prefab->advance_path(&route, 1.0f);
    EXPECT_EQ(route.t, 1.0f);
    EXPECT_EQ(route.lane, 0) << "t of exactly 1 stays on the curve";
    EXPECT_TRUE(near(route.position, route.end));
    EXPECT_EQ(route.leave_mark, 0.0f);

    prefab->advance_path(&route, 0.4f);
    EXPECT_EQ(traffic.calls, (std::vector<std::string>{"leave", "enter 3 1"}));
    EXPECT_EQ(route.lane, 1);
    EXPECT_EQ(route.leave_mark, ROUTE_LEAVE_MARK);
    EXPECT_NEAR(route.distance, 2.0f, 1e-4f);
    EXPECT_EQ(route.indicator, 0u) << "the next curve's flags";
    EXPECT_TRUE(near(route.position, vec3_t(100, 0, 50) + along * 12.0f));
}

TEST_F(prefab_path, next_curves_drawn_at_random_pass_over_marked_and_closed_ones)
{
    // 1, 2 marked; 3 plain; 4 leads only to exit 1, whose node takes no traffic; 5 to 12
    // for the list of eight; 13 marked too.
    std::vector<prefab_curve_t> curves(14, make_curve(0, TO_EXIT_0));
    curves[1].flags = curves[2].flags = curves[13].flags = MARKED;
    curves[4].exit_mask = TO_EXIT_1;
    for (uint32_t k = 5; k <= 12; ++k) curves[k].exit_mask = TO_EXIT_1;
    curves[5].exit_mask = TO_EXIT_0;
    prefab_item_u* prefab = make(descriptor(curves));
    prefab->get_node(1)->node_flags |= NODE_FLAG_NO_TRAFFIC;

    // (next curves, preferred or not, the answer for each first draw; an empty answer
    // is not checked)
    const uint32_t ANY = PREFAB_NO_CURVE - 1;
    const struct {
        std::vector<uint32_t> next;
        bool preferred;
        std::vector<uint32_t> by_start;
    } cases[] = {
        {{1, 2, 3}, false, {3, 3, 3}},
        {{1, 2, 13}, false, {2, 13, 1}},  // all marked: the one reached after four rejections
        {{4, 3}, false, {3, 3}},
        {{4, 6}, false, {4, 6}},  // both closed: returned anyway
        // After the rejected eighth candidate the first is tried.
        {{5, 6, 7, 8, 9, 10, 11, 12}, false, {ANY, ANY, ANY, ANY, ANY, ANY, ANY, 5}},
        {{1, 13, PREFAB_NO_CURVE, 2}, false, {1, 13, 1, 13}},  // the end marker wraps to the first
        {{3, 2, 4}, true, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        const prefab_curve_t from = make_curve(0, TO_EXIT_0, c.next);
        unsigned checked = 0;
        for (unsigned seed = 1; seed < 200 * 65537u; seed += 65537u) {
            v_seed(seed);
            const uint32_t i = v_rand_u(uint32_t(c.next.size()));
            if (c.by_start[i] == ANY) continue;
            v_seed(seed);
            const uint32_t got =
                c.preferred ? prefab->choose_preferred_curve(view(), from) : prefab->choose_next_curve(view(), from);
            EXPECT_EQ(got, c.by_start[i]) << c.next[0] << " from " << i;
            ++checked;
        }
        EXPECT_GT(checked, 0u) << c.next[0];
    }

    // Without a marked next curve the preferred choice is a fresh random choice.
    const prefab_curve_t plain = make_curve(0, TO_EXIT_0, {3, 6, 4});
    v_seed(7);
    v_rand_u(3);
    const uint32_t fresh = prefab->choose_next_curve(view(), plain);
    v_seed(7);
    EXPECT_EQ(prefab->choose_preferred_curve(view(), plain), fresh);
    EXPECT_EQ(prefab->choose_next_curve(view(), make_curve(0, 0)), PREFAB_NO_CURVE);
}

TEST_F(prefab_path, exits_onto_the_road_beyond_in_its_lane)
{
    // Curve 5 is the fifth of exit 0's curve-end list; curve 6 ends at no exit.
    const std::vector<prefab_curve_t> curves(7, make_curve(0, TO_EXIT_0));
    enum beyond_t { STARTS, ENDS, NO_SEGMENT, ONE_WAY_AGAINST, ONE_WAY_ALONG, A_PREFAB, NOTHING };
    // (what lies beyond exit 0, the lane, or 0 for none)
    const struct {
        beyond_t beyond;
        int32_t lane;
    } cases[] = {{STARTS, 5},       {ENDS, -5},        {NO_SEGMENT, 0}, {ONE_WAY_AGAINST, 0},
                 {ONE_WAY_ALONG, 5}, {A_PREFAB, 0}, {NOTHING, 0}};
    for (const auto& c : cases) {
        set_prefabs({descriptor(curves, {0, 1, 2, 3, 5})});
        prefab_item_u* prefab = add_prefab(0);
        std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
        node_item_u* node = add_node(vec3_t(0, 0, 0));
        node_item_u* other = add_node(vec3_t(-50, 0, 0));
        road_item_u* road = nullptr;
        const uint32_t look = c.beyond == ONE_WAY_AGAINST || c.beyond == ONE_WAY_ALONG ? 1 : 0;
        if (c.beyond == STARTS || c.beyond == ONE_WAY_ALONG || c.beyond == NO_SEGMENT)
            road = add_road(node, other, look, 50.0f);
        else if (c.beyond == ENDS || c.beyond == ONE_WAY_AGAINST)
            road = add_road(other, node, look, 50.0f);
        else if (c.beyond == A_PREFAB)
            node->forward_edge.set(add_prefab(0));
        if (road && c.beyond != NO_SEGMENT) give_segment(road);
        attach(prefab, 0, node);

        kdop_item_u* next = nullptr;
        int32_t lane = 0;
        EXPECT_EQ(prefab->find_exit(*view, 5, &next, &lane), c.lane != 0) << c.beyond;
        if (c.lane == 0) continue;
        EXPECT_EQ(next, road);
        EXPECT_EQ(lane, c.lane);
        EXPECT_FALSE(prefab->find_exit(*view, 6, &next, &lane)) << "a curve that ends at no exit";

        // Leaving the last curve through the exit: the record is enqueued on the road.
        traffic_route_t route;
        route.traffic = &traffic;
        route.item.set(prefab);
        route.lane = 5;
        route.speed = 10.0f;
        prefab->begin_path(&route);
        traffic.calls.clear();
        prefab->advance_path(&route, 1.5f);
        EXPECT_EQ(traffic.calls, (std::vector<std::string>{"leave", "enqueue 2 " + std::to_string(c.lane)}));
        EXPECT_EQ(route.item.get(), road);
        EXPECT_NEAR(route.distance, 5.0f, 1e-3f);
        route.item.set(prefab);
        route.lane = 6;
        route.distance = 0.0f;
        prefab->begin_path(&route);
        prefab->advance_path(&route, 1.5f);
        EXPECT_TRUE(route.is_route_end);
        EXPECT_EQ(route.item.get(), prefab);
    }

    // Lanes past the eight of an exit, and curve identifiers past the table, are none.
    set_prefabs({descriptor(curves)});
    prefab_item_u* prefab = add_prefab(0);
    node_item_u* node = add_node(vec3_t(0, 0, 0));
    attach(prefab, 0, node);
    std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
    EXPECT_EQ(prefab->lane_curve_at(*view, node, 9), PREFAB_NO_CURVE);
    EXPECT_EQ(prefab->lane_curve_at(*view, node, -9), PREFAB_NO_CURVE);
    EXPECT_EQ(prefab->lane_curve_at(*view, add_node(vec3_t(1, 0, 0)), 1), PREFAB_NO_CURVE);
    traffic_route_t route;
    route.lane = 40;
    prefab->begin_path(&route);
    EXPECT_TRUE(route.is_route_end);
    log.clear();
    prefab->change_lane(&route, 2);
    EXPECT_TRUE(log.contains("Pure virtual method!")) << "records do not change lanes on a prefab";
}

TEST_F(prefab_path, routes_follow_the_curves_ahead_within_reach)
{
    const vec3_t far(500, 0, 0);
    // (curves: each its next list; curve 1 far away where asked; expected steps)
    const struct {
        const char* what;
        std::vector<std::vector<uint32_t>> next;
        bool far_first;
        std::vector<uint32_t> steps;
    } cases[] = {
        {"a chain", {{1}, {2}, {}}, false, {1, 2}},
        {"a chain whose second curve ends out of reach", {{1}, {2}, {}}, true, {1}},
        {"a roundabout", {{1}, {2}, {3}, {0}}, false, {1, 2, 3, 0}},
        {"two branches meeting again", {{1, 2}, {3}, {3}, {}}, false, {1, 3, 2, 3}},
        {"nine next curves claimed", {{1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {}, {}, {}, {}, {}, {}, {}}, false,
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        std::vector<prefab_curve_t> curves;
        for (size_t k = 0; k < c.next.size(); ++k)
            curves.push_back(make_curve(0, TO_EXIT_0, c.next[k], k == 1 && c.far_first ? far : vec3_t(0, 0, 0)));
        if (c.steps.size() == 8) curves[0].next_count = 9;
        prefab_item_u* prefab = make(descriptor(curves));
        traffic_route_t route;
        route.item.set(prefab);
        route.lane = 0;
        route.steps.emplace_back(prefab, 7);
        prefab->plan_route(&route);
        EXPECT_EQ(step_lanes(route.steps), c.steps) << c.what;
        for (const route_step_t& step : route.steps) EXPECT_EQ(step.item.get(), prefab);
    }

    // The second list: the siblings of the first next curve, but the current one.
    std::vector<prefab_curve_t> curves(4, make_curve(0, TO_EXIT_0));
    curves[0] = make_curve(0, TO_EXIT_0, {1});
    curves[1].siblings[0] = 2;
    curves[1].siblings[1] = 0;
    curves[1].siblings[2] = 3;
    curves[1].sibling_count = 3;
    prefab_item_u* prefab = make(descriptor(curves));
    traffic_route_t route;
    route.lane = 0;
    prefab->plan_route(&route);
    EXPECT_EQ(step_lanes(route.second_steps), (std::vector<uint32_t>{2, 3}));
    route.lane = 2;  // no next curve: no second list
    prefab->plan_route(&route);
    EXPECT_TRUE(route.second_steps.empty());
}

}  // namespace
}  // namespace zelvo

#include "game/traffic/tests/traffic_world.h"

#include "game/world/network/node_item.h"

namespace zelvo {

unsigned test_player_t::get_obstacle_points(vec3_t out[3]) const
{
    unsigned n = 0;
    out[n++] = front;
    if (tows_trailer) out[n++] = front + vec3_t(0, 0, 8);
    out[n++] = front + vec3_t(0, 0, 4);
    return n;
}

bool test_player_t::get_front_point(vec3_t* out) const
{
    *out = front;
    return true;
}

void traffic_world::SetUp()
{
    path_world::SetUp();
    ASSERT_TRUE(traffic_u::register_class(bank));
    ai = static_cast<traffic_u*>(traffic_u::create_instance(system));
    ai->add_ref();
    ai->set_owned(true);
    ai->load_colors_and_models();
}

void traffic_world::TearDown()
{
    if (ai) unit_base_t::release_owned(ai);
    ai = nullptr;
    path_world::TearDown();
}

std::vector<road_item_u*> traffic_world::add_chain(uint32_t road_id, unsigned count, float item_length,
                                                   const vec3_t& origin, uint32_t look)
{
    std::vector<road_item_u*> roads;
    node_item_u* at = add_node(origin);
    at->direction = vec3_t(0, 0, -1);
    for (unsigned i = 0; i < count; ++i) {
        node_item_u* next = add_node(origin + vec3_t(0, 0, -item_length * float(i + 1)));
        next->direction = vec3_t(0, 0, -1);
        road_item_u* road = add_road(at, next, look, item_length);
        road->road_id = road_id;
        roads.push_back(road);
        at = next;
    }
    return roads;
}

void traffic_world::move_to(traffic_vehicle_t* v, float distance)
{
    kdop_item_u* on = v->item.get();
    on->get_lane_offsets(v);
    on->begin_path(v);
    v->distance = distance;
    const float speed = v->speed;
    v->speed = 0.0f;
    on->advance_path(v, 0.0f);
    v->speed = speed;
    v->current = v->previous = v->interpolated = placement_t(v->position, v->orientation);
}

traffic_vehicle_t* traffic_world::place(road_item_u* road, int32_t lane, float distance, float speed)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    if (!v) return nullptr;
    v->item.set(road);
    v->lane = lane;
    v->speed = v->target_speed = v->base_speed = speed;
    v->length_measure = 25.0f;
    move_to(v, distance);
    if (!ai->insert_vehicle(v, road, lane, v->t)) return v;
    return v;
}

traffic_frame_t traffic_world::frame_with_player(float player_lane)
{
    traffic_frame_t frame;
    frame.player = &player;
    frame.player_lane = player_lane;
    return frame;
}

void traffic_world::drive(traffic_vehicle_t* v, const traffic_frame_t& frame)
{
    ai->frame = frame;
    ai->drive(v);
}

}  // namespace zelvo

/*
 * Decides which signs and models stand beside a road and describes each as a plain record appended
 * to the caller's array; no sign is built here. Roadside models come from two walks per side that
 * start near the middle of the road. Automatic signs are the speed signs followed by the random
 * ones, both placed at a distance taken from the road's look. The functions keep no state between
 * calls, and random choices depend on a generator seeded from the road.
 */
#include "game/world/roads/roadside_signs.h"

#include <cmath>

#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/randomizer.h"

namespace zelvo {

namespace {

constexpr float cm = 0.01f;
// The dialog stores model distances below the least as the floor.
constexpr int16_t model_distance_least_cm = 10;
constexpr int16_t model_distance_floor_cm = 100;
// The random signs' seed: (save index + 357) x 17.
constexpr uint32_t random_seed_offset = 357;
constexpr uint32_t random_seed_factor = 17;
constexpr unsigned random_least_count = 3;
constexpr unsigned random_extra_count = 3;
// Sidewalks that keep random signs off a city road.
constexpr int16_t sidewalk_most = 9;
constexpr int16_t sidewalk_without_signs = 7;

enum : unsigned { RIGHT = 0, LEFT = 1 };

float side_height(const road_item_u& road, unsigned side)
{
    return float(road.sides[side].height_offset) * cm;
}

void add(array_dyn_t<roadside_sign_t>* out, const roadside_sign_t& sign)
{
    if (!out->append(sign)) error("[world] the road's sign list cannot grow");
}

// Places models from start by step (negative: towards node 0) while the distance stays
// inside (0, length).
void walk(const road_item_u& road, unsigned side, float start, float step, float offset,
          array_dyn_t<roadside_sign_t>* out)
{
    const uint32_t model = road.sides[side].model;
    // The height follows the side on which the model ends up, not the side that names it: a
    // negative offset on the right side puts the model on the left. Zero counts as right.
    const float height = side_height(road, offset < 0 ? LEFT : RIGHT);
    for (unsigned k = 0;; ++k) {
        // Computed afresh from k instead of adding up steps, so rounding errors do not build up
        // along a long road.
        const float distance = start + float(k) * step;
        // The conditions are negated so that a distance that is not a number also ends the walk.
        if (step < 0 ? !(distance > 0.0f) : !(distance < road.length)) return;
        // The limit applies to each walk, so the backward and forward walks of one side are
        // counted separately.
        if (k == ROAD_MAX_SIDE_MODELS) {
            error("[world] road %u: more than %u roadside models on one walk; the rest are left out",
                  unsigned(road.save_index), ROAD_MAX_SIDE_MODELS);
            return;
        }
        add(out, roadside_sign_t{model, offset, distance / road.length, height, 0});
    }
}

void side_models(const road_item_u& road, unsigned side, array_dyn_t<roadside_sign_t>* out)
{
    const road_side_t& record = road.sides[side];
    if (record.model == ROAD_SIDE_NONE) return;
    const int16_t distance_cm =
        record.model_distance < model_distance_least_cm ? model_distance_floor_cm : record.model_distance;
    const float distance = float(distance_cm) * cm;
    // A positive stored offset points away from the road on both sides, so the left one is negated
    // to fit the signed offset from the curve.
    const float offset = float(record.model_offset) * cm * (side == RIGHT ? 1.0f : -1.0f);
    const float middle = road.length * 0.5f;
    const uint32_t shift = side == RIGHT ? ROAD_RIGHT_SHIFT_MODELS : ROAD_LEFT_SHIFT_MODELS;
    const bool is_shifted = (road.item_flags & shift) != 0;
    // The backward walk places the middle model, so the unshifted forward walk starts one distance
    // later to avoid a duplicate. On a 100 m road with 30 m spacing this gives 50 and 20, then 80;
    // shifted it gives 35 and 5, then 65 and 95.
    walk(road, side, is_shifted ? middle - distance * 0.5f : middle, -distance, offset, out);
    walk(road, side, is_shifted ? middle + distance * 0.5f : middle + distance, distance, offset, out);
}

// The distance of automatic signs from the curve.
bool auto_sign_distance(const road_item_u& road, float* out)
{
    // Without a look the result is false and *out is left as it was, so callers must test the
    // result before using the distance.
    const road_look_t* look = road.get_look();
    if (!look) return false;
    *out = look->real1 + look->real2 + ROAD_AUTO_SIGN_MARGIN;
    return true;
}

bool is_in_city(const node_item_u* node)
{
    return (node->node_flags & NODE_FLAG_IN_CITY) != 0;
}

// Whether node's road name begins with C; a name index outside the world's list names none.
bool has_c_road_name(const node_item_u* node)
{
    const resource_server_u* data = road_world_data();
    const unsigned index = node->road_name_index;
    // The index is checked before the list is read; a null entry in the list also counts as
    // another name.
    if (!data || index == NODE_NO_ROAD_NAME || index >= data->roads.count) return false;
    const road_data_u* road = static_cast<const road_data_u*>(data->roads.data[index]);
    return road && road->road_name.c_str()[0] == 'C';
}

// The look of a speed sign by its model, by whether its node lies in a city and by the
// lane count.
uint32_t speed_sign_look(uint32_t model, bool is_inside, int32_t lanes)
{
    const bool is_wide = lanes >= 2;
    // Model 40 in a city has look 0 for one lane and 1 for two or more, outside 1 and 2. Model 41
    // in a city has 1 and 2, outside 2 and 0.
    if (model == ROAD_SPEED_SIGN_MODEL) return is_inside ? (is_wide ? 1 : 0) : (is_wide ? 2 : 1);
    return is_inside ? (is_wide ? 2 : 1) : (is_wide ? 0 : 2);
}

bool sidewalk_allows_random_signs(uint16_t sidewalk)
{
    // Read as signed, 0xFFFF becomes -1 and passes the upper limit; 7 and 10 are refused, 8 is
    // allowed.
    const int16_t value = int16_t(sidewalk);
    return value <= sidewalk_most && value != sidewalk_without_signs;
}

bool allows_random_signs(const road_item_u& road)
{
    const uint32_t flags = road.item_flags;
    if (!(flags & ROAD_CITY) || (flags & ROAD_NO_RANDOM_SIGN)) return false;
    // The mask leaves only the size bits, and the shift brings them down to the range of the size
    // constant.
    if ((flags & ROAD_LEFT_SIDEWALK_SIZE) >> 8 == ROAD_SIDEWALK_SIZE_NONE) return false;
    if ((flags & ROAD_RIGHT_SIDEWALK_SIZE) >> 10 == ROAD_SIDEWALK_SIZE_NONE) return false;
    return sidewalk_allows_random_signs(road.sides[RIGHT].sidewalk) &&
           sidewalk_allows_random_signs(road.sides[LEFT].sidewalk);
}

}  // namespace

void road_side_models(const road_item_u& road, array_dyn_t<roadside_sign_t>* out)
{
    // The walks divide by the length and stop against it, so zero, negative, infinite and
    // undefined lengths must be turned away here.
    if (!(road.length > 0.0f) || !std::isfinite(road.length)) return;
    side_models(road, RIGHT, out);
    side_models(road, LEFT, out);
}

void road_auto_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out)
{
    if (road.has_railing_18()) return;
    road_speed_signs(road, out);
    road_random_signs(road, out);
}

void road_speed_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out)
{
    const node_item_u* start = road.get_node(0);
    const node_item_u* end = road.get_node(1);
    float distance = 0.0f;
    // Equal city states mean the road crosses no city border. The distance test comes last and
    // also proves that the road has a look, which the lane count below reads without a check.
    if ((road.item_flags & ROAD_NO_SPEED_SIGNS) || !start || !end || is_in_city(start) == is_in_city(end) ||
        !auto_sign_distance(road, &distance))
        return;
    const uint32_t model = has_c_road_name(start) ? ROAD_SPEED_SIGN_MODEL_C : ROAD_SPEED_SIGN_MODEL;
    const int32_t lanes = road.get_look()->lanes;
    add(out, roadside_sign_t{model, -distance, 0.0f, side_height(road, LEFT),
                             speed_sign_look(model, is_in_city(start), lanes)});
    add(out, roadside_sign_t{model, distance, 1.0f, side_height(road, RIGHT),
                             speed_sign_look(model, is_in_city(end), lanes)});
}

void road_random_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out)
{
    const resource_server_u* data = road_world_data();
    float distance = 0.0f;
    // The empty list must be caught here, because the count is later the range of a random draw.
    if (!allows_random_signs(road) || !data || data->random_signs.count == 0 || !auto_sign_distance(road, &distance))
        return;
    randomizer_t random;
    random.seed((uint32_t(road.save_index) + random_seed_offset) * random_seed_factor);
    // rand_u(3) yields 0 to 2, which makes 3 to 5 signs.
    const unsigned count = random_least_count + random.rand_u(random_extra_count);
    for (unsigned i = 0; i < count; ++i) {
        roadside_sign_t sign{0, 0.0f, 0.0f, 0.0f, 0};
        // The order of the draws (model, position, side, spread) is part of the result: swapping
        // or adding one changes the random signs of existing roads.
        sign.model_index = uint32_t(data->random_signs[random.rand_u(data->random_signs.count)]);
        sign.position = random.rand();
        const bool is_right = random.rand_b();
        const float spread = 2.0f * random.rand();
        // The spread pushes the sign outwards on either side: with distance 6.8 and spread 1 it
        // stands at 7.8 or -7.8.
        sign.side_offset = is_right ? distance + spread : -distance - spread;
        sign.height = side_height(road, is_right ? RIGHT : LEFT);
        add(out, sign);
    }
}

}  // namespace zelvo

// The mission point's offers, activation, availability, placeholders and job start.
#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/render/support/mt_random.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/environment/environment.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The live unit a link names when it is of class descriptor, else null.
template <class T>
T* live_of(unit_base_t* link)
{
    // A null or dead link is turned away before its descriptor is read. The class test also
    // accepts classes derived from T, which is what makes the cast below valid.
    if (!link || !link->is_alive() || !unit_system_t::inherits_from(link->get_descriptor(), &T::unit_descriptor))
        return nullptr;
    return static_cast<T*>(link);
}

// The points a cargo's trailer needs; false for a cargo without a live trailer, which no
// truck can haul.
bool trailer_points(const cargo_data_u* cargo, float* points)
{
    const base_vehicle_data_u* trailer = cargo ? live_of<base_vehicle_data_u>(cargo->trailer) : nullptr;
    if (!trailer) return false;
    *points = trailer->game_points;
    return true;
}

// Whether the player can haul cargo.
bool is_haulable(const cargo_data_u* cargo, float player_points)
{
    float needed = 0.0f;
    // Equal points are enough: a trailer that needs 40 can be hauled by a player who has 40.
    // generate_offers applies the same limit.
    return trailer_points(cargo, &needed) && !(needed > player_points);
}

// A cargo or trailer that has died counts as 0 points, so its offer goes to the end when offers
// are sorted by falling points.
float offer_points(const mission_offer_t& offer)
{
    float points = 0.0f;
    trailer_points(offer.cargo.get(), &points);
    return points;
}

// The hour of the game day, which seeds the drawn offers.
uint32_t game_hour()
{
    const environment_u* environment = current_environment();
    // Minutes become whole hours by truncation: minute 475 gives 7.9 and so hour 7. Without an
    // environment the seed is 0.
    return environment ? uint32_t(float(environment->get_day_minutes()) * 0.016666668f) : 0;
}

}  // namespace

// Looks only at whether some cargo could be hauled, not at receivers or distances, so an available
// point can still come out of generate_offers with an empty list.
bool mission_point_item_u::is_available()
{
    const company_data_u* owner = company.get();
    if (owner && owner->out_cargos.count == 0) return false;
    const mission_truck_t* truck = get_truck();
    if (!truck || !owner) return false;
    const float points = truck->get_points();
    // One haulable cargo is enough to hand the decision to the base rule; the remaining cargos are
    // then not looked at.
    for (unit_base_t* link : owner->out_cargos)
        if (is_haulable(live_of<cargo_data_u>(link), points)) return mission_item_u::is_available();
    return false;
}

bool mission_point_item_u::on_activate()
{
    company_data_u* owner = company.get();
    if (!owner || !is_available()) return false;
    generate_offers();
    if (get_window()) return false;
    if (owner->initial_chat.count == 0) return false;
    // The opening step is drawn at random from the company's list. The list was found non-empty
    // above, so there is an index to draw, but the entry itself may be dead or of another class.
    chat_data_u* first = live_of<chat_data_u>(owner->initial_chat[int32_t(v_rand_u(owner->initial_chat.count))]);
    if (!first) {
        error("Unable to continue in the communication!");
        return false;
    }
    chat.set(first);
    // With -1 no offer counts as chosen, so expand_text leaves the offer placeholders alone until
    // one is picked, and a choice from an earlier conversation cannot carry over.
    chosen_offer = -1;
    face_text = owner->face;
    show_chat();
    return true;
}

// Pairs each haulable cargo the company sends with the other points whose company takes it. Up to
// 12 pairs are all offered, in the order found. From a longer list come the 4 that need the most
// points, then the 4 with the lowest reward among the rest, then 4 drawn from what remains.
void mission_point_item_u::generate_offers()
{
    const company_data_u* owner = company.get();
    const mission_manager_u* missions = game_mission_manager();
    const mission_truck_t* truck = missions ? missions->truck : nullptr;
    if (!owner || !truck) return;
    // start_mission reads both flags, so an acceptance from an earlier conversation must not reach
    // the new offers.
    timed_accepted = false;
    overweight_accepted = false;

    std::vector<mission_offer_t> candidates;
    const node_item_u* here = nodes[0].get();
    const float player_points = truck->get_points();
    // Without a live first node there is nothing to measure distances from; a count of 0 then
    // leaves no candidates, and the old offers are still cleared below.
    const uint32_t point_count = here ? missions->mission_points.count : 0;
    for (unit_base_t* link : owner->out_cargos) {
        cargo_data_u* cargo = live_of<cargo_data_u>(link);
        float points = 0.0f;
        if (!cargo || !trailer_points(cargo, &points) || points > player_points) continue;
        for (uint32_t p = 0; p < point_count; ++p) {
            mission_point_item_u* other = live_of<mission_point_item_u>(missions->mission_points.data[p]);
            if (!other || other == this) continue;
            const company_data_u* receiver = other->company.get();
            const node_item_u* there = other->nodes[0].get();
            if (!receiver || !there) continue;
            const float distance = length(there->position - here->position);
            // Exactly 600 m is accepted, and a distance that is not a number fails the comparison
            // and is skipped.
            if (!(distance >= MISSION_OFFER_MIN_DISTANCE)) continue;
            // Only completed 500 m steps count, and each trailer point adds one percent. For 1300
            // m and 20 points: 1300 * 0.002 = 2.6, truncated to 2, so 100 * 2 * 1.2 = 240.
            const float reward = MISSION_OFFER_REWARD_STEP * std::trunc(distance * 0.002f) * (1.0f + points * 0.01f);
            // Sender and receiver must name the same cargo unit. A receiver that lists it twice
            // enters the pair twice.
            for (unit_base_t* wanted : receiver->in_cargos)
                if (wanted == cargo) candidates.emplace_back(cargo, other, reward, distance);
        }
    }

    offers.clear();
    if (candidates.size() <= MISSION_OFFER_MAX) {
        offers = candidates;
        return;
    }
    // Taken before any candidate is moved out, so the draw at the end has to subtract the two
    // groups already taken.
    const uint32_t total = uint32_t(candidates.size());
    // Erasing the front keeps the others in order, so repeated calls take the best of the current
    // sort. More than 12 candidates are certain here, so the 8 calls cannot empty the list.
    auto move_first = [&] {
        offers.push_back(candidates.front());
        candidates.erase(candidates.begin());
    };
    std::sort(candidates.begin(), candidates.end(),
              [](const mission_offer_t& a, const mission_offer_t& b) { return offer_points(a) > offer_points(b); });
    for (unsigned i = 0; i < MISSION_OFFER_GROUP; ++i) move_first();
    // Sorts only what the first group left, so an entry already taken for its points is not taken
    // again for its low reward.
    std::sort(candidates.begin(), candidates.end(),
              [](const mission_offer_t& a, const mission_offer_t& b) { return a.reward < b.reward; });
    for (unsigned i = 0; i < MISSION_OFFER_GROUP; ++i) move_first();
    // The same picks within one game hour; one candidate may be picked more than once.
    mt_random_t generator(game_hour());
    // total minus 8 is the number of candidates still in the list: of 20, 12 are left to draw
    // from.
    for (unsigned i = 0; i < MISSION_OFFER_GROUP; ++i)
        offers.push_back(candidates[generator.next_int(total - 2 * MISSION_OFFER_GROUP)]);
}

// The result points into offers, so it is valid only until generate_offers fills the list again.
const mission_offer_t* mission_point_item_u::get_chosen_offer() const
{
    if (chosen_offer < 0 || size_t(chosen_offer) >= offers.size()) return nullptr;
    return &offers[size_t(chosen_offer)];
}

void mission_point_item_u::expand_text(mstring_t& text)
{
    // The base and company placeholders are replaced even when no offer is chosen; those of the
    // offer then stay in the text as written.
    mission_item_u::expand_text(text);
    const company_data_u* owner = company.get();
    mission_replace(text, "$COMPANY_NAME$", owner ? owner->name.c_str() : "");
    const mission_offer_t* offer = get_chosen_offer();
    if (!offer) return;
    const cargo_data_u* cargo = offer->cargo.get();
    const mission_point_item_u* destination = offer->destination.get();
    mission_replace(text, "$CARGO_NAME$", cargo ? cargo->name.c_str() : "");
    mission_replace(text, "$CARGO_DESTINATION$", destination ? destination->city_name.c_str() : "");
    string_dyn_t value;
    mission_money_text(&value, offer->reward);
    mission_replace(text, "$CARGO_REWARD$", value.c_str());
    // For a reward of 240 the overweight amount shown is 72 and the timed amount 48.
    mission_money_text(&value, offer->reward * MISSION_OVERWEIGHT_SHARE);
    mission_replace(text, "$OVERWEIGHTED_REWARD$", value.c_str());
    mission_money_text(&value, offer->reward * MISSION_TIMED_SHARE);
    mission_replace(text, "$TIMED_REWARD$", value.c_str());
    // The limit in minutes, rounded for display: 3000 m gives 5. The factor is
    // MISSION_TIME_LIMIT_S_PER_M divided by 60, so a change to that constant has to be made here
    // too, or the text and the job disagree.
    value.printf("<color value=ff0000FF>%.0f<color value=ffFFffFF>", double(offer->distance * 0.0016666668f));
    mission_replace(text, "$TIMED_LIMIT$", value.c_str());
}

void mission_point_item_u::start_mission()
{
    const mission_offer_t* offer = get_chosen_offer();
    mission_manager_u* missions = game_mission_manager();
    mission_truck_t* truck = missions ? missions->truck : nullptr;
    if (!offer || !truck) return;
    cargo_data_u* cargo = offer->cargo.get();
    mission_point_item_u* destination = offer->destination.get();
    const node_item_u* trailer_node = nodes[1].get();
    // The offer's references may have died since the conversation began. This is tested before the
    // truck is braked, so a refusal here leaves the truck as it was.
    if (!cargo || !destination || !trailer_node) {
        error("[world] the chosen offer's cargo, destination or trailer node is gone: no job starts");
        return;
    }
    truck->set_parking_brake(true);
    if (truck->has_vehicle()) truck->stop_vehicle();
    mission_job_maker_t* jobs = missions->job_maker;
    if (!jobs) {
        error("[world] there is no maker of jobs: the job is not started");
        return;
    }
    mission_job_t job;
    job.cargo = cargo;
    job.source = this;
    job.destination = destination;
    job.reward = offer->reward;
    // A limit of 0 marks the job as not timed; an accepted timed job over 3000 m gets 300 s.
    job.time_limit_s = timed_accepted ? offer->distance * MISSION_TIME_LIMIT_S_PER_M : 0.0f;
    job.is_overweight = overweight_accepted;
    job.face = face_text.c_str();
    // The job has to be started before its trailer is requested, because create_trailer is told
    // nothing about the job and works for the current mission.
    if (!jobs->start_job(job)) {
        error("[world] the job's mission cannot be made");
        return;
    }
    mission_trailer_t* trailer = jobs->create_trailer(cargo->trailer, overweight_accepted);
    if (!trailer) {
        error("[world] the job's trailer cannot be made");
        return;
    }
    const float trailer_length = trailer->get_size().z;
    placement_t placement;
    placement.rotation.set_cartes(trailer_node->direction);
    // The trailer is set back from the node by half its length along its own z axis, turned into
    // world space by the node's direction: a 12 m trailer stands 6 m from the node.
    placement.position = trailer_node->position + vec3_t(0, MISSION_TRAILER_LIFT, 0) +
                         normal_rotate(vec3_t(0, 0, -0.5f * trailer_length), placement.rotation);
    trailer->set_placement(placement);
    // The collision around the trailer has to be ready before drop_to_ground looks for the ground,
    // so this query must stay ahead of it.
    if (base_ctrl_u* world = current_world()) {
        const float half = MISSION_TRAILER_QUERY_HALF;
        world->query_box(placement.position, vec3_t(half, half, half));
    }
    trailer->drop_to_ground();
}

}  // namespace zelvo

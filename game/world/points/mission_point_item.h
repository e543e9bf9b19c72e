// The mission point: a company's yard where the player takes cargo jobs.
//
// A mission point stands on three nodes of the road network: the point itself (the marker,
// where the truck stops to talk), the trailer node (where an accepted job's trailer is
// placed) and the delivery node (where a trailer brought to this company is parked). When
// the player activates it, it builds its cargo offers (which of the company's cargos can
// go to which other mission point of the mission manager's list, at what reward) and opens
// the company's conversation; when the conversation ends with a chosen offer it starts the
// job: a job mission made by the mission manager's job maker, and its trailer at the
// trailer node. The mission manager gives every point the name of its nearest city
// (assign_nearest_city).
//
// Its map record, after the type code 5 and the common part (kdop_item.h), little-endian:
//   0   8   u64  company token: the company unit's name after "company."; 0 for none
//   8   4   i32  node 0 index; -1 for none
//   12  4   i32  node 1 index
//   16  4   i32  node 2 index
// 69 bytes in all. A token that names no live company is kept as it stands and written
// back unchanged; such a point is never available.
//
// Unit class "mission_point_item" with an empty attribute table.
#pragma once

#include <vector>

#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_trailer.h"
#include "game/world/points/mission_item.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class cargo_data_u;
class company_data_u;

// The size of the point's own fields in its record, and of the whole record.
inline constexpr unsigned MISSION_POINT_RECORD_BYTES = 20;
inline constexpr unsigned MISSION_POINT_FULL_RECORD_BYTES = 4 + ITEM_COMMON_RECORD_BYTES + MISSION_POINT_RECORD_BYTES;
inline constexpr unsigned MISSION_POINT_NODES = 3;
// Offers: the shortest haul, the reward per started 500 m, and how many are offered.
inline constexpr float MISSION_OFFER_MIN_DISTANCE = 600.0f;
inline constexpr float MISSION_OFFER_REWARD_STEP = 100.0f;
inline constexpr unsigned MISSION_OFFER_MAX = 12;
inline constexpr unsigned MISSION_OFFER_GROUP = 4;  // by points, cheapest, drawn
// The share of the reward paid for an overweight or a timed job, and the time limit.
inline constexpr float MISSION_OVERWEIGHT_SHARE = 0.3f;
inline constexpr float MISSION_TIMED_SHARE = 0.2f;
inline constexpr float MISSION_TIME_LIMIT_S_PER_M = 0.1f;
// How high above the trailer node a trailer is placed before it drops, and the half
// extents of the box whose world collision is made ready around it: MISSION_TRAILER_LIFT
// and MISSION_TRAILER_QUERY_HALF, as for the missions' own trailers (mission_trailer.h).
// The editor's lines (0xAARRGGBB) and how long the direction lines are.
inline constexpr uint32_t MISSION_TRAILER_LINE_COLOUR = 0xFF00FFEF;
inline constexpr uint32_t MISSION_DELIVERY_LINE_COLOUR = 0xFF2020EF;
inline constexpr float MISSION_DIRECTION_LINE_LENGTH = 10.0f;

class mission_point_item_u;

// One cargo offer: the cargo, the point that receives it, the money for it and the
// straight distance between the two points' first nodes. The units are referenced, and
// answered only while alive.
struct mission_offer_t {
    mission_offer_t() = default;
    mission_offer_t(cargo_data_u* cargo, mission_point_item_u* destination, float reward, float distance);
    mission_offer_t(const mission_offer_t& other);
    mission_offer_t& operator=(const mission_offer_t& other);

    unit_ref_t<cargo_data_u> cargo;
    unit_ref_t<mission_point_item_u> destination;
    float reward = 0.0f;
    float distance = 0.0f;  // metres
};

// Made by item_create (code 5), owned by the controller's item array; the mission manager
// lists it and reaches it as a mission_point_link_t.
class mission_point_item_u : public mission_item_u, public mission_point_link_t {
    ZX_UNIT(mission_point_item_u, mission_item_u);

    // No company, nodes or offers; enabled; chosen_offer -1.
    explicit mission_point_item_u(unit_system_t* system);

    // The company's conversation over fresh offers; false when the point has no live
    // company, is not available, a conversation window is already open, or the company
    // has no first step.
    bool on_activate() override;
    // Type code 5, the common part, the fields above; false when a write failed.
    bool save(file_t* file) override;
    // The common part, then the fields; nodes resolved as point_read_node does (an index
    // past the node array fails the record, logged with the index). A token of no live
    // company warns "Cannot find given company %s" and is kept. True only when every read
    // succeeded and every node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_MISSION_POINT; }
    const char* get_type_name() const override { return "Generic Mission Point"; }
    int32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return MISSION_POINT_NODES; }
    // Node index while alive, else null.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // A new point placed in the editor: node 0 is a (given NODE_FLAG_START), nodes 1 and 2
    // new nodes at a + (5, 0, 5) and a + (5, 0, -5); the point is the forward edge of all
    // three. b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // Turns node 1 or node 2 by the second angle of angles; node 0 is never turned.
    void rotate_by(const vec3_t& angles, node_item_u* node) override;
    // Bounds 5 m around node 0, the marker built when it is missing and placed on node 0.
    void refresh() override;
    // Lines from node 0 to the trailer node and along its direction, and the same to the
    // delivery node, in their two colours.
    void draw_debug() override;
    // The source point's company, item_flags and lod_class.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "Mission point Item Properties" dialog under the cursor rule and answers its
    // result.
    int32_t edit_properties(int32_t flag) override;
    // The chosen offer's job with its trailer at node 1 (see the source).
    void start_mission() override;
    uint32_t reserved_query() override { return 0; }
    // False without a live company, without a player, when the company sends no cargo or
    // every cargo needs more points than the player has; otherwise the base rule.
    bool is_available() override;
    // The base placeholders, "$COMPANY_NAME$", and those of the chosen offer.
    void expand_text(mstring_t& text) override;

    // Fills offers from the mission manager's points (see the source); nothing without a
    // live company or a player.
    void generate_offers();
    // city_name becomes the name of the city whose city item stands nearest to node 0.
    void assign_nearest_city() override;
    // The company and the token written for it (0 for none).
    void set_company(company_data_u* to);
    // The chosen offer, or null when chosen_offer is -1 or outside the offers.
    const mission_offer_t* get_chosen_offer() const;
    uint64_t get_company_token() const { return company_token_; }

    unit_ref_t<company_data_u> company;
    unit_ref_t<node_item_u> nodes[MISSION_POINT_NODES];  // the point, the trailer node, the delivery node
    std::vector<mission_offer_t> offers;
    int32_t chosen_offer = -1;
    string_dyn_t city_name;

protected:
    bool is_mission_point_marker() const override { return true; }

private:
    uint64_t company_token_ = 0;  // as read or set; written back when the company is gone
};

}  // namespace zelvo

#pragma GCC visibility pop

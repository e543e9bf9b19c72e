// The quest point: where a quest begins.
//
// The player talks to the quest giver at the point (the conversation of mission_item.h)
// and, when the conversation ends, the point starts the quest's mission with the places its
// nodes mark: node 0 is the point itself (marker, hint, conversation), nodes 1 and on are
// the quest's places in order (bus stops, the trailer's start and target, the tutorial's
// targets). Which quest points offer their quest is the mission manager's decision
// (mission_manager_u::update_quest_points sets enabled). The mission and police
// controllers and the game controller also make quest points at run time, through
// item_create (13), to hold a conversation of their own (quest_point_link_t).
//
// Its map record, after the type code 13 and the common part (kdop_item.h), little-endian:
//   0   8     u64  quest token: the quest unit's name after "quest."; 0 for none
//   8   4     u32  node count N
//   12  4 x N i32  node indices; a negative index stands for no node
// 61 + 4 N bytes in all. A token that names no live quest is warned about, kept as it
// stands and written back unchanged; such a point stays disabled.
//
// Unit class "quest_point_item" with an empty attribute table.
#pragma once

#include "game/management/missions/mission_links.h"
#include "game/world/points/mission_item.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class quest_data_u;

// The size of the record before the node indices, and of one index.
inline constexpr unsigned QUEST_POINT_RECORD_BYTES = 4 + ITEM_COMMON_RECORD_BYTES + 12;
inline constexpr unsigned QUEST_POINT_NODE_BYTES = 4;
// The editor's lines (0xAARRGGBB), how long the direction lines are, and how far apart
// the editor adds nodes.
inline constexpr uint32_t QUEST_POINT_LINE_COLOUR = 0xFF77F77F;
inline constexpr float QUEST_POINT_DIRECTION_LINE_LENGTH = 10.0f;
inline constexpr float QUEST_POINT_NODE_STEP = 10.0f;
// The fewest nodes of a point in the editor, and of a quest that has places to hand over.
inline constexpr unsigned QUEST_POINT_MIN_NODES = 2;
inline constexpr unsigned QUEST_POINT_MIN_PLACED_NODES = 3;
// The mission classes of the bus quests, made by name (their code stands apart).
inline constexpr const char* QUEST_BUS_MISSION_CLASS = "bus_mission_ctrl";
inline constexpr const char* QUEST_BUS_MODEL_MISSION_CLASS = "bus_model_mission_ctrl";

// Made by item_create (code 13), owned by the controller's item array or by the controller
// that made it at run time; the missions reach it as a quest_point_link_t.
class quest_point_item_u : public mission_item_u, public quest_point_link_t {
    ZX_UNIT(quest_point_item_u, mission_item_u);

    // No nodes and no quest; enabled.
    explicit quest_point_item_u(unit_system_t* system);

    // The quest's conversation: false when the point is not available, a conversation
    // window is open, or the quest is missing or has no initial chat. A tutorial's
    // conversation ends without the mission camera; the face is the quest's avatar.
    bool on_activate() override;
    // Type code 13, the common part, the fields above; false when a write failed.
    bool save(file_t* file) override;
    // The common part, then the fields; nodes resolved as point_read_node does (an index
    // past the node array fails the record, logged with the index). A node count whose
    // indices cannot fit in what is left of the file fails the record before anything is
    // read for them. True only when every read succeeded and every node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_QUEST_POINT; }
    const char* get_type_name() const override { return "Quest Point"; }
    int32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return nodes.count; }
    // Node index while alive, else null (also past the nodes).
    node_item_u* get_node(uint32_t index) const override;
    // Grows the nodes to index + 1 entries when needed and stores node at index.
    void set_node(uint32_t index, node_item_u* node) override;
    // A new point placed in the editor: a becomes node 0 (NODE_FLAG_START, this point its
    // forward edge), then add_node gives it its second node. b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // With a true flag -1 at once; otherwise the "Quest Properties" dialog under the cursor
    // rule, which changes the point at once; answers -1 either way.
    int32_t edit_properties(int32_t flag) override;
    // Turns the first entry of the nodes that is node by the second angle of angles.
    void rotate_by(const vec3_t& angles, node_item_u* node) override;
    // Bounds 5 m around node 0, the marker built when it is missing and placed on node 0.
    void refresh() override;
    // For each node but the last a line to the next and its direction line; then the last
    // node's direction line; all in QUEST_POINT_LINE_COLOUR.
    void draw_debug() override;
    // Sets (on) or clears ITEM_STATE_ALWAYS_ACTIVE; the node is not used.
    void set_always_active(bool on, node_item_u* node) override;
    // The source point's item_flags.
    void copy_properties(const kdop_item_u* source) override;
    // The quest's mission with the places of the nodes (see the source); nothing without
    // the player's truck, the quest or enough nodes (logged).
    void start_mission() override;
    uint32_t reserved_query() override { return 0; }

    // A new node 10 m along x from the last one (made through the controller's
    // find_or_create_node), this point its forward edge, appended.
    void add_node();
    // With three nodes or more the controller removes the last node from the map and the
    // nodes drop it; with fewer nothing happens.
    void remove_last_node();
    // The quest and the token written for it (0 for none, or for a quest whose name is no
    // token).
    void set_quest_unit(quest_data_u* to);
    uint64_t get_quest_token() const { return quest_token_; }

    // --- quest_point_link_t ---
    quest_data_u* get_quest() const override { return quest.get_raw(); }
    void set_quest(quest_data_u* to) override { set_quest_unit(to); }
    void set_active(bool is_active) override { enabled = is_active; }
    void set_chat(chat_data_u* to) override { chat.set(to); }
    void set_avatar(const string& avatar) override { face_text = avatar; }
    void set_final(bool is_final) override { skip_mission_camera = is_final; }
    void set_amounts(float paid, float penalty) override;
    void add_reward_line(const string& line) override;
    void show_chat() override { mission_item_u::show_chat(); }
    bool is_chat_open() const override { return in_chat; }

    array_dyn_t<node_item_u*> nodes;  // counted references; entries may be null
    unit_ref_t<quest_data_u> quest;

private:
    // The placement of node index: its position and the rotation of its direction; the
    // identity at the origin for a missing node.
    placement_t node_placement(uint32_t index) const;
    // The logged refusal of a quest with too few nodes.
    void report_too_few_nodes(int32_t quest_type) const;
    void release_nodes();

    uint64_t quest_token_ = 0;  // as read or set; written back when the quest is gone
};

}  // namespace zelvo

#pragma GCC visibility pop

// The service point: where the player's truck gets fuel, a repair, a rest, a weighing, a
// new truck, a hotel night, a customs check or a photo.
//
// A service point stands on one node of the road network. An animated marker of its
// kind's model, lit in its kind's colour, stands on the node, the world map shows the point
// in that colour, and while the player's truck is within 5 m the HUD offers the action.
// Activating the point opens its service's window: the delay window (fuel, repair, scales,
// hotel, customs) pauses the game's update, the truck stop and truck dealer windows also
// its drawing. When the window is done its handler calls finish_service, which clears both
// pauses and applies the service to the truck and its money (the truck's own operations,
// mission_links.h). Customs checks, and scales stations while the truck hauls a trailer,
// register with the game controller once the truck comes within 200 m; a registered check
// that the truck leaves behind beyond 250 m without a service window having opened gives
// the police an offence (avoided check, 100) once.
//
// One service window exists at a time, shared by all service points; its handler is
// reached through service_window_link.h. The player's truck is the one the game's mission
// manager holds (game_mission_manager); without it the point offers nothing, applies
// nothing and watches nothing.
//
// Its map record, after the type code 6 and the common part (kdop_item.h), little-endian:
//   0   4   u32  kind (SERVICE_*)
//   4   4   i32  node index; -1 for none
// 57 bytes in all.
//
// Unit class "services_item" with an empty attribute table.
#pragma once

#include "game/render/packets/scene_light.h"
#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/collections/owner_ptr.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;

// The service kinds, as the record stores them.
enum service_kind_t : uint32_t {
    SERVICE_GAS = 0,         // refuels
    SERVICE_REPAIR = 1,      // repairs the truck's damage
    SERVICE_TRUCK_STOP = 2,  // the truck stop's menu
    SERVICE_SCALES = 3,      // weighs: fines an overweight trailer; a check while hauling
    SERVICE_DEALER = 4,      // the truck dealer's menu; closed during a quest mission
    SERVICE_HOTEL = 5,       // a night in the hotel
    SERVICE_CUSTOMS = 6,     // a customs check
    SERVICE_PHOTO = 7,       // a photo point: no window
    SERVICE_KINDS = 8,       // kinds from here on have no name and the generic look
};

// What a kind looks like: the name the editor lists, the marker's model and animation
// ("/model/point/" paths) and its colour (0xAABBGGRR) on the world map and the marker.
struct service_kind_look_t {
    const char* name;  // null from SERVICE_KINDS on
    const char* model;
    const char* animation;
    uint32_t colour;
};

// The size of the point's own fields in its record, and of the whole record.
inline constexpr unsigned SERVICE_RECORD_BYTES = 8;
inline constexpr unsigned SERVICE_FULL_RECORD_BYTES = 4 + ITEM_COMMON_RECORD_BYTES + SERVICE_RECORD_BYTES;
// Squared distances from the node: the action hint (5 m), the check's registration
// (200 m), and the check left behind (250 m).
inline constexpr float SERVICE_HINT_DISTANCE_SQ = 25.0f;
inline constexpr float SERVICE_CHECK_DISTANCE_SQ = 40000.0f;
inline constexpr float SERVICE_CHECK_LEFT_DISTANCE_SQ = 62500.0f;
// The model every kind falls back on when its own cannot be had.
inline constexpr const char* SERVICE_FALLBACK_MODEL = "/model/point/generic_mission.pmd";
// The HUD's messages and their seconds.
inline constexpr const char* SERVICE_NO_MONEY_MESSAGE = "@@ui_not_money_to_proceed@@";
inline constexpr float SERVICE_NO_MONEY_SECONDS = 10.0f;
inline constexpr const char* SERVICE_AVOIDED_MESSAGE = "@@ui_avoid_check@@";
inline constexpr float SERVICE_AVOIDED_SECONDS = 7.0f;
// The money a point's service needs (more than this), and the least damage worth a repair
// (more than this).
inline constexpr float SERVICE_MONEY_MIN = 0.1f;
inline constexpr float SERVICE_DAMAGE_MIN = 0.01f;
// The police's offence for a check driven past.
inline constexpr int SERVICE_AVOIDED_OFFENCE = 1;
inline constexpr uint32_t SERVICE_AVOIDED_AMOUNT = 100;
// The windows: group, name and file; all at layer 0.
inline constexpr const char* SERVICE_DELAY_GROUP = "service";
inline constexpr const char* SERVICE_DELAY_NAME = "delay";
inline constexpr const char* SERVICE_DELAY_FILE = "/ui/service/delay.esc";
inline constexpr const char* SERVICE_MENU_GROUP = "menu";
inline constexpr const char* SERVICE_STOP_NAME = "stop";
inline constexpr const char* SERVICE_STOP_FILE = "/ui/service/truck_stop.esc";
inline constexpr const char* SERVICE_DEALER_NAME = "truck";
inline constexpr const char* SERVICE_DEALER_FILE = "/ui/service/truck_dealer.esc";
inline constexpr unsigned SERVICE_WINDOW_LAYER = 0;

// The look of kind; every kind from SERVICE_KINDS on has the generic one.
const service_kind_look_t& service_kind_look(uint32_t kind);

// Made by item_create (code 6), owned by the controller's item array; registered checks
// are also referenced by the game controller. destroy unregisters a registered check
// (passed or not) and closes the open service window, clearing the pauses it set.
class services_item_u : public kdop_item_u {
    ZX_UNIT(services_item_u, kdop_item_u);

    // The service's window (see the source for the rules of each kind); false when the
    // truck dealer is closed for a quest mission, a service window is open already, the
    // money or the damage is too small (the money with the HUD's message), or the window
    // cannot be had. A photo point opens nothing: it shows the HUD again and answers true.
    bool on_activate() override;
    // Type code 6, the common part, the fields above; false when a write failed.
    bool save(file_t* file) override;
    // The common part, then the fields; the node resolved as point_read_node does (an
    // index past the node array fails the record, logged with the index). True only when
    // every read succeeded and the node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_SERVICES; }
    const char* get_type_name() const override { return "Services"; }
    int32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    // The node while alive, else null; the index is not used.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* to) override;
    // A new point placed in the editor: a becomes its node (NODE_FLAG_START, this point its
    // forward edge). b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // Bounds 5 m around the node, the marker built when it is missing and placed on it.
    void refresh() override;
    // The action hint by the truck's distance, the marker's animation (a missing marker is
    // built), and the registration of a customs check or of scales while hauling.
    void build_segments(bool existing_only) override;
    // The hint taken away, the marker dropped.
    void on_segment_released() override;
    // The marker when it exists and is visible; nothing for a truck dealer that is closed.
    void draw_extras() override;
    // The source point's kind and item_flags.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "Misc Item Properties" dialog under the cursor rule and answers its result.
    int32_t edit_properties(int32_t flag) override;

    // The open service is over: both pauses cleared, the window closed, the HUD shown and
    // the kind's service applied to the truck (refuel, repair, the scales' fine when
    // there is one, the hotel; nothing for the other kinds).
    void finish_service();
    // Once a frame for a registered check, from the game controller: beyond 250 m a passed
    // check unregisters and resets; one not passed gives the offence, the HUD's message,
    // and marks every registered check passed.
    void update_custom_check();
    // Whether the point can be used now: false for a truck dealer during a quest mission.
    bool can_use() const;
    // The kind's colour (0xAABBGGRR): the world map's and the marker's.
    static uint32_t get_map_color(uint32_t kind);
    // Replaces the player's truck by truck index of the controller's truck storage, at
    // the old truck's placement (the truck keeps it). Nothing without the truck or a
    // controller; an index outside the storage is refused with an error naming it.
    static void swap_player_truck(uint32_t index);
    // The open service window, or null.
    static c_item_t* get_window();
    // Hides, removes and releases the open service window.
    static void close_window();

    model_object_u* get_marker() const { return marker; }
    pp_scene_light_u* get_marker_light() const { return marker_light.get(); }

    uint32_t kind = SERVICE_GAS;
    unit_ref_t<node_item_u> node;
    bool check_done = false;        // passed: a service window opened or the offence was given
    bool check_registered = false;  // in the game controller's service checks

private:
    // The delay window, after rearming the checks; the truck stop and dealer windows.
    bool open_delay_window();
    bool open_menu_window(const char* name, const char* file);
    // Inserts and shows the window with this point given to its handler; false when it
    // cannot be had.
    bool open_window(const char* group, const char* name, const char* file);
    // Whether the money is above SERVICE_MONEY_MIN; otherwise the HUD's message.
    bool has_money() const;
    // Registers the check once the truck is near.
    void register_check();
    void build_marker();
    void drop_marker();

    model_object_u* marker = nullptr;             // owned; null until built
    owner_ptr_t<pp_scene_light_u> marker_light;   // the marker's light, also in its packets
    bool is_marker_reported_ = false;             // a missing marker model was logged; not asked for again
};

}  // namespace zelvo

#pragma GCC visibility pop

// The mission item: where the player meets somebody who offers work.
//
// mission_item_u is the abstract base of the company mission point (mission_point_item.h)
// and the quest point. It runs the conversation: a walk through linked conversation steps
// (chat_data_u of the mission data), each shown in one of three dialog windows with its
// texts expanded (the item's "$...$" placeholders) and translated ("@@key@@"), a random
// choice among the next steps, and at its end the derived class's start_mission with the
// mission camera. It stands as an animated marker on its first node, lit in its own
// colour and drawn while the item is available, and offers the HUD's action hint while the
// player's truck is within 5 m of that node (the HUD then calls on_activate).
//
// One conversation window exists at a time, shared by all mission items. The mission
// manager is the game's (game_mission_manager), the player's truck with its HUD the one it
// holds (game/management/missions/mission_links.h); without them the item acts as in a
// world without a player (the editor, the menu): no hint, no brake, no offers and no job.
// The window's handler is reached through mission_dialog_link.h.
//
// Unit class "mission_item" with an empty attribute table; abstract: it has no create
// function, and cloning one is refused with "Can not clone instance of abstract class
// mission_item_u.".
#pragma once

#include "game/render/packets/unit_ref.h"
#include "game/management/mission_data_units.h"
#include "game/render/packets/scene_light.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_truck_t;
class model_object_u;

// The squared distance from the first node below which the truck gets the action hint.
inline constexpr float MISSION_HINT_DISTANCE_SQ = 25.0f;
// The conversation windows: group, names, flags (modal and topmost, layer 9) and files.
inline constexpr const char* MISSION_WINDOW_GROUP = "dialog";
inline constexpr unsigned MISSION_WINDOW_LAYER = 9;
inline constexpr const char* MISSION_PLAIN_NAME = "mission_plain";
inline constexpr const char* MISSION_PLAIN_FILE = "/ui/mission/plain.esc";
inline constexpr const char* MISSION_QUESTION_NAME = "mission_question";
inline constexpr const char* MISSION_QUESTION_FILE = "/ui/mission/question.esc";
inline constexpr const char* MISSION_SELECT_NAME = "mission_select";
inline constexpr const char* MISSION_SELECT_FILE = "/ui/mission/select.esc";
// How many times the probability walk of show_chat draws before it shows the step it has.
inline constexpr unsigned MISSION_CHAT_MAX_DRAWS = 64;
// The marker: models, animation and light colours (0xAABBGGRR).
inline constexpr const char* MISSION_MARKER_MODEL = "/model/point/quest.pmd";
inline constexpr const char* MISSION_MARKER_OTHER_MODEL = "/model/point/quest2.pmd";
inline constexpr const char* MISSION_MARKER_ANIMATION = "/model/point/quest.pma";
inline constexpr uint32_t MISSION_MARKER_LIGHT = 0xFF10D010;
inline constexpr uint32_t MISSION_MARKER_OTHER_LIGHT = 0xFF10DEEF;

// Owned by the controller's item array like every item. destroy closes the open
// conversation window (whichever item opened it) and drops the texts, the step, the marker
// and its light.
class mission_item_u : public kdop_item_u {
    ZX_UNIT(mission_item_u, kdop_item_u);

    // The action hint and the marker's animation (a missing marker is built), in place of
    // a segment.
    void build_segments(bool existing_only) override;
    // The hint taken away, the marker dropped.
    void on_segment_released() override;
    // Draws the marker while the item is available and the marker is visible (the one
    // place it is queued, so that it is drawn once a frame and never while unavailable).
    void draw_extras() override;

    // What the finished conversation agreed on.
    virtual void start_mission() = 0;
    // Asked by nothing; both kinds of point answer 0.
    virtual uint32_t reserved_query() = 0;
    // Whether the item offers anything now: true outside a game controller; in a game,
    // when enabled and the mission manager has no current mission.
    virtual bool is_available();
    // Replaces the item's placeholders in text: the money amounts and "$NEW_CONTENT$".
    virtual void expand_text(mstring_t& text);

    // Shows the current step (see the source for the walk over probabilities); the
    // window that was open is dropped first.
    void show_chat();
    // The mission dialogs' answers: the positive branch (at an end step: end_chat), the
    // negative branch. A next step that is missing or no longer alive is logged as
    // "Unable to continue in the communication!" and leaves no window.
    void on_positive_answer();
    void on_negative_answer();
    // Closes the window, shows the HUD again, starts the mission and, unless
    // skip_mission_camera, the current mission's camera.
    void end_chat();
    // Hides, removes and releases the open conversation window.
    static void close_window();
    // The open conversation window, or null.
    static c_item_t* get_window();
    // A new marker on the first node: model, packets with the item's light, the looping
    // animation. Without a model the marker stays null (logged once per item).
    void build_marker();
    model_object_u* get_marker() const { return marker; }
    pp_scene_light_u* get_marker_light() const { return marker_light.get(); }

    string_dyn_t message_text;
    string_dyn_t positive_text;
    string_dyn_t negative_text;
    string_dyn_t face_text;
    unit_ref_t<chat_data_u> chat;
    bool enabled = false;
    bool in_chat = false;
    bool skip_mission_camera = false;
    float reward_money = 0.0f;
    float penalty_money = 0.0f;
    array_dyn_t<string_dyn_t*> new_content;  // owned lines
    model_object_u* marker = nullptr;        // owned; null until built
    owner_ptr_t<pp_scene_light_u> marker_light;  // the marker's light, also in its packets
    bool timed_accepted = false;
    bool overweight_accepted = false;

protected:
    // Whether the controller is a game in progress (a game_ctrl_u).
    static bool is_in_game();
    // The truck the game's mission manager holds, or null.
    static mission_truck_t* get_truck();
    // The marker's colour: the mission point's or the other one's.
    virtual bool is_mission_point_marker() const { return false; }
    // Empties new_content.
    void clear_new_content();
    // Builds the marker again, even after a model that could not be had (a refresh).
    void retry_marker()
    {
        is_marker_reported_ = false;
        build_marker();
    }

private:
    // The window of the step's message type, shown; nothing for a type outside 0 to 6.
    void open_window(int32_t message_type);
    // Replaces the step by a random live entry of nexts; false (logged) when there is none.
    bool follow(const array_dyn_t<unit_base_t*>& nexts);
    void drop_marker();

    bool is_marker_reported_ = false;  // a missing marker model was logged; not asked for again
};

// Every occurrence of what in text becomes with.
void mission_replace(mstring_t& text, const char* what, const char* with);
// The money text of amount: "<color value=ff0000FF>$" + format_thousands + "<color
// value=ffFFffFF>".
void mission_money_text(mstring_t* out, double amount);

}  // namespace zelvo

#pragma GCC visibility pop

/*
 * Runs a mission point's conversation and keeps its marker and action hint up to date. show_chat
 * settles on a step, prepares its texts and opens a window; the window's handler answers through
 * on_positive_answer or on_negative_answer, which follow a link and call show_chat again, until
 * end_chat starts the mission. The chat reference holds the current step between these calls,
 * while the window is shared by the mission items. Separately, build_segments handles the hint and
 * makes or animates the marker, which draw_extras then queues.
 */
#include "game/world/points/mission_item.h"

#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/ui/components/format_thousands.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_dialog_link.h"
#include "game/world/points/point_marker.h"
#include "game/world/points/point_window.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {

ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE_AND_DESTROY(mission_item_u);

namespace {

// The one conversation window of all mission items.
c_item_ptr_t& conversation_window()
{
    // Made on the first call and kept for the whole run, so an item that opens a conversation
    // replaces the window of whichever item spoke before.
    static c_item_ptr_t window;
    return window;
}

// The conversation step a link names while it is alive, else null.
chat_data_u* live_step(unit_base_t* link)
{
    // The class test is what makes the static_cast below valid, since a link may name a unit of
    // another class.
    if (!link || !link->is_alive() || !unit_system_t::inherits_from(link->get_descriptor(), &chat_data_u::unit_descriptor))
        return nullptr;
    return static_cast<chat_data_u*>(link);
}

bool has_live_step(const array_dyn_t<unit_base_t*>& links)
{
    for (unit_base_t* link : links)
        if (live_step(link)) return true;
    return false;
}

// text expanded by the item, then translated; empty when the translation gives nothing.
void prepare_text(mission_item_u* item, string_dyn_t* out, const string& source)
{
    // expand_text changes its argument, so it works on a copy and the step keeps its placeholders
    // for the next showing.
    string_dyn_t text;
    text = source;
    item->expand_text(text);
    const char* translated = lcl_translate(text.c_str(), nullptr, 0);
    *out = translated ? translated : "";
}

// The handler of a window item, as the dialogs' link, or null.
mission_dialog_link_t* dialog_of(c_item_t* window)
{
    // The link interface is a second base beside the handler's own, so reaching it takes a cast
    // checked at run time.
    return dynamic_cast<mission_dialog_link_t*>(point_window_handler(window));
}

}  // namespace

unit_base_t* mission_item_u::clone() const
{
    error("Can not clone instance of abstract class mission_item_u.");
    return nullptr;
}

void mission_item_u::destroy()
{
    // The window goes first, while the item is still whole, because its handler was given a
    // pointer to this item.
    close_window();
    clear_new_content();
    chat.reset();
    drop_marker();
    marker_light.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void mission_item_u::clear_new_content()
{
    // The array holds plain pointers that the item owns; clearing it alone would leak the strings.
    for (string_dyn_t* line : new_content) delete line;
    new_content.clear();
}

bool mission_item_u::is_in_game()
{
    const base_ctrl_u* world = current_world();
    return world && unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor);
}

mission_truck_t* mission_item_u::get_truck()
{
    const mission_manager_u* missions = game_mission_manager();
    return missions ? missions->truck : nullptr;
}

bool mission_item_u::is_available()
{
    // Outside the game the enabled flag is not consulted, so a disabled item counts as available
    // there.
    if (!is_in_game()) return true;
    if (!enabled) return false;
    const mission_manager_u* missions = game_mission_manager();
    // Without a manager no mission can be running, so the item counts as available.
    return !missions || !missions->current_mission;
}

void mission_replace(mstring_t& text, const char* what, const char* with)
{
    string_dyn_t replaced;
    if (!text.replace(&replaced, string(what), string(with))) return;
    text = replaced;
}

void mission_money_text(mstring_t* out, double amount)
{
    string_dyn_t digits;
    format_thousands(&digits, "$", amount);
    // The closing tag sets a fixed colour instead of restoring the earlier one, so text after an
    // amount goes on in that colour.
    out->printf("<color value=ff0000FF>%s<color value=ffFFffFF>", digits.c_str());
}

void mission_item_u::expand_text(mstring_t& text)
{
    string_dyn_t money;
    mission_money_text(&money, reward_money);
    mission_replace(text, "$REWARD_FINISH_MONEY$", money.c_str());
    mission_replace(text, "$QUEST_REWARD$", money.c_str());
    mission_money_text(&money, penalty_money);
    mission_replace(text, "$REWARD_FINISH_PENALTY$", money.c_str());
    string_dyn_t lines;
    for (const string_dyn_t* line : new_content) {
        string_dyn_t longer;
        // The list grows in a second string because lines is also an argument of the printf.
        // Entries A and B give, colour tags aside, "<BR>- A<BR>- B".
        longer.printf("%s<BR>- <color value=ff00ff00>%s<color value=ffFFffFF>", lines.c_str(), line->c_str());
        lines = longer;
    }
    // With no new content the placeholder is replaced by nothing, so it does not appear in the
    // window.
    mission_replace(text, "$NEW_CONTENT$", lines.c_str());
}

void mission_item_u::show_chat()
{
    // The window shown before goes away whole, not only its reference: it would stay in
    // the UI's lists, hidden, until the UI ends.
    close_window();
    if (mission_truck_t* truck = get_truck()) truck->set_parking_brake(true);

    chat_data_u* step = chat.get();
    // Without a step nothing opens, but the former window is already closed and the brake set.
    if (!step) return;
    // A step below probability 1 is replaced by a random live positive next until a draw
    // falls within the probability of the step reached. The walk stops at a step without a
    // live positive next, and after MISSION_CHAT_MAX_DRAWS draws: it shows the step it has.
    if (step->probability < 1.0f) {
        float draw = v_rand();
        // Counting starts at 1 because the draw above is the first. A step of probability 0.3 with
        // a draw of 0.8 is left; if the next has 0.6 and the new draw is 0.5, the walk ends there.
        for (unsigned draws = 1; draw > step->probability && draws < MISSION_CHAT_MAX_DRAWS; ++draws) {
            // This also ensures that the list is not empty for the random index below. A pick that
            // hits a dead link leaves the step as it is, and the new draw decides again.
            if (!has_live_step(step->positive_nexts)) break;
            if (chat_data_u* next = live_step(step->positive_nexts[int32_t(v_rand_u(step->positive_nexts.count))]))
                step = next;
            draw = v_rand();
        }
        // The answers follow the links of chat, so it must name the step actually shown.
        chat.set(step);
    }

    // The texts must be ready before open_window, which hands the item to the handler that shows
    // them.
    prepare_text(this, &message_text, step->message);
    prepare_text(this, &positive_text, step->positive_answer);
    prepare_text(this, &negative_text, step->negative_answer);
    open_window(step->message_type);
    ui_wshow(conversation_window().get(), 0);
    in_chat = true;
}

void mission_item_u::open_window(int32_t message_type)
{
    const char* name = MISSION_QUESTION_NAME;
    const char* file = MISSION_QUESTION_FILE;
    bool is_question = true;
    bool is_special = false;
    switch (message_type) {
    case CHAT_START:
    case CHAT_END:
    case CHAT_PLAIN:
        name = MISSION_PLAIN_NAME;
        file = MISSION_PLAIN_FILE;
        is_question = false;
        break;
    case CHAT_QUESTION: break;
    case CHAT_MSELECT:
        name = MISSION_SELECT_NAME;
        file = MISSION_SELECT_FILE;
        is_question = false;
        break;
    case CHAT_TIMED:
    case CHAT_OVERWEIGHT: is_special = true; break;
    // An unknown type opens nothing, and the window reference stays empty since show_chat has
    // closed the former one.
    default:
        return;
    }
    conversation_window().set(ui_winsert(MISSION_WINDOW_GROUP, name, MISSION_WINDOW_LAYER, file, true));
    if (mission_dialog_link_t* dialog = dialog_of(conversation_window().get())) {
        dialog->set_data(this);
        if (is_question) dialog->set_special(is_special);
    }
}

void mission_item_u::close_window()
{
    c_item_ptr_t& window = conversation_window();
    if (c_item_t* item = window.get()) {
        // Hiding comes before removal because the handler clears in_chat when its window is
        // hidden.
        ui_whide(item);
        ui_wremove(item);
    }
    window.reset();
}

c_item_t* mission_item_u::get_window()
{
    return conversation_window().get();
}

bool mission_item_u::follow(const array_dyn_t<unit_base_t*>& nexts)
{
    // One link is drawn without a retry, so a dead pick fails even if another link is live; chat
    // then keeps its step.
    chat_data_u* next = nexts.count ? live_step(nexts[int32_t(v_rand_u(nexts.count))]) : nullptr;
    if (!next) {
        error("Unable to continue in the communication!");
        return false;
    }
    chat.set(next);
    return true;
}

void mission_item_u::on_positive_answer()
{
    chat_data_u* step = chat.get();
    if (!step) return;
    // The last step has no link to follow; end_chat closes the window itself.
    if (step->message_type == CHAT_END) {
        end_chat();
        return;
    }
    if (step->message_type == CHAT_TIMED) timed_accepted = true;
    if (step->message_type == CHAT_OVERWEIGHT) overweight_accepted = true;
    close_window();
    // The answered window is already closed here, so when no link can be followed the conversation
    // stops with nothing on screen.
    if (follow(step->positive_nexts)) show_chat();
}

void mission_item_u::on_negative_answer()
{
    // Unlike a positive answer, this closes the window even when there is no step.
    chat_data_u* step = chat.get();
    close_window();
    if (step && follow(step->negative_nexts)) show_chat();
}

void mission_item_u::end_chat()
{
    close_window();
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) truck->set_hud_visible(true);
    start_mission();
    mission_manager_u* missions = game_mission_manager();
    // Checked after start_mission, so the camera is entered only if a mission is then current.
    if (!skip_mission_camera && missions && missions->current_mission) missions->enter_mission_camera();
}

// --- marker and hint ---

void mission_item_u::build_segments(bool)
{
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) {
        const node_item_u* node = get_node(0);
        // Both sides are squared distances, which saves a square root. A missing node or vehicle
        // counts as far away, so the hint is hidden.
        const bool is_near = node && truck->has_vehicle() &&
                             length_squared(truck->get_vehicle_placement().position - node->position) <
                                 MISSION_HINT_DISTANCE_SQ;
        if (is_near && is_available())
            truck->show_action_hint(this);
        else
            truck->hide_action_hint(this);
    }
    if (!marker) {
        // A marker model that could not be had is not asked for again every frame (each
        // attempt is logged by the loader); a refresh tries again.
        if (!is_marker_reported_) build_marker();
        return;
    }
    const game_proc_t* game = game_proc();
    // Without a game object the time step is 0.
    marker->update_animations(game ? game->last_delta : 0.0);
}

void mission_item_u::draw_extras()
{
    // An unavailable item keeps its marker and only stops queuing it, so it can reappear without a
    // new model.
    if (marker && is_available() && marker->is_visible()) marker->queue_render();
}

void mission_item_u::on_segment_released()
{
    // Otherwise the hint would stay up until a later build_segments withdrew it.
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) truck->hide_action_hint(this);
    drop_marker();
}

void mission_item_u::drop_marker()
{
    // The member is emptied before the release, so nothing that runs during it can reach the dying
    // marker through the item.
    model_object_u* object = marker;
    marker = nullptr;
    unit_base_t::release_owned(object);
}

void mission_item_u::build_marker()
{
    const char* path = is_mission_point_marker() ? MISSION_MARKER_MODEL : MISSION_MARKER_OTHER_MODEL;
    const node_item_u* node = get_node(0);
    // An item without a node gets its marker at the origin.
    model_object_u* object = point_marker_create(
        model_desc_obtain(string(path)), MISSION_MARKER_ANIMATION,
        is_mission_point_marker() ? MISSION_MARKER_LIGHT : MISSION_MARKER_OTHER_LIGHT,
        node ? node->position : vec3_t(0, 0, 0), &marker_light);
    // Dropped before the result is checked, so a failed build leaves no old marker behind.
    drop_marker();
    if (!object) {
        // Reported once per item: the controller asks again every frame.
        if (!is_marker_reported_)
            error("[world] the marker model '%s' cannot be had: the mission item shows no marker", path);
        // build_segments tests this flag and stops asking while it is set.
        is_marker_reported_ = true;
        return;
    }
    marker = object;
}

}  // namespace zelvo

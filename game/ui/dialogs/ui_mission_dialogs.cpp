/*
 * Gives the mission dialog base its three conversations: a plain message, a yes or no question,
 * and a choice among a mission point's offers. Each on_wshow fills the views from the record and
 * starts the message, and each handle lets the base treat the key first, then adds its own buttons
 * and keys. The base calls back into show_answer and finish, which read the record again and pass
 * the outcome to it. Plain and question type an answer text before finishing; select answers the
 * record directly from show_answer. A missing record leaves the texts and face empty, apart from
 * the question's caution face, and no answer is sent.
 */
#include "game/ui/dialogs/ui_mission_dialogs.h"

#include <algorithm>

#include "game/engine_api.h"
#include "game/management/mission_data_units.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/points/mission_item.h"
#include "game/world/points/mission_point_item.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

constexpr int NORMAL_POINTER = 0;
constexpr int NO_POINTER = -1;
constexpr const char* CAUTION_FACE = "caution";

// The common list of the dialog's window, held for one scope.
struct held_list_t {
    // The view is looked up in the window, so window has to be declared before view: members are
    // built in that order and released in reverse.
    explicit held_list_t(c_item_t* window_item, int id) : window(window_item), view(window.get(), id) {}
    ui_comp_list_t* get() const
    {
        // The type bit guards the static_cast; a missing view or one of another type gives null.
        return view && (view->user_type_bits & UI_TYPE_LIST) ? static_cast<ui_comp_list_t*>(view.get()) : nullptr;
    }
    ui_held_window_t window;
    ui_held_view_t view;
};

unsigned mark_of(float share)
{
    // A NaN would pass through clamp, and converting it to an integer is undefined, so it counts
    // as 0.
    if (!(share == share)) return 0;
    return static_cast<unsigned>(std::clamp(share, 0.0f, 1.0f) * 30.0f);
}

}  // namespace

// A reward of 1234.9 prints as $1234. A mass of 5000 gives 4000 / 6200, about 0.645, and the mark
// 19; masses of 1000 and below give 0, and 10000 is clamped to 30. A fragility of 0.5 gives 15.
void ui_offer_row(string_dyn_t* out, const char* trailer, const char* city, const char* cargo, float reward,
                  float mass, float fragility)
{
    out->printf("%s|%s|%s|$%d|%u|%u", trailer, city, cargo, ui_truncated_int(reward),
                mark_of((mass - 1000.0f) * UI_OFFER_WEIGHT_FACTOR), mark_of(fragility));
}

// --- plain ---

bool ui_handler_mission_plain_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // The base has already run advance for Enter, so only the mouse press on the button is left to
    // treat here.
    ui_mission_dialog_t::handle(source, type, param);
    if (type == UI_ACTION_MOUSE_PRESSED && source && static_cast<int>(source->id) == UI_MISSION_FIRST_BUTTON) advance();
    return false;
}

void ui_handler_mission_plain_t::on_wshow()
{
    ui_pshow(NORMAL_POINTER);
    mission_item_u* item = record();
    // The text is passed by address and stays the record's own; a null pointer shows a blank view.
    start_typing(item ? &item->message_text : nullptr, UI_MISSION_MESSAGE_VIEW);
    ui_mission_dialog_t::on_wshow();
    focus_view(UI_MISSION_FIRST_BUTTON);
    set_view_value(UI_MISSION_FACE_VIEW, item ? item->face_text.c_str() : "");
}

void ui_handler_mission_plain_t::on_whide()
{
    // The base goes first here, as it still needs the record to clear in_chat before letting it
    // go.
    ui_mission_dialog_t::on_whide();
    ui_pshow(NO_POINTER);
}

bool ui_handler_mission_plain_t::show_answer()
{
    mission_item_u* item = record();
    start_typing(item ? &item->positive_text : nullptr, UI_MISSION_ANSWER_VIEW);
    // True tells advance that an answer phase exists; if positive_text is empty, advance goes
    // straight on to finish.
    return true;
}

void ui_handler_mission_plain_t::finish()
{
    if (mission_item_u* item = record()) item->on_positive_answer();
}

// --- question ---

bool ui_handler_mission_question_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // Enter is treated here by the base, so the key branch below has only Left and Right to add.
    ui_mission_dialog_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param) {
        if (!is_own_window(source)) return false;
        if (param->key.code == UI_KEY_LEFT) {
            // The arrow keys only set the choice and move the focus; the choice takes effect when
            // advance reaches show_answer.
            answer_yes = true;
            focus_view(UI_MISSION_FIRST_BUTTON);
            return true;
        }
        if (param->key.code == UI_KEY_RIGHT) {
            answer_yes = false;
            focus_view(UI_MISSION_NO_BUTTON);
            return true;
        }
        return false;
    }
    if (type != UI_ACTION_MOUSE_PRESSED || !source) return false;
    const int id = static_cast<int>(source->id);
    if (id != UI_MISSION_FIRST_BUTTON && id != UI_MISSION_NO_BUTTON && id != UI_MISSION_ANSWER_BUTTON) return false;
    // The continue button leaves answer_yes as it was. A press on yes or no while the message
    // still types records the choice, but advance then only completes the text, so a second press
    // is needed to go on to the answer.
    if (id == UI_MISSION_FIRST_BUTTON) answer_yes = true;
    if (id == UI_MISSION_NO_BUTTON) answer_yes = false;
    advance();
    return true;
}

void ui_handler_mission_question_t::on_wshow()
{
    ui_pshow(NORMAL_POINTER);
    ui_mission_dialog_t::on_wshow();
    mission_item_u* item = record();
    start_typing(item ? &item->message_text : nullptr, UI_MISSION_MESSAGE_VIEW);
    show_view(UI_MISSION_FIRST_BUTTON, true);
    show_view(UI_MISSION_NO_BUTTON, true);
    show_view(UI_MISSION_ANSWER_BUTTON, false);
    // Must agree with the button focused below: Enter pressed without any choice takes the
    // negative text and the negative answer.
    answer_yes = false;
    // No is the default.
    focus_view(UI_MISSION_NO_BUTTON);
    // The caution face wins over the record's own face; set_special has to come before the window
    // is shown to have an effect.
    set_view_value(UI_MISSION_FACE_VIEW, special_face ? CAUTION_FACE : item ? item->face_text.c_str() : "");
}

void ui_handler_mission_question_t::on_whide()
{
    ui_mission_dialog_t::on_whide();
    ui_pshow(NO_POINTER);
}

bool ui_handler_mission_question_t::show_answer()
{
    mission_item_u* item = record();
    // answer_yes picks the text here and the call to the record in finish, so both follow the same
    // flag.
    const string_dyn_t* text = item ? (answer_yes ? &item->positive_text : &item->negative_text) : nullptr;
    start_typing(text, UI_MISSION_ANSWER_VIEW);
    show_view(UI_MISSION_FIRST_BUTTON, false);
    show_view(UI_MISSION_NO_BUTTON, false);
    show_view(UI_MISSION_ANSWER_BUTTON, true);
    focus_view(UI_MISSION_ANSWER_BUTTON);
    return true;
}

void ui_handler_mission_question_t::finish()
{
    mission_item_u* item = record();
    if (!item) return;
    if (answer_yes)
        item->on_positive_answer();
    else
        item->on_negative_answer();
}

// --- select ---

void ui_handler_mission_select_t::handler()
{
    ui_mission_dialog_t::handler();
    // Runs after the typewriter and on its own timer, so the arrows work while the message is
    // still being typed.
    arrows.step(window_item(), static_cast<float>(engine_api_table.sys_get_lastdelta()));
}

bool ui_handler_mission_select_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_mission_dialog_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param) {
        if (!is_own_window(source)) return false;
        ui_held_window_t window(window_item());
        return arrows.press(window.get(), param->key.code);
    }
    if (type == UI_ACTION_ACTIVATED && source) {
        ui_held_window_t window(window_item());
        // The delayed click of an arrow button arrives here; move_list ignores sources that are
        // not arrows.
        ui_dialog_arrows_t::move_list(window.get(), UI_MISSION_ANSWER_VIEW, static_cast<int>(source->id));
        return false;
    }
    // An Enter that cut the typing short must not also accept the selected row. Otherwise a chosen
    // row is accepted at once, whatever the typing state.
    if (type == UI_ACTION_ENTRY_CHOSEN && !enter_while_typing) show_answer();
    return false;
}

void ui_handler_mission_select_t::on_wshow()
{
    ui_pshow(NORMAL_POINTER);
    ui_mission_dialog_t::on_wshow();
    fill_offers();
    mission_item_u* item = record();
    set_view_value(UI_MISSION_FACE_VIEW, item ? item->face_text.c_str() : "");
    start_typing(item ? &item->message_text : nullptr, UI_MISSION_MESSAGE_VIEW);
}

void ui_handler_mission_select_t::on_whide()
{
    ui_mission_dialog_t::on_whide();
    ui_pshow(NO_POINTER);
}

void ui_handler_mission_select_t::fill_offers()
{
    held_list_t held(window_item(), UI_MISSION_ANSWER_VIEW);
    ui_comp_list_t* list = held.get();
    if (!list) return;
    list->clear_items();
    // A record that is null or not a mission point gives null here, and the list stays empty.
    auto* point = dynamic_cast<mission_point_item_u*>(record());
    if (point) {
        for (size_t i = 0; i < point->offers.size(); ++i) {
            const mission_offer_t& offer = point->offers[i];
            cargo_data_u* cargo = offer.cargo.get();
            mission_point_item_u* destination = offer.destination.get();
            auto* trailer = cargo ? dynamic_cast<trailer_vehicle_data_u*>(cargo->trailer) : nullptr;
            // Each of the three links can be null, and the row needs names from all of them.
            if (!cargo || !trailer || !destination) {
                error("Offer %u of a mission point lacks its cargo, trailer data or destination; it is not listed.",
                      static_cast<unsigned>(i));
                continue;
            }
            ui_list_entry_t entry;
            string_dyn_t row;
            ui_offer_row(&row, trailer->name.c_str(), destination->city_name.c_str(), cargo->name.c_str(),
                         offer.reward, trailer->mass, trailer->fragility);
            entry.pml.set(row.c_str());
            // The offer's index is stored because skipped offers shift the rows: if offer 1 of 0,
            // 1 and 2 is left out, row 1 carries 2, and choosing it sets chosen_offer to 2.
            entry.data = static_cast<uint32_t>(i);
            entry.mask = UI_LIST_PML | UI_LIST_DATA;
            list->insert_item(entry, list->entry_count());
        }
    }
    list->select_item(0, false);
}

bool ui_handler_mission_select_t::show_answer()
{
    mission_item_u* item = record();
    if (!item) return false;
    int32_t row = -1;
    uint32_t data = 0;
    {
        // The inner scope lets go of the window and the list before the record is answered; only
        // the copied row and data are used afterwards.
        held_list_t held(window_item(), UI_MISSION_ANSWER_VIEW);
        ui_list_entry_t entry;
        entry.mask = UI_LIST_DATA;
        if (ui_comp_list_t* list = held.get(); list && list->selected != -1 &&
                                               list->get_item(static_cast<unsigned>(list->selected), &entry)) {
            row = list->selected;
            data = entry.data;
        }
    }
    // Written before the positive answer, so that the point already knows the offer when it is
    // called; with no row read, chosen_offer is left alone.
    if (auto* point = dynamic_cast<mission_point_item_u*>(item); point && row != -1)
        point->chosen_offer = static_cast<int32_t>(data);
    item->on_positive_answer();
    // False makes advance return with the state unchanged, so this dialog does not enter the
    // answer states.
    return false;
}

}  // namespace zelvo

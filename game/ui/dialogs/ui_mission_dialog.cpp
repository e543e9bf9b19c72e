/*
 * Types conversation texts into views and leads a dialog through message and answer, while derived
 * dialogs supply the texts and the outcome. set_data must hand over the record first; then a
 * derived on_wshow calls start_typing, handler counts the time each frame, and advance calls the
 * show_answer and finish overrides. The typewriter borrows its text from the record, so handler
 * and advance begin with check_record, which drops the borrowed pointer once the record has died.
 * A separate helper turns arrow keys into delayed button clicks that move a list.
 */
#include "game/ui/dialogs/ui_mission_dialog.h"

#include <cstring>
#include <string>

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/world/points/mission_item.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

constexpr int NORMAL_POINTER = 0;

}  // namespace

ui_mission_dialog_t::ui_mission_dialog_t() = default;

ui_mission_dialog_t::~ui_mission_dialog_t() = default;

void ui_mission_dialog_t::set_data(mission_item_u* item)
{
    data_record.set(item);
    // The reference also reads null after the record has died; this flag lets check_record tell
    // that from a record never given.
    had_record_ = item != nullptr;
}

bool ui_mission_dialog_t::is_own_window(const ui_view_t* source) const
{
    // A key reaches the handler from the focused view and again from the window.
    ui_held_window_t window(window_item());
    return source && source == window.get();
}

bool ui_mission_dialog_t::check_record()
{
    // A dead record is reported once: the flag is cleared below, and later calls return true while
    // the zero timer and idle state keep the dialog still.
    if (!had_record_ || data_record.get()) return true;
    // The point went away with its texts: nothing more is typed or answered.
    had_record_ = false;
    data_record.reset();
    typed_text = nullptr;
    type_timer = 0.0f;
    typing_state = UI_TYPING_IDLE;
    if (c_item_t* window = window_item()) ui_whide(window);
    return false;
}

void ui_mission_dialog_t::set_view_value(int id, const char* text)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    view.set_member("value", text);
}

void ui_mission_dialog_t::show_view(int id, bool is_shown)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    if (view) view->show(is_shown);
}

void ui_mission_dialog_t::focus_view(int id)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    if (view) view->focus(true);
}

void ui_mission_dialog_t::start_typing(const string_dyn_t* text, int view_id)
{
    // The timer starts for an empty text too, so that one step later handler finds nothing left to
    // show and moves the state on.
    type_timer = UI_MISSION_TYPE_STEP;
    shown_count = 0;
    if (text && text->length()) {
        // Only the pointer is kept and the string is read again at each step, so it must stay
        // alive until the typing ends.
        typed_text = text;
        text_view_id = view_id;
    } else {
        typed_text = nullptr;
    }
    set_view_value(view_id, " ");
}

void ui_mission_dialog_t::complete_text()
{
    if (typed_text) set_view_value(text_view_id, typed_text->c_str());
    // With the timer at 0 handler returns early, so the caller has to change typing_state itself.
    type_timer = 0.0f;
}

void ui_mission_dialog_t::handler()
{
    ui_handler_t::handler();
    if (!check_record() || type_timer <= 0.0f) return;
    // The overshoot is kept: a 0.12 s frame takes the timer from 0.05 to -0.07, and two additions
    // of 0.05 below leave 0.03 until the next character.
    type_timer -= static_cast<float>(engine_api_table.sys_get_lastdelta());
    if (type_timer > 0.0f) return;
    const char* text = typed_text ? typed_text->c_str() : nullptr;
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    // The state changes one step after the last character: "ab" is whole at the second step, and
    // the third finds 2 <= 2.
    if (length <= shown_count) {
        type_timer = 0.0f;
        if (typing_state == UI_TYPING_MESSAGE) typing_state = UI_TYPING_MESSAGE_DONE;
        if (typing_state == UI_TYPING_ANSWER) typing_state = UI_TYPING_ANSWER_DONE;
        return;
    }
    ++shown_count;
    if (shown_count < length && text[shown_count] == '<') {
        // A tag appears whole: up to its ">" (or the last character), and one further.
        const char* close = std::strchr(text + shown_count, '>');
        // In "a<b>c" the count reaches 1, the ">" is at index 3, and the new count 4 shows "a<b>".
        // In "a<bc" no ">" follows, so end is the last index, 3, and the whole text appears.
        const uint32_t end = close ? static_cast<uint32_t>(close - text) : length - 1;
        shown_count = end + 1;
    }
    set_view_value(text_view_id, std::string(text, shown_count).c_str());
    // A long frame shows one character only; the timer keeps its phase.
    while (type_timer <= 0.0f) type_timer += UI_MISSION_TYPE_STEP;
}

void ui_mission_dialog_t::advance()
{
    if (!check_record()) return;
    switch (typing_state) {
    case UI_TYPING_MESSAGE:
        complete_text();
        typing_state = UI_TYPING_MESSAGE_DONE;
        break;
    case UI_TYPING_MESSAGE_DONE:
        if (!show_answer()) return;
        // start_typing leaves typed_text null for an empty answer; with nothing to type, finish
        // runs in the same step.
        if (typed_text)
            typing_state = UI_TYPING_ANSWER;
        else
            finish();
        break;
    case UI_TYPING_ANSWER:
        complete_text();
        typing_state = UI_TYPING_ANSWER_DONE;
        break;
    case UI_TYPING_ANSWER_DONE: finish(); break;
    default: break;
    }
}

bool ui_mission_dialog_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type != UI_ACTION_KEY_PRESSED || !param || !is_own_window(source)) return false;
    switch (param->key.code) {
    case UI_KEY_ENTER:
    case UI_KEY_PAD_ENTER:
        // Read before advance, because complete_text sets the timer to 0.
        enter_while_typing = type_timer > 0.0f;
        if (enter_while_typing) engine_api_table.inp_reset_keycode_queue();
        advance();
        return true;
    case UI_KEY_ESCAPE:
        if (!check_record()) return true;
        if (mission_item_u* item = record()) item->end_chat();
        return true;
    default: return false;
    }
}

void ui_mission_dialog_t::on_wshow()
{
    engine_api_table.inp_reset_keycode_queue();
    ui_pshow(NORMAL_POINTER);
    ui_handler_t::on_wshow();
    // start_typing leaves typing_state alone, so a derived on_wshow may call it before or after
    // this method.
    typing_state = UI_TYPING_MESSAGE;
}

void ui_mission_dialog_t::on_whide()
{
    ui_handler_t::on_whide();
    // in_chat can be cleared only while the reference is held, so this comes before the reset.
    if (mission_item_u* item = record()) item->in_chat = false;
    // A conversation window is shown once: hidden, it lets its record go, so that no
    // reference outlives the point's world while the window waits for its destruction.
    data_record.reset();
    had_record_ = false;
}

void ui_mission_dialog_t::on_wdestroy()
{
    data_record.reset();
    had_record_ = false;
    ui_handler_t::on_wdestroy();
}

bool ui_dialog_arrows_t::press(ui_window_t* window, uint16_t key)
{
    if (key != UI_KEY_UP && key != UI_KEY_DOWN) return false;
    const int id = key == UI_KEY_UP ? UI_MISSION_UP_ARROW : UI_MISSION_DOWN_ARROW;
    ui_held_view_t arrow(window, id);
    if (ui_comp_button_t* button = arrow.button()) button->set_pressed(true);
    pressed_arrow = id;
    arrow_timer = UI_MISSION_ARROW_TIME;
    return true;
}

void ui_dialog_arrows_t::step(c_item_t* window_item, float dt)
{
    if (arrow_timer <= 0.0f) return;
    arrow_timer -= dt;
    if (arrow_timer > 0.0f) return;
    // The id is copied and the pending press cleared ahead of the click, so whatever the click
    // sets off finds no arrow waiting.
    const int id = pressed_arrow;
    arrow_timer = 0.0f;
    pressed_arrow = -1;
    ui_held_window_t window(window_item);
    ui_held_view_t arrow(window.get(), id);
    if (ui_comp_button_t* button = arrow.button()) {
        button->set_pressed(false);
        // The click comes back as action 2 from the button and moves the list.
        button->click();
    }
}

bool ui_dialog_arrows_t::move_list(ui_window_t* window, int list_id, int source_id)
{
    if (source_id != UI_MISSION_UP_ARROW && source_id != UI_MISSION_DOWN_ARROW) return false;
    ui_held_view_t view(window, list_id);
    // The type bit is tested because static_cast checks nothing; the result is still true, as the
    // click did come from an arrow.
    if (!view || !(view->user_type_bits & UI_TYPE_LIST)) return true;
    auto* list = static_cast<ui_comp_list_t*>(view.get());
    const int32_t row = list->selected;
    const int32_t count = static_cast<int32_t>(list->entry_count());
    if (source_id == UI_MISSION_UP_ARROW && row > 0) list->select_item(row - 1, false);
    // With 3 rows, Down on row 2 fails 2 < 2 and changes nothing. From -1, no selection, Down
    // picks row 0, while in an empty list -1 < -1 fails.
    if (source_id == UI_MISSION_DOWN_ARROW && row < count - 1) list->select_item(row + 1, false);
    return true;
}

}  // namespace zelvo

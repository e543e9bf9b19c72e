/*
 * Fills the views of a message box window and turns its buttons and keys into one answer value.
 * setup writes the texts, picks the visible buttons and stores in focus_id_ the one to focus;
 * on_wshow then marks the box open and applies that focus. handle maps a button or Enter to
 * answer, which writes result and asks for the window to be hidden, and on_whide clears the open
 * bit. result is the state shared with the polling caller.
 */
#include "game/ui/dialogs/ui_handler_msgbox.h"

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

constexpr int NORMAL_POINTER = 0;

// What a button set shows: the first and second buttons' texts (null: hidden) and whether
// the single button is shown.
struct button_set_t {
    const char* first;
    const char* second;
    bool is_single;
};

// The set's number less one is the index, so the table's order must follow the numbers: 3 gives
// sets[2], Yes and No. A number out of range gives null, which setup takes as leaving the buttons
// alone.
const button_set_t* button_set_of(int buttons)
{
    static const button_set_t sets[] = {
        {"@@ui_ok@@", "@@ui_cancel@@", false},
        {nullptr, nullptr, true},
        {"@@ui_yes@@", "@@ui_no@@", false},
    };
    return buttons >= UI_MSGBOX_OK_CANCEL && buttons <= UI_MSGBOX_YES_NO ? &sets[buttons - 1] : nullptr;
}

// A null text leaves the view's old "value" in place, which is enough for a button about to be
// hidden.
void show_button(ui_window_t* window, int id, const char* text, bool is_shown)
{
    ui_held_view_t button(window, id);
    if (!button) return;
    if (text) button.set_member("value", text);
    button->show(is_shown);
}

void focus_button(ui_window_t* window, int id)
{
    if (id == -1) return;
    ui_held_view_t button(window, id);
    if (button) button->focus(true);
}

}  // namespace

ui_handler_msgbox_t::ui_handler_msgbox_t() = default;

ui_handler_msgbox_t::~ui_handler_msgbox_t() = default;

void ui_handler_msgbox_t::on_wcreate()
{
    // The buttons keep the keyboard's focus when the pointer leaves them: Enter answers
    // with the focused one wherever the pointer is.
    ui_held_window_t window(window_item());
    // The flag is added with |=, so the other bits of each button's focus mode stay as they were.
    for (int id : {UI_MSGBOX_FIRST_BUTTON, UI_MSGBOX_SINGLE_BUTTON, UI_MSGBOX_SECOND_BUTTON}) {
        ui_held_view_t button(window.get(), id);
        if (button) button->focus_mode |= UI_FOCUS_STAYS;
    }
}

const char* ui_handler_msgbox_t::get_class_name() const
{
    return "ui.handler.msgbox";
}

void ui_handler_msgbox_t::setup(const char* caption, const char* text, int buttons, int default_button)
{
    ui_held_window_t window(window_item());
    {
        ui_held_view_t view(window.get(), UI_MSGBOX_CAPTION_VIEW);
        view.set_member("value", caption ? caption : "");
    }
    {
        ui_held_view_t view(window.get(), UI_MSGBOX_TEXT_VIEW);
        view.set_member("value", text ? text : "");
    }
    // Reset before the set is looked up: with an unknown set, on_wshow would otherwise focus the
    // button chosen by an earlier setup.
    focus_id_ = -1;
    const button_set_t* set = button_set_of(buttons);
    if (!set) return;
    // The three buttons are set on every call, the hidden ones too, because the same window is
    // filled again and may still show another set.
    show_button(window.get(), UI_MSGBOX_FIRST_BUTTON, set->first, !set->is_single);
    show_button(window.get(), UI_MSGBOX_SINGLE_BUTTON, set->is_single ? "@@ui_close@@" : nullptr, set->is_single);
    show_button(window.get(), UI_MSGBOX_SECOND_BUTTON, set->second, !set->is_single);
    if (set->is_single)
        focus_id_ = UI_MSGBOX_SINGLE_BUTTON;
    else
        focus_id_ = default_button == int(UI_MSGBOX_ANSWER_YES) ? UI_MSGBOX_FIRST_BUTTON : UI_MSGBOX_SECOND_BUTTON;
    // A hidden window's views take no focus: showing the box gives it.
    focus_button(window.get(), focus_id_);
}

// result is written before the window is hidden, so that on_whide finds the answer in it and
// clears the open bit alone.
void ui_handler_msgbox_t::answer(uint32_t bits)
{
    result = bits;
    if (c_item_t* window = window_item()) ui_whide(window);
}

bool ui_handler_msgbox_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        switch (static_cast<int>(source->id)) {
        case UI_MSGBOX_FIRST_BUTTON: answer(UI_MSGBOX_ANSWER_YES); break;
        case UI_MSGBOX_SINGLE_BUTTON: answer(UI_MSGBOX_ANSWER_CLOSE); break;
        case UI_MSGBOX_SECOND_BUTTON: answer(UI_MSGBOX_ANSWER_NO); break;
        default: break;
        }
        return false;
    }
    if (type != UI_ACTION_KEY_PRESSED || !param) return false;
    ui_held_window_t window(window_item());
    // Which set is showing is not stored in the handler; it is read back from the single button's
    // visibility.
    bool is_single = false;
    {
        ui_held_view_t single(window.get(), UI_MSGBOX_SINGLE_BUTTON);
        is_single = single && single->shown;
    }
    switch (param->key.code) {
    case UI_KEY_ENTER:
    case UI_KEY_PAD_ENTER: {
        uint32_t bits = UI_MSGBOX_ANSWER_CLOSE;
        // With a pair, Enter means Yes only while the first button has the focus. If neither has
        // it, or the first is missing, the answer is No.
        if (!is_single) {
            ui_held_view_t first(window.get(), UI_MSGBOX_FIRST_BUTTON);
            bits = first && first->focused ? UI_MSGBOX_ANSWER_YES : UI_MSGBOX_ANSWER_NO;
        }
        answer(bits);
        return true;
    }
    case UI_KEY_LEFT:
        if (!is_single) focus_button(window.get(), UI_MSGBOX_FIRST_BUTTON);
        return false;
    case UI_KEY_RIGHT:
        if (!is_single) focus_button(window.get(), UI_MSGBOX_SECOND_BUTTON);
        return false;
    default: return false;
    }
}

// Assigning the open bit also drops the last answer. The focus comes after the base's show, since
// setup's attempt on a hidden window has no effect.
void ui_handler_msgbox_t::on_wshow()
{
    engine_api_table.inp_reset_keycode_queue();
    ui_pshow(NORMAL_POINTER);
    ui_handler_t::on_wshow();
    result = UI_MSGBOX_OPEN;
    ui_held_window_t window(window_item());
    focus_button(window.get(), focus_id_);
}

// A box hidden without an answer ends with result 0, which a polling caller can tell from any
// button's bit.
void ui_handler_msgbox_t::on_whide()
{
    ui_handler_t::on_whide();
    result &= ~UI_MSGBOX_OPEN;
}

}  // namespace zelvo

// The base of the conversation windows and of the secretary: a typewriter and the small
// state machine of message, answer and finish.
//
// A dialog types a text into a common text view one character each 0.05 s (a markup tag
// "<...>" appears whole), and walks the states 1 typing the message, 2 message complete,
// 3 typing the answer, 4 answer complete. Enter (or a dialog's button) runs one step
// (advance): while a text types it shows it whole, after the message it asks show_answer,
// after the answer finish. Escape ends the conversation.
//
// The dialog owns no game state: its texts and its answers belong to its data record, the
// mission item that opened it (mission_dialog_link.h). It holds a counted reference to the
// record; when the record dies while the window is open the dialog stops typing, answers
// nothing and hides its window.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/world/points/mission_dialog_link.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/ui/ui_handler.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_item_u;
class ui_window_t;

// The views of the conversation windows.
inline constexpr int UI_MISSION_FIRST_BUTTON = 100;   // continue (plain), yes (question)
inline constexpr int UI_MISSION_NO_BUTTON = 110;
inline constexpr int UI_MISSION_ANSWER_BUTTON = 120;  // continue in the question's answer phase
inline constexpr int UI_MISSION_MESSAGE_VIEW = 200;
inline constexpr int UI_MISSION_ANSWER_VIEW = 210;    // the answer text; the offers' list (select)
inline constexpr int UI_MISSION_UP_ARROW = 220;
inline constexpr int UI_MISSION_DOWN_ARROW = 230;
inline constexpr int UI_MISSION_FACE_VIEW = 310;
// Seconds a character takes, and how long an arrow key shows its button pressed.
inline constexpr float UI_MISSION_TYPE_STEP = 0.05f;
inline constexpr float UI_MISSION_ARROW_TIME = 0.1f;

// value truncated towards zero, held within the range of int (a NaN gives 0).
inline int ui_truncated_int(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The typing states.
enum ui_typing_state_t : int32_t {
    UI_TYPING_IDLE = 0,
    UI_TYPING_MESSAGE = 1,
    UI_TYPING_MESSAGE_DONE = 2,
    UI_TYPING_ANSWER = 3,
    UI_TYPING_ANSWER_DONE = 4,
};

class ui_mission_dialog_t : public ui_handler_t, public mission_dialog_link_t {
public:
    ui_mission_dialog_t();
    ~ui_mission_dialog_t() override;

    // The record whose texts the dialog shows and to which it answers.
    void set_data(mission_item_u* item) override;
    void set_special(bool) override {}

    // The typewriter step, every frame.
    void handler() override;
    // Enter runs advance (emptying the key-code queue when it cut the typing short),
    // Escape ends the conversation; true for both.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // Empties the key-code queue, shows the normal pointer; state 1.
    void on_wshow() override;
    // The record's in_chat cleared and the record let go.
    void on_whide() override;
    // The record let go.
    void on_wdestroy() override;

    // Begins typing *text into a view (an empty text shows " " and types nothing).
    void start_typing(const string_dyn_t* text, int view_id);
    void show_view(int id, bool is_shown);
    // One step of the state machine.
    void advance();

    // The answer phase: false when there is none.
    virtual bool show_answer() { return false; }
    // After the answer.
    virtual void finish() {}
    virtual const char* get_class_name() const = 0;

    // The record while alive, else null.
    mission_item_u* record() const { return data_record.get(); }

    unit_ref_t<mission_item_u> data_record;
    int32_t typing_state = UI_TYPING_IDLE;
    float type_timer = 0.0f;
    uint32_t shown_count = 0;
    const string_dyn_t* typed_text = nullptr;  // the text being typed; null for none
    int32_t text_view_id = 0;
    bool enter_while_typing = false;

protected:
    // Sets a view's value (skipped when the window lacks it).
    void set_view_value(int id, const char* text);
    void focus_view(int id);
    // Whether an action's source is the dialog's own window (keys come from it).
    bool is_own_window(const ui_view_t* source) const;
    // False (the window hidden, typing stopped) once a record that was given has died.
    bool check_record();

private:
    // The typed text shown whole, the timer stopped.
    void complete_text();

    bool had_record_ = false;
};

// The arrow buttons of a dialog with a list: an arrow key shows its button pressed for
// 0.1 s, then the button is released and clicked, and the click moves the list's
// selection by one row, never past its ends.
class ui_dialog_arrows_t {
public:
    // Up or Down: true when the key was one of them.
    bool press(ui_window_t* window, uint16_t key);
    // Once a frame, dt the frame time.
    void step(c_item_t* window_item, float dt);
    // A click of an arrow button (action 2 from source): moves the list of list_id.
    static bool move_list(ui_window_t* window, int list_id, int source_id);

    float arrow_timer = 0.0f;
    int32_t pressed_arrow = -1;
};

}  // namespace zelvo

#pragma GCC visibility pop

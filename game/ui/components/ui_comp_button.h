// The game's button: push button, check box, radio button and menu entry.
//
// A button shows one of five marked-up looks (normal, selected, second-selected, pressed,
// disabled) as its state says, turns the activation presses and releases that the UI's
// control callback recognises into clicks, and reports each click to the handler of its
// window as action 2, the parameter's first byte holding the new pressed state. It draws
// only through its window's layer texts: each look is laid out once into a buffer of its
// own, a change of state only marks its layer stale, and a plain move shifts the laid-out
// buffers. The looks are laid out again after a change of the coordinates or of a look
// text and after a UI-wide recache. Registered as "ui.comp.button"; the common, blinking
// and key buttons and the list's items derive from it.
#pragma once

#include <cstdint>

#include "zxshared/memory/dstring.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The action a view reports when it was activated or its value set.
inline constexpr ui_action_type UI_ACTION_ACTIVATED = static_cast<ui_action_type>(2);
// The user type bit of buttons, beside those of ui_hold.h.
inline constexpr uint32_t UI_TYPE_BUTTON = 0x2;

enum ui_button_type_t : int32_t {
    UI_BUTTON_NORMAL = 0,  // pressed while held, clicks on the release
    UI_BUTTON_CHECK = 1,   // toggles on each press and release
    UI_BUTTON_RADIO = 2,   // checks itself and unchecks its radio siblings
    UI_BUTTON_MENU = 3,    // clicks on the press
};

// The looks, by index of their buffers.
enum ui_button_look_t : int {
    UI_LOOK_NORMAL = 0,
    UI_LOOK_SELECTED = 1,         // focused
    UI_LOOK_SECOND_SELECTED = 2,  // checked and focused, when s2_pml is not empty
    UI_LOOK_PRESSED = 3,
    UI_LOOK_DISABLED = 4,
    UI_LOOK_COUNT = 5,
};

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_button_t : public ui_view_t {
    ZX_EVALUES(ui_comp_button_t);

    // The view's construction, then the button kind bit; drawn through the layer texts
    // only. Not pressed, no look laid out, none shown.
    ui_comp_button_t();
    ~ui_comp_button_t() override;

    // The view's change check, a changed look text (value 4 of its change flags) reported as
    // changed(4), the state chosen, the missing looks laid out and a new state handed to
    // the window (its layer marked stale).
    void handler() override;
    // Records the shown look into the layer text being compiled.
    void pml_precache() override;
    // A focused button turns activation presses and releases into clicks and consumes them.
    void handle_event(ui_event_t* event) override;
    // Focus lost (1) and pointer reset (17) disarm; focus lost releases a normal button.
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // With every look laid out and mask bit 2, moves the coordinates (and with mask bit 1 a
    // set area) and the laid-out looks without laying them out again.
    void offset(float dx, float dy, int mask) override;
    // The recache bit (0x80000000) lays the looks out again.
    void notify(unsigned bits) override;
    // Coordinates (1) and text (4) lay the looks out again.
    void changed(unsigned bits) override;

    // Stores the state; the previous one. Checking a radio button unchecks the radio buttons
    // among its siblings (no action for them).
    bool set_pressed(bool on);
    // Check: toggles; radio: checks; normal and menu: releases. Then reports action 2 with
    // the new pressed state in the parameter's first byte.
    void click();
    // The look the state asks for: -1 hidden, else a ui_button_look_t.
    int choose_look();

    uint8_t pressed = 0;
    uint8_t rendered[UI_LOOK_COUNT] = {};
    pml_buffer_t looks[UI_LOOK_COUNT];
    int32_t shown_state = -1;  // the look handed to the layer text; -1 none, -2 hand it again
    uint8_t armed = 0;         // a check or radio button saw the press and waits for the release
    dstring_t n_pml;
    dstring_t s_pml;
    dstring_t s2_pml;
    dstring_t d_pml;
    dstring_t p_pml;
    int32_t button_type = UI_BUTTON_NORMAL;
    uint8_t look_changed[UI_LOOK_COUNT] = {};  // of n_pml, s_pml, s2_pml, d_pml, p_pml

private:
    const dstring_t& text_of(int look) const;
    void forget_looks();
    void lay_out_looks(int state);
};

}  // namespace zelvo

#pragma GCC visibility pop

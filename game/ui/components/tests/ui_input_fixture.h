// The fixture of the input line's and the history line's tests: the window "/ui/input.esc"
// with a wide line (id 1), a narrow line (id 2), both one line high and outside the focus
// order, and a history line (id 3), the only view in it, and the handler
// "test.handler.edits", which notes the actions 2, 3 and 4 with their texts and refuses
// the proposals of action 3 while refuse is set. The plain input line is registered under
// the test-only name "test.comp.inputline".
#pragma once

#include <string>
#include <vector>

#include "game/game_classes.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_history.h"
#include "game/ui/components/ui_comp_input.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_window.h"

// The fixture holds the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

// One action of a line as the edits handler saw it.
struct edit_action_t {
    int type;
    std::string text;  // actions 3 and 4
    bool accept;       // action 3: the flag as the line offered it

    bool operator==(const edit_action_t& other) const
    {
        return type == other.type && text == other.text && accept == other.accept;
    }
};

// What the edits handler saw since the last take, and whether it refuses proposals.
extern std::vector<edit_action_t> edit_actions;
extern bool refuse_edits;
// The two test-only classes.
extern const entity_reg_t inputline_class;
extern const entity_reg_t edits_handler_class;

class input_fixture : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&inputline_class);
        entity_register(&edits_handler_class);
        edit_actions.clear();
        refuse_edits = false;
    }

    // The window of the script, shown, after one frame, the actions forgotten.
    c_item_t* open(const char* script = "/ui/input.esc")
    {
        c_item_t* window = insert(script);
        if (!window) return nullptr;
        show(window);
        step();
        take_actions();
        edit_actions.clear();
        return window;
    }
    template <class T = ui_comp_inputline_t>
    T* line_of(c_item_t* window, int id)
    {
        return as<T>(view(window, id));
    }
    // The window gives the view of that id the focus; then one frame.
    void focus(c_item_t* window, int id)
    {
        as<ui_window_t>(window)->focus(view(window, id));
        step();
    }
    static std::vector<edit_action_t> take_edits()
    {
        std::vector<edit_action_t> taken;
        taken.swap(edit_actions);
        return taken;
    }
    // A key event as the window routes it.
    static ui_event_t key_event(uint16_t code, bool pressed, char character = 0, uint8_t modifiers = 0)
    {
        ui_event_t event = {};
        event.kind = UI_EVENT_KEY;
        event.key.pressed = pressed ? 1 : 0;
        event.key.code = code;
        event.key.character = static_cast<uint8_t>(character);
        event.key.modifiers = modifiers;
        return event;
    }
    // Types the text into the focused line, one press and release a character.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            key(30, true, *c);
            key(30, false, *c);
            step();
        }
    }
};

}  // namespace zelvo

#pragma GCC visibility pop

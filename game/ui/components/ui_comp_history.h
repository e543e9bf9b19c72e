// The console's input line: an input line that remembers its last lines and completes
// names.
//
// The history line keeps the last 25 confirmed lines (each cut to 255 characters, empty
// ones and repeats included) for as long as the view lives. Up and Down, and the wheel,
// walk them as the UI's control callback reports them (with the default callback on the
// key's release), putting the entry into the line with the caret at its end. Tab completes
// the line's text to a console command or variable name: one match is taken with a space
// after it; several are logged, sorted, as the line's verbose messages. Registered as
// "ui.comp.historyline".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_input.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view; the history lives and
// dies with it and is stored nowhere.
class ui_comp_historyline_t : public ui_comp_inputline_t {
public:
    static constexpr unsigned HISTORY_SIZE = 25;    // lines kept
    static constexpr unsigned ENTRY_LENGTH = 255;   // characters kept of a line

    // The input line with an empty history.
    ui_comp_historyline_t();
    ~ui_comp_historyline_t() override;

    // Up and Down (control bits 16 and 32) walk the history, Tab completes; then the
    // input line's own handling.
    void handle_event(ui_event_t* event) override;
    // After the window's handler saw it, the line's own confirmation (action 2) is
    // remembered and the line emptied; true then, else the handler's answer.
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;

    // Remembers text (cut to 255 characters), replacing the oldest line once 25 are kept;
    // the walk starts again from the newest.
    void add_history(const char* line);
    // The entry before / after the last one shown, wrapping around; "" with an empty
    // history.
    const char* history_prev();
    const char* history_next();

    char history[HISTORY_SIZE][ENTRY_LENGTH + 1] = {};
    uint32_t count = 0;
    uint32_t oldest = 0;  // the entry the next line replaces once the history is full
    uint32_t browse = 0;  // the entry last shown

private:
    void complete();
};

}  // namespace zelvo

#pragma GCC visibility pop

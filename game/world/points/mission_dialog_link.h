// The conversation windows' side of a mission item.
//
// A mission item opens its conversation steps in the windows "/ui/mission/plain.esc",
// "question.esc" and "select.esc"; their handlers ("ui.handler.mission.plain",
// ".question", ".select") derive from this interface besides their handler base, so that
// the item can hand itself over without knowing the window classes. The handler shows the
// item's texts, answers through on_positive_answer, on_negative_answer or end_chat, and
// clears the item's in_chat when its window is hidden.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_item_u;

class mission_dialog_link_t {
public:
    virtual ~mission_dialog_link_t() = default;
    // The item whose conversation the window shows (held by the handler as it needs).
    virtual void set_data(mission_item_u* item) = 0;
    // The question window's special look: false for a question, true for the time-limit
    // and overweight offers. The other windows ignore it.
    virtual void set_special(bool is_special) = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop

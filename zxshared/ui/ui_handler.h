// Window handlers: the behaviour of a window.
//
// A window's behaviour lives in a separate entity attached to it, a ui_handler_t. The
// window hands it every action its views report that nothing below took, tells it about
// its own life (attached, detached, shown, hidden, focused, unfocused), lets it draw before
// and after the window's content and lets it choose the next and previous focus. The
// game's menus, dialogs and HUDs derive from it ("ui.handler." classes). A handler is not
// a view: it has no rectangle and no user type bits.
//
// A handler is attached by ui_winsert (the entity after the window in its script) or by
// ui_window_t::create_handler; while attached it keeps the window's item locked.
#pragma once

#include "zxshared/ui/ui_event.h"
#include "zxshared/entity/entity.h"

namespace zelvo {

class ui_view_t;

// The base of window handlers (see the top of this file).
class ui_handler_t : public entity_t {
public:
    ui_handler_t();
    ~ui_handler_t() override;

    // At level 0 an attached window's item is unlocked and forgotten.
    int destroy(int level) override;
    const level_list_t* get_destroy_list() override;

    // The action of a view or of the window (not its notifications 26 to 31); the answer
    // is the action's result. False here.
    virtual bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param);
    // Asked first at every focus step; a non-null item replaces the window's choice.
    virtual c_item_t* on_next_focus(c_item_t* current);
    virtual c_item_t* on_prev_focus(c_item_t* current);
    // Right after attaching / detaching.
    virtual void on_wcreate();
    virtual void on_wdestroy();
    // When the window becomes shown / hidden (before its grabs are released).
    virtual void on_wshow();
    virtual void on_whide();
    // Before and after the window draws its layers.
    virtual void pre_wdraw();
    virtual void post_wdraw();
    // When the window becomes, or stops being, the UI's focused window.
    virtual void on_wfocus();
    virtual void on_wunfocus();

    c_item_t* window_item() const { return window_item_; }
    // Attaches to (not null) or detaches from a window: the item held so far is unlocked
    // and forgotten, the new one locked. Called by the window.
    void set_window(c_item_t* window);

    static const level_list_t destroy_list;

private:
    c_item_t* window_item_ = nullptr;
};

}  // namespace zelvo

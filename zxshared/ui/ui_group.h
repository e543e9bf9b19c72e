// Groups: views that hold views.
//
// A group's child views hang under its own entity item. The group passes moves,
// visibility, activity and invalidations down to its children, runs their per-frame
// handlers, counts its public children, and, when fitting, makes its rectangle the union
// of its children's. Windows derive from it; the game registers it as "ui.comp.group".
#pragma once

#include "zxshared/ui/ui_view.h"

namespace zelvo {

// A view with child views (see the top of this file). Created and destroyed as every view.
class ui_group_t : public ui_view_t {
    ZX_EVALUES(ui_group_t);

    // The view's construction, then: user type bit 0x80, focus mode 0, no drawing bits,
    // coords (0, 64, 64, 0), area all zero.
    ui_group_t();
    ~ui_group_t() override;

    // At level 0: area = coords, changed(2), every child counted as public.
    int init(int level) override;
    const level_list_t* get_init_list() override;
    // The view's handler and every child's; then the fitting value's change, the count of
    // public children, and a pending update.
    void handler() override;
    // Every child's, then the group's own.
    void ui_setup() override;
    // A group takes no events itself.
    void handle_event(ui_event_t* event) override;
    // Every child moves; the group itself only when not fitting (a fitting group follows its
    // children); a moved coords tells the parent group.
    void offset(float dx, float dy, int mask) override;
    // The view's reaction; bits from 0x10000000 up go on to every child.
    void notify(unsigned bits) override;
    // Turning off releases the window's grabs held by descendants first; the children are
    // told afterwards.
    bool activate(bool on) override;
    bool show(bool on) override;

    // The parent's answer, true at the top; derived groups hide children from lookups.
    virtual bool public_component(c_item_t* child);
    // Marks the fitted rectangle for computing, here and in every parent group.
    virtual void group_changed();
    // Computes a pending fitted rectangle (child groups first); area follows coords.
    virtual void group_update();

    // Whether item is a child or, through child groups, a descendant.
    bool has_child(c_item_t* item);

    static const level_list_t init_list;

    uint8_t fitting = 0;          // the rectangle is the union of the children's
    uint8_t fitting_changes = 0;
    uint8_t update_pending = 0;
    uint32_t public_children = 0;

protected:
    // area = coords when not fitting; else the fitted rectangle is marked for computing.
    void setup_fitting();
    // Releases the window's focus, input and mouse grabs held by a descendant.
    void release_descendant_grabs();
};

}  // namespace zelvo

// Held access to a handler's window and to its views by id, for one scope.
//
// The game's handlers reach their own window through its item and the window's views by
// the ids of its ".esc" file (ui_find_view, public views only). Each is locked while held
// (c_item_lock.h) and let go at the end of the scope; an item that is missing, or that is
// no window or view, holds nothing, so that a handler skips a view its window lacks.
#pragma once

#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
class c_item_t;
class entity_t;
class ui_view_t;
class ui_window_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_comp_button_t;

// The window of an item, held.
class ui_held_window_t {
public:
    explicit ui_held_window_t(c_item_t* item);
    // The window, or null when the item is none or holds no window.
    ui_window_t* get() const { return window_; }

private:
    c_item_lock_t lock_;
    ui_window_t* window_ = nullptr;
};

// The public view of an id in a window, held; empty for -1 and for an id that is not there.
class ui_held_view_t {
public:
    ui_held_view_t(ui_window_t* window, int id);
    ui_view_t* get() const { return view_; }
    ui_view_t* operator->() const { return view_; }
    explicit operator bool() const { return view_ != nullptr; }
    // The view as a button, or null.
    ui_comp_button_t* button() const;
    // Sets the view's member by its text form, as a script does; false without the view
    // or the member.
    bool set_member(const char* name, const char* text) const;

private:
    c_item_lock_t lock_;
    ui_view_t* view_ = nullptr;
};

// The entity an item's data holds, or null.
entity_t* ui_entity_of(void* data);

}  // namespace zelvo

#pragma GCC visibility pop

// Finding a view of a window by its id.
//
// The game's handlers and components reach the views of their windows by the ids that the
// ".esc" files give them (the view's "id" value).
#pragma once

namespace zelvo {
class c_item_t;
class ui_group_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The item of the view whose id equals id: the group itself when its own id matches, else
// the first match among its children in order, each child group searched whole (with
// public_only) before the next child. With public_only a match that the group does not
// make public (ui_group_t::public_component) answers null. Null for a null group or when
// nothing matches. Every child is held while it is looked at.
c_item_t* ui_find_view(ui_group_t* group, int id, bool public_only);

}  // namespace zelvo

#pragma GCC visibility pop

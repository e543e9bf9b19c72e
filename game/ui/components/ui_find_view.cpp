/*
 * Searches a tree of views depth first for an id and answers the item of the first match, or null.
 */
#include "game/ui/components/ui_find_view.h"

#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_hold.h"

namespace zelvo {

c_item_t* ui_find_view(ui_group_t* group, int id, bool public_only)
{
    if (!group) return nullptr;
    if (static_cast<int>(group->id) == id) return group->own_item;
    for (c_item_t* child = group->own_item ? group->own_item->first_child : nullptr; child;
         child = child->next_sibling) {
        c_item_t* hit = nullptr;
        {
            ui_hold_t hold(child);
            ui_view_t* view = hold.view();
            if (!view) continue;
            // Inner groups are searched with public_only set, so a false from the caller relaxes
            // only the outermost group's check.
            if (static_cast<int>(view->id) == id)
                hit = child;
            else if (ui_group_t* inner = hold.group())
                hit = ui_find_view(inner, id, true);
        }
        if (!hit) continue;
        // A refused match ends this group's search; later siblings are not tried.
        if (public_only && !group->public_component(hit)) return nullptr;
        return hit;
    }
    return nullptr;
}

}  // namespace zelvo

/*
 * Holds the user interface's single state object and the functions that change it. Focus and
 * pointer changes reach the view in a window item through a ui_hold_t that lasts for the call.
 * Single entities go through a sequence: ui_spawn_ci makes the item and its entity, ui_init_ci
 * runs the initialisation levels, and ui_kill_ci runs the destruction levels over a whole subtree
 * before handing its items to a process. ui_spawn_ci answers null until ui_set_process has
 * supplied a process.
 */
#include "zxshared/ui/ui_state.h"

#include <algorithm>
#include <vector>

#include "zxshared/entity/entity_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

ui_state_t state;

void tell_window(c_item_t* window, ui_action_type type)
{
    ui_hold_t hold(window);
    if (ui_view_t* view = hold.view()) view->action(view, type, nullptr);
}

void collect_levels(const level_list_t* list, std::vector<int>& levels)
{
    // Merges a chain into levels without duplicates, in order of first appearance; the callers
    // sort afterwards. A node gives at most five levels, whatever its count says. Nodes {3, 1} and
    // {1, 2} add 3, 1, 2.
    for (; list; list = list->next) {
        for (uint32_t i = 0; i < list->count && i < 5; ++i) {
            if (std::find(levels.begin(), levels.end(), list->levels[i]) == levels.end())
                levels.push_back(list->levels[i]);
        }
    }
}

// The item and its descendants: each child followed by its own descendants, in child order.
void collect_tree(c_item_t* item, std::vector<c_item_t*>& items)
{
    items.push_back(item);
    for (c_item_t* child = item->first_child; child; child = child->next_sibling) collect_tree(child, items);
}

}  // namespace

ui_state_t& ui_state()
{
    return state;
}

void ui_set_process(entity_proc_t* process)
{
    state.process = process;
}

r_context_t* ui_context()
{
    return state.context_3d ? state.context_3d : state.context;
}

void set_ui_context(r_context_t* context)
{
    state.context = context;
}

void ui_set_ctrlcallback(ui_ctrlcallback_fn callback)
{
    state.ctrlcallback = callback ? callback : ui_default_ctrlcallback;
}

ui_ctrlcallback_fn ui_get_ctrlcallback()
{
    return state.ctrlcallback;
}

void ui_wfocus(c_item_t* window)
{
    if (!window || window == state.focused_window) return;
    c_item_t* former = state.focused_window;
    // During this call ui_wfocused() still answers the former window; the new one is stored before
    // its own action, so its handler already finds it focused.
    if (former) tell_window(former, UI_ACTION_WINDOW_UNFOCUSED);
    state.focused_window = window;
    tell_window(window, UI_ACTION_WINDOW_FOCUSED);
}

c_item_t* ui_wfocused()
{
    return state.focused_window;
}

bool ui_wcapture(c_item_t* window)
{
    if (window) {
        // Refused even when window is the one already captured.
        if (state.captured_window) return false;
        state.captured_window = window;
        return true;
    }
    if (!state.captured_window) return false;
    state.captured_window = nullptr;
    return true;
}

void ui_pshow(int index)
{
    // Asking for the slot that is already current ends here, so it does not centre the pointer
    // again.
    if (index < -1 || index >= ui_state_t::POINTER_SLOTS || index == state.current_pointer) return;
    if (state.current_pointer >= 0) {
        ui_hold_t hold(state.pointers[state.current_pointer]);
        if (ui_view_t* view = hold.view()) view->show(false);
    }
    state.current_pointer = index;
    if (index < 0) return;
    ui_hold_t hold(state.pointers[index]);
    ui_view_t* view = hold.view();
    if (!view) {
        state.current_pointer = -1;
        return;
    }
    // With coords spanning 0 to 128 both ways the centre is (64, 64); a mouse at (200, 100) then
    // gives an offset of (136, 36). Mask 3 takes a set area along with the coords.
    const float centre_x = (view->coords.left + view->coords.right) * 0.5f;
    const float centre_y = (view->coords.top + view->coords.bottom) * 0.5f;
    view->offset(state.mouse_x - centre_x, state.mouse_y - centre_y, 3);
    view->show(true);
}

int ui_pindex()
{
    return state.current_pointer;
}

c_item_t* ui_pget(int index)
{
    return index >= 0 && index < ui_state_t::POINTER_SLOTS ? state.pointers[index] : nullptr;
}

c_item_t* ui_spawn_ci(const char* class_name)
{
    const entity_reg_t* record = class_name ? entity_get_struct(class_name) : nullptr;
    entity_proc_t* process = state.process;
    if (!record || !process) return nullptr;
    c_item_t* item = process->alloc_eitem();
    if (!item) return nullptr;
    item->entity_class = record;
    process->entity_insert(item);
    if (void* memory = c_item_obtain_locked(item, record->client_size)) {
        entity_base_t* created = entity_create(record, false, memory);
        if (!created) {
            // No entity lives in the memory: the item goes without data, so nothing reads it.
            c_item_free_fixed(item);
            return item;
        }
        entity_t* entity = static_cast<entity_t*>(created);
        entity->owner = process;
        entity->server = 0;
        entity->own_item = item;
        c_item_unlock(item);
    }
    return item;
}

bool ui_init_ci(c_item_t* item)
{
    ui_hold_t hold(item);
    entity_t* entity = hold.entity();
    if (!entity) return false;
    std::vector<int> levels;
    collect_levels(entity->get_init_list(), levels);
    // A level named by several nodes runs once, lowest first. When one fails, the levels before it
    // have run and are not undone here.
    std::sort(levels.begin(), levels.end());
    for (int level : levels) {
        if (entity->init(level) < 0) return false;
    }
    return true;
}

void ui_kill_ci(c_item_t* item)
{
    if (!item) return;
    std::vector<c_item_t*> items;
    collect_tree(item, items);
    std::vector<int> levels;
    for (c_item_t* each : items) {
        ui_hold_t hold(each);
        // The levels are pooled for the whole tree, so an entity also gets destroy() for levels
        // that only its relatives list.
        if (entity_t* entity = hold.entity()) collect_levels(entity->get_destroy_list(), levels);
    }
    std::sort(levels.begin(), levels.end());
    for (int level : levels) {
        for (c_item_t* each : items) {
            ui_hold_t hold(each);
            if (entity_t* entity = hold.entity()) entity->destroy(level);
        }
    }
    // Starts after the last level has run on the whole tree. The entity's owner is preferred; the
    // UI's process stands in when there is no entity or no owner.
    for (c_item_t* each : items) {
        ui_hold_t hold(each);
        entity_t* entity = hold.entity();
        entity_proc_t* process = entity && entity->owner ? entity->owner : state.process;
        if (process) process->entity_destroy(each);
    }
}

}  // namespace zelvo

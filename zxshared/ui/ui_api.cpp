/*
 * Inserts, shows, hides, orders, finds and removes UI windows, and manages the pointers and the
 * splash. An inserted window sits in one list of the UI process: self-managed, hidden or visible.
 * ui_wshow and ui_whide move it between the last two, and ui_wremove takes it out and hands its
 * block back for destruction. The visible list is kept in bands, topmost windows at the head and
 * bottommost at the tail, and this order also decides who gets the focus. Focus, capture and
 * pointer slots are shared through ui_state.
 */
#include "zxshared/ui/ui_api.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zxcore/geometry/projection.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/string.h"
#include "zxshared/console/arg.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

constexpr unsigned SEARCH_TEXT_LIMIT = 1023;  // characters of a name or class a query compares

// Reports the calling function by name when there is no UI process; the caller must then stop, as
// it gets null.
ui_proc_t* running_ui(const char* function)
{
    ui_proc_t* process = ui_proc();
    if (!process) error("[ui] %s: the UI is not started", function);
    return process;
}

// An item that holds no window counts as one without flags. It takes void because list nodes carry
// untyped values.
uint32_t flags_of(void* item)
{
    ui_hold_t hold(static_cast<c_item_t*>(item));
    ui_window_t* window = hold.window();
    return window ? window->flags : 0;
}

// The block item above the entity item: the first ancestor that holds no entity.
c_item_t* block_of(c_item_t* item)
{
    // The walk starts at the parent and gives null when no such ancestor exists. Callers that
    // release the item must ask for the block first, because the release may end the item.
    c_item_t* block = item->parent;
    while (block && ui_is_entity_item(block)) block = block->parent;
    return block;
}

// The characters of a window's name and class that are kept when it is inserted (the
// terminator not counted); lookups cut what they are given to the same.
constexpr size_t NAME_KEPT = entity_base_t::NAME_SIZE - 1;
constexpr size_t CLASS_KEPT = ui_window_t::WCLASS_SIZE - 1;

// Whether the wanted text, cut to kept characters as the window's field was, equals it
// without regard to case; true when nothing is wanted.
bool same_text(const char* wanted, const char* text, size_t kept)
{
    // If kept were 4, the wanted text "abcdef" would match a stored "ABCD", which is what a longer
    // name was cut to, but not "abc", which was short enough to be stored whole.
    return !wanted || (std::strlen(wanted) <= kept ? strcasecmp(wanted, text) == 0
                                                   : std::strlen(text) == kept && strncasecmp(wanted, text, kept) == 0);
}

// Whether the text begins with the prefix, cut to kept characters.
bool begins_with(const char* text, const char* prefix, size_t kept)
{
    // Unlike same_text this minds the case: "Me" fits "Menu" but not "menu". An empty prefix fits
    // every text.
    return std::strncmp(text, prefix, std::min(std::strlen(prefix), kept)) == 0;
}

// Places a window that is in no list into the visible list by the bands.
void place(ui_proc_t* process, c_item_t* window, bool at_bottom)
{
    // With T topmost, N ordinary and B bottommost in the list, a new window W gives T W N B, or T
    // N W B when it is placed at the bottom. A window placed at the bottom does not take the
    // focus.
    vptrlist_node_t* node = process->visible.get_head();
    if (at_bottom) {
        while (node && !(flags_of(node->value) & UI_WINDOW_BOTTOMMOST)) node = node->next;
        process->visible.insert(node, window);
        return;
    }
    // The new window gets the focus unless it declines it or a topmost window that accepts focus
    // stays above it.
    bool is_below_focus_taker = false;
    for (; node && (flags_of(node->value) & UI_WINDOW_TOPMOST); node = node->next) {
        if (!(flags_of(node->value) & UI_WINDOW_NO_FOCUS)) is_below_focus_taker = true;
    }
    process->visible.insert(node, window);
    if (!is_below_focus_taker && !(flags_of(window) & UI_WINDOW_NO_FOCUS)) ui_wfocus(window);
}

// Gives the first match from the head, and a null class or name matches any window. The item is
// returned without a reference of its own, so it lasts only as long as its list keeps it.
c_item_t* find_in(const vptrlist_t& list, const char* wclass, const char* name)
{
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) {
        c_item_t* item = static_cast<c_item_t*>(node->value);
        ui_hold_t hold(item);
        ui_window_t* window = hold.window();
        if (window && same_text(wclass, window->wclass, CLASS_KEPT) && same_text(name, window->get_name(), NAME_KEPT))
            return item;
    }
    return nullptr;
}

// The criteria of a ui_wsearch query; a key not given is not tested.
struct search_t {
    int visible = -1;  // -1 not given, else 0 or 1
    int active = -1;
    const char* name = nullptr;
    const char* wclass = nullptr;
    const char* name_prefix = nullptr;
    const char* class_prefix = nullptr;

    // Works on copies cut to SEARCH_TEXT_LIMIT characters. Every criterion given must hold, so an
    // empty search accepts any window.
    bool meets(ui_window_t* window) const
    {
        char name_text[SEARCH_TEXT_LIMIT + 1];
        char class_text[SEARCH_TEXT_LIMIT + 1];
        std::snprintf(name_text, sizeof name_text, "%s", window->get_name());
        std::snprintf(class_text, sizeof class_text, "%s", window->wclass);
        if (visible >= 0 && window->is_visible() != (visible != 0)) return false;
        if (active >= 0 && window->is_active() != (active != 0)) return false;
        if (!same_text(name, name_text, NAME_KEPT) || !same_text(wclass, class_text, CLASS_KEPT)) return false;
        if (name_prefix && !begins_with(name_text, name_prefix, NAME_KEPT)) return false;
        if (class_prefix && !begins_with(class_text, class_prefix, CLASS_KEPT)) return false;
        return true;
    }
};

// Reads the parts from the last to the first, so that the leftmost of repeated keys stays.
// The value of a part ends at its second '=' (the part is cut there, in place).
void read_query(arg_t& parts, search_t& search)
{
    // For "n=menu?v=1?n=map" the parts are read as n=map, v=1, n=menu, so the name sought is menu.
    // The stored values point into parts, which must therefore outlive the search.
    for (int i = parts.argc - 1; i >= 0; --i) {
        char* key = parts.argv[i];
        char* value = std::strchr(key, '=');
        // A part without '=' is no criterion and is skipped.
        if (!value) continue;
        *value++ = '\0';
        if (char* end = std::strchr(value, '=')) *end = '\0';
        // Only the first character of the key counts, so "name=x" works like "n=x". Case separates
        // an exact text (n, c) from a prefix (N, C).
        switch (key[0]) {
        case 'v':
            // A value that is not a number reads as 0 and so asks for windows that are not
            // visible.
            search.visible = std::atoi(value) != 0;
            break;
        case 'a':
            search.active = std::atoi(value) != 0;
            break;
        case 'n':
            search.name = value;
            break;
        case 'c':
            search.wclass = value;
            break;
        case 'N':
            search.name_prefix = value;
            break;
        case 'C':
            search.class_prefix = value;
            break;
        default:
            break;
        }
    }
}

// The exclude list lets a caller step through all matches: after A is found, the same query with A
// excluded gives the next one. With a null exclude, count is not looked at.
c_item_t* search_in(const vptrlist_t& list, const search_t& search, c_item_t** exclude, int count)
{
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) {
        c_item_t* item = static_cast<c_item_t*>(node->value);
        bool is_excluded = false;
        for (int i = 0; exclude && i < count && !is_excluded; ++i) is_excluded = exclude[i] == item;
        if (is_excluded) continue;
        ui_hold_t hold(item);
        ui_window_t* window = hold.window();
        if (window && search.meets(window)) return item;
    }
    return nullptr;
}

// The slot must be filled, since its item is used without a test. The slot is emptied first and
// the block looked up before the release, which may end the item. Afterwards high_pointer drops
// past empty slots: with slots 0 and 4 filled it is 5, and removing 4 brings it down to 1.
void clear_pointer_slot(ui_proc_t* process, int index)
{
    ui_state_t& state = ui_state();
    c_item_t* pointer = state.pointers[index];
    state.pointers[index] = nullptr;
    c_item_t* block = block_of(pointer);
    pointer->release();
    if (block) process->destroy_eblock(block);
    while (state.high_pointer > 0 && !state.pointers[state.high_pointer - 1]) --state.high_pointer;
}

}  // namespace

void ui_wfocus_none()
{
    ui_state_t& state = ui_state();
    c_item_t* former = state.focused_window;
    if (!former) return;
    // Cleared before the window is told, so code run by the action already sees no focus, and a
    // nested call returns at once.
    state.focused_window = nullptr;
    ui_hold_t hold(former);
    if (ui_view_t* view = hold.view()) view->action(view, UI_ACTION_WINDOW_UNFOCUSED, nullptr);
}

// To be called before the window's reference is given up: a focused window is still told that it
// loses the focus, while a capture is simply dropped.
void ui_forget_window(c_item_t* window)
{
    ui_state_t& state = ui_state();
    if (state.focused_window == window) ui_wfocus_none();
    if (state.captured_window == window) state.captured_window = nullptr;
}

// Loads the script, makes a block of it and returns the window at its root, or null on failure.
// The returned item carries one reference, which belongs to the list and is given back by
// ui_wremove.
c_item_t* ui_winsert(const char* wclass, const char* name, unsigned flags, const char* script, bool take_handler)
{
    ui_proc_t* process = running_ui("ui_winsert");
    if (!process || !host_api::_mm_obtain_resource) return nullptr;
    const uint32_t request_flags =
        (flags & UI_WINDOW_DESTROY_AT_ONCE) ? static_cast<uint32_t>(C_ITEM_DESTROY_UNREFERENCED) : 0u;
    c_item_t* structure = host_api::_mm_obtain_resource(3, string(script ? script : ""), nullptr, request_flags);
    if (!structure) return nullptr;
    // Held while the block is cloned and set up; each way out below releases it again.
    structure->add_ref();
    c_item_t* block = process->clone_eblock(structure, 0);
    if (!block) {
        process->error("invalid script '%s'", script ? script : "");
        structure->release();
        return nullptr;
    }
    if (!process->init_eblock(block)) {
        structure->release();
        return nullptr;
    }
    c_item_t* root = block->first_child;
    ui_hold_t hold(root);
    ui_window_t* window = hold.window();
    // The first entity of the block has to be a window; a script that starts with anything else is
    // refused and its block handed back.
    if (!window) {
        process->error("invalid script '%s'", script ? script : "");
        process->destroy_eblock(block);
        structure->release();
        return nullptr;
    }
    root->add_ref();
    // Given names replace those of the script, and null keeps them. The flags are replaced in any
    // case. All of this is done before ui_setup, so the set-up works with the final values.
    if (name) window->set_value("name", name);
    if (wclass) window->set_value("wclass", wclass);
    window->flags = flags;
    window->ui_setup();
    // A self-managed window is visible from the start and stays in its own list, so ui_wshow and
    // ui_whide do not touch it. Others begin inactive and hidden until ui_wshow.
    if (flags & UI_WINDOW_SELF_MANAGED) {
        window->show(true);
        process->self_managed.insert(root);
    } else {
        window->activate(false);
        process->hidden.insert(root);
    }
    // The handler is expected as the entity right after the window in the same block.
    if (take_handler && root->next_sibling) window->set_handler(root->next_sibling);
    structure->release();
    return root;
}

void ui_wremove(c_item_t* window)
{
    ui_proc_t* process = window ? running_ui("ui_wremove") : nullptr;
    if (!process) return;
    vptrlist_t* list = &process->self_managed;
    if (!(flags_of(window) & UI_WINDOW_SELF_MANAGED)) {
        // Hiding it first passes the focus on and moves the window to the hidden list, where the
        // search below expects it.
        if (ui_proc_t::has(process->visible, window)) ui_whide(window);
        list = &process->hidden;
    }
    vptrlist_node_t* node = list->find_ptr(window);
    // A window in neither list, such as a pointer made by ui_pinsert, is left alone.
    if (!node) return;
    list->remove_pos(node);
    ui_forget_window(window);
    // Looked up before the release, which may end the window's item.
    c_item_t* block = block_of(window);
    window->release();
    if (block) process->destroy_eblock(block);
}

// Acts only on a window in the hidden list: one already visible or self-managed is left as it is.
void ui_wshow(c_item_t* window, unsigned show_flags)
{
    ui_proc_t* process = window ? running_ui("ui_wshow") : nullptr;
    if (!process || ui_proc_t::has(process->visible, window)) return;
    if (!ui_proc_t::has(process->hidden, window)) return;
    {
        ui_hold_t hold(window);
        ui_window_t* shown = hold.window();
        // At most one window of a class is visible, so the others are hidden first. Each pass
        // moves one out of the visible list, which ends the loop. An empty class is exempt, or
        // windows without a class would hide each other.
        if (shown && shown->wclass[0]) {
            while (c_item_t* same_class = find_in(process->visible, shown->wclass, nullptr)) ui_whide(same_class);
        }
    }
    process->hidden.remove_pos(process->hidden.find_ptr(window));
    ui_hold_t hold(window);
    ui_window_t* shown = hold.window();
    const uint32_t flags = shown ? shown->flags : 0;
    // Either the caller or the window's own flag can ask for the bottom. The focus may change
    // here, before the window is activated and shown.
    place(process, window, (show_flags & UI_SHOW_AT_BOTTOM) || (flags & UI_WINDOW_BOTTOMMOST));
    if (!(flags & UI_WINDOW_NO_INPUT_LOCK) && host_api::inp_handle_impulses) host_api::inp_handle_impulses(false);
    if (shown) {
        shown->activate(true);
        // Centres on a screen of 1024 by 768 units, rounded down: a window of 401 by 300 goes to
        // (311, 234). The absolute values allow for swapped edges.
        if (show_flags & UI_SHOW_CENTRED) {
            const float width = std::fabs(shown->coords.right - shown->coords.left);
            const float height = std::fabs(shown->coords.top - shown->coords.bottom);
            shown->move_to(std::floor((1024.0f - width) / 2.0f), std::floor((768.0f - height) / 2.0f));
        }
        shown->show(true);
    }
    // The remembered mouse position is dropped for one outside the screen, since a different
    // window may now lie under the mouse.
    ui_state().mouse_x = -1.0f;
    ui_state().mouse_y = -1.0f;
}

void ui_whide(c_item_t* window)
{
    ui_proc_t* process = window ? running_ui("ui_whide") : nullptr;
    vptrlist_node_t* node = process ? process->visible.find_ptr(window) : nullptr;
    if (!node) return;
    // The window changes lists before it is told to hide, so code run by show(false) already finds
    // it among the hidden ones.
    process->visible.remove_pos(node);
    process->hidden.insert(window);
    ui_hold_t hold(window);
    ui_window_t* hidden = hold.window();
    if (!(flags_of(window) & UI_WINDOW_NO_INPUT_LOCK) && host_api::inp_handle_impulses)
        host_api::inp_handle_impulses(true);
    if (hidden) hidden->show(false);
    // Tested after show(false), so a focus that was moved meanwhile is kept. Otherwise it goes to
    // the first visible window from the head that accepts it, or to none.
    if (ui_state().focused_window != window) return;
    for (vptrlist_node_t* each = process->visible.get_head(); each; each = each->next) {
        if (!(flags_of(each->value) & UI_WINDOW_NO_FOCUS)) {
            ui_wfocus(static_cast<c_item_t*>(each->value));
            return;
        }
    }
    ui_wfocus_none();
}

// Takes a visible window out and places it anew, so raising one can also give it the focus. Hidden
// and self-managed windows are ignored.
void ui_worder(c_item_t* window, bool bottom)
{
    ui_proc_t* process = window ? running_ui("ui_worder") : nullptr;
    vptrlist_node_t* node = process ? process->visible.find_ptr(window) : nullptr;
    if (!node) return;
    process->visible.remove_pos(node);
    place(process, window, bottom);
    ui_state().mouse_x = -1.0f;
    ui_state().mouse_y = -1.0f;
}

// Hidden windows are searched first, so a hidden one is returned ahead of a visible one that fits
// equally well. Self-managed windows are not looked at.
c_item_t* ui_wget(const char* wclass, const char* name, bool visible_only)
{
    ui_proc_t* process = running_ui("ui_wget");
    if (!process) return nullptr;
    if (!visible_only) {
        if (c_item_t* found = find_in(process->hidden, wclass, name)) return found;
    }
    return find_in(process->visible, wclass, name);
}

c_item_t* ui_wsearch(const char* query, c_item_t** exclude, int count)
{
    ui_proc_t* process = running_ui("ui_wsearch");
    if (!process) return nullptr;
    // Declared before the search because the criteria point into its text. A null query leaves it
    // without parts, and any window fits.
    arg_t parts;
    if (query) parts.separate(query, '?', -1, false, false);
    search_t search;
    read_query(parts, search);
    // Visible windows come first unless v=0 rules them out. With v=1 the hidden list is not
    // searched.
    if (search.visible != 0) {
        if (c_item_t* found = search_in(process->visible, search, exclude, count)) return found;
        if (search.visible == 1) return nullptr;
    }
    return search_in(process->hidden, search, exclude, count);
}

// The 3D context is set only for the duration of the window's handler, so it is null again for
// whatever runs later.
void ui_wadvance3d(r_context_t* context, c_item_t* window)
{
    ui_hold_t hold(window);
    ui_window_t* advanced = hold.window();
    if (!advanced) return;
    ui_state().context_3d = context;
    advanced->handler();
    ui_state().context_3d = nullptr;
}

void ui_wdraw3d(r_context_t*, r_queue_t*, c_item_t*, vec_t<float, 3>, vec_t<float, 3>, vec_t<float, 3>, bool, unsigned)
{}

// Puts a window from a script into a pointer slot and returns it, or null for an index out of
// range or a script without a window at its root.
c_item_t* ui_pinsert(int index, const char* script)
{
    ui_proc_t* process = running_ui("ui_pinsert");
    if (!process || index < 0 || index >= ui_state_t::POINTER_SLOTS) return nullptr;
    c_item_t* block = process->load_script(script);
    if (!block || !process->init_eblock(block)) return nullptr;
    c_item_t* root = block->first_child;
    ui_hold_t hold(root);
    ui_window_t* pointer = hold.window();
    if (!pointer) {
        process->error("invalid script '%s'", script ? script : "");
        process->destroy_eblock(block);
        return nullptr;
    }
    pointer->ui_setup();
    // The former pointer goes only once the new one is usable, so a bad script leaves the slot as
    // it was. If the former one was showing, removing it hides the pointer, and the caller has to
    // show the new one.
    if (ui_state().pointers[index]) ui_premove(index);
    ui_event_t event = {};
    event.kind = UI_EVENT_MOUSE;
    pointer->handle_event(&event);
    // The slot's own reference, given back by clear_pointer_slot.
    root->add_ref();
    ui_state_t& state = ui_state();
    state.pointers[index] = root;
    // high_pointer is one past the highest filled slot: filling slot 4 first makes it 5.
    if (state.high_pointer < index + 1) state.high_pointer = index + 1;
    return root;
}

bool ui_premove(int index)
{
    ui_proc_t* process = running_ui("ui_premove");
    if (!process || index < 0 || index >= ui_state_t::POINTER_SLOTS || !ui_state().pointers[index]) return false;
    // A pointer in use is hidden while its slot is still filled, so the current index does not
    // stay on an emptied slot.
    if (ui_state().current_pointer == index) ui_pshow(-1);
    clear_pointer_slot(process, index);
    return true;
}

// A bound for loops rather than a count: with slots 0 and 4 filled it gives 5, with none filled 0.
int ui_phigh()
{
    return ui_state().high_pointer;
}

void ui_set_splash(c_item_t* window)
{
    ui_proc_t* process = running_ui("ui_set_splash");
    if (!process) return;
    // The new splash is referenced before the old one is released, so setting the same window
    // again cannot drop its last reference. Null just clears it.
    if (window) window->add_ref();
    if (process->splash) process->splash->release();
    process->splash = window;
}

c_item_t* ui_get_splash()
{
    // Asks quietly: without a running UI the answer is null and no error is reported. The caller
    // gets no reference.
    ui_proc_t* process = ui_proc();
    return process ? process->splash : nullptr;
}

void ui_recache()
{
    ui_proc_t* process = running_ui("ui_recache");
    if (!process) return;
    const vptrlist_t* lists[] = {&process->self_managed, &process->visible, &process->hidden};
    for (const vptrlist_t* list : lists) {
        for (vptrlist_node_t* node = list->get_head(); node; node = node->next) {
            ui_hold_t hold(static_cast<c_item_t*>(node->value));
            if (ui_view_t* view = hold.view()) view->notify(UI_NOTIFY_RECACHE);
        }
    }
    // Pointers are in none of the three lists and need a pass of their own.
    for (int i = 0; i < ui_state().high_pointer; ++i) {
        ui_hold_t hold(ui_state().pointers[i]);
        if (ui_view_t* view = hold.view()) view->notify(UI_NOTIFY_RECACHE);
    }
}

void ui_set_viewport_rect(const rect_t& rect)
{
    ui_proc_t* process = running_ui("ui_set_viewport_rect");
    if (!process) return;
    // The values are matched by position, left and right before top and bottom.
    process->viewport = ui_rect_t{rect.left, rect.right, rect.top, rect.bottom};
}

}  // namespace zelvo

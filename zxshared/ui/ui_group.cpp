/*
 * Makes a view out of child views: setup, per-frame work, offsets and notifications are passed on
 * to the children, and the rectangle can be fitted around them. Layout changes are not applied at
 * once. group_changed marks this group and the groups above it through update_pending, and the
 * next handler run settles the mark in group_update. Hiding or deactivating a group first takes
 * the window's grabs away from its descendants.
 */
#include "zxshared/ui/ui_group.h"

#include "zxshared/entity/member_editors.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const int32_t NONE = -1;
const uint8_t NO = 0;
const ui_rect_t AREA_DEFAULT = {0.0f, 0.0f, 0.0f, 0.0f};
const ui_rect_t COORDS_DEFAULT = {0.0f, 64.0f, 64.0f, 0.0f};

// Calls f with the view of every child item of parent, in child-list order.
template <class F>
void for_each_child(c_item_t* parent, F&& f)
{
    if (!parent) return;
    for (c_item_t* child = parent->first_child; child;) {
        // The sibling is read before f runs, so f may unlink the child it is given, but it must
        // not remove the next one.
        c_item_t* next = child->next_sibling;
        {
            ui_hold_t hold(child);
            if (ui_view_t* view = hold.view()) f(child, view);
        }
        child = next;
    }
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_group_t, ui_view_t,
    ZX_EVALUE("fitting", fitting, me_bool).defaults(&NO).changes(ZX_EV_AT(fitting_changes)),
    ZX_EVALUE("tab", tab, me_int).defaults(&NONE).changes(ZX_EV_AT(tab_changes)),
    ZX_EVALUE("p2p_pml", p2p_pml, me_bool).defaults(&NO),
    ZX_EVALUE("tooltip", tooltip, me_dstring).defaults(""),
    ZX_EVALUE("area", area, me_uirect).defaults(&AREA_DEFAULT).changes(ZX_EV_AT(area_changes)),
    ZX_EVALUE("coords", coords, me_uirect).defaults(&COORDS_DEFAULT).changes(ZX_EV_AT(coords_changes)));
// clang-format on

const level_list_t ui_group_t::init_list = {&entity_t::init_list, 1, {0}};

ui_group_t::ui_group_t()
{
    // group_update relies on this bit before it casts a view to ui_group_t.
    user_type_bits |= UI_TYPE_GROUP;
    focus_mode = 0;
    draw_bits = 0;
    coords = COORDS_DEFAULT;
    area = AREA_DEFAULT;
}

ui_group_t::~ui_group_t() = default;

const level_list_t* ui_group_t::get_init_list()
{
    return &init_list;
}

int ui_group_t::init(int level)
{
    const int result = entity_t::init(level);
    if (result != 0) return result;
    if (level == 0) {
        area = coords;
        changed(UI_CHANGED_AREA);
        unsigned count = 0;
        // Counts all child items, public or not, while handler counts public views. With three
        // children of which one is not public, the first handler run finds 2 instead of 3 and
        // starts an update.
        if (own_item) {
            for (c_item_t* child = own_item->first_child; child; child = child->next_sibling) ++count;
        }
        public_children = count;
    }
    return 0;
}

void ui_group_t::ui_setup()
{
    for_each_child(own_item, [](c_item_t*, ui_view_t* view) { view->ui_setup(); });
    ui_view_t::ui_setup();
}

void ui_group_t::setup_fitting()
{
    if (!fitting)
        area = coords;
    else
        group_changed();
}

// The children run before the checks below, so a change they report through group_changed during
// this call is settled by group_update in the same frame.
void ui_group_t::handler()
{
    ui_view_t::handler();
    for_each_child(own_item, [](c_item_t*, ui_view_t* view) { view->handler(); });
    if (fitting_changes & 4) {
        fitting_changes = 0;
        setup_fitting();
    }
    uint32_t count = 0;
    for_each_child(own_item, [&count](c_item_t*, ui_view_t* view) { count += view->is_public() ? 1 : 0; });
    if (count != public_children) {
        public_children = count;
        group_changed();
        changed(UI_CHANGED_PUBLIC);
    }
    if (update_pending) group_update();
}

void ui_group_t::handle_event(ui_event_t*) {}

// Passes the question up the chain of parent groups; where no group lies above, the answer is
// true.
bool ui_group_t::public_component(c_item_t* child)
{
    ui_hold_t parent(get_parent_entity_item());
    ui_group_t* group = parent.group();
    return group ? group->public_component(child) : true;
}

// The mark climbs until a parent is no group, even if this group was marked already, because the
// rectangle of an outer fitting group may depend on this one.
void ui_group_t::group_changed()
{
    update_pending = 1;
    ui_hold_t parent(get_parent_entity_item());
    if (ui_group_t* group = parent.group()) group->group_changed();
}

void ui_group_t::group_update()
{
    if (!update_pending) return;
    if (fitting) {
        bool is_first = true;
        for_each_child(own_item, [this, &is_first](c_item_t*, ui_view_t* view) {
            // An inner group has to settle first, or the union would use its old coords.
            if (view->user_type_bits & UI_TYPE_GROUP) static_cast<ui_group_t*>(view)->group_update();
            // The first child replaces coords, so the previous rectangle cannot enlarge the union.
            // A fitting group without child views keeps its coords.
            if (is_first)
                coords = view->coords;
            else
                ui_rect_unite(&coords, view->coords);
            is_first = false;
        });
    }
    area = coords;
    update_pending = 0;
}

void ui_group_t::offset(float dx, float dy, int mask)
{
    for_each_child(own_item, [=](c_item_t*, ui_view_t* view) { view->offset(dx, dy, mask); });
    // A fitting group takes its rectangle from its children in group_update, so it is not shifted
    // here itself.
    if (!fitting) ui_view_t::offset(dx, dy, mask);
    if (mask & 2) {
        ui_hold_t parent(get_parent_entity_item());
        if (ui_group_t* group = parent.group()) group->group_changed();
    }
}

void ui_group_t::notify(unsigned bits)
{
    ui_view_t::notify(bits);
    // Only the top four bits travel down: 0x80000004 reaches the children as 0x80000000, and 0x4
    // alone stays with this group.
    if (bits >= 0x10000000u) {
        const unsigned passed = bits & 0xF0000000u;
        for_each_child(own_item, [passed](c_item_t*, ui_view_t* view) { view->notify(passed); });
    }
}

// Walks up from item, so descendants at any depth count but the group's own item does not. The
// walk gives up at the first ancestor that is no entity item.
bool ui_group_t::has_child(c_item_t* item)
{
    if (!item || !own_item) return false;
    for (c_item_t* parent = item->parent; parent; parent = parent->parent) {
        if (parent == own_item) return true;
        if (!ui_is_entity_item(parent)) break;
    }
    return false;
}

// Grabs held by the group itself or by views outside it stay; an empty grab is null, which
// has_child answers with false.
void ui_group_t::release_descendant_grabs()
{
    ui_hold_t window(get_window_item());
    ui_window_t* w = window.window();
    if (!w) return;
    if (has_child(w->get_focus_grab())) w->grab_focus(w->get_focus_grab(), false);
    if (has_child(w->get_input_grab())) w->grab_input(w->get_input_grab(), false);
    if (has_child(w->get_mouse_grab())) w->grab_mouse(w->get_mouse_grab(), false);
}

// Answers the state before the call. The children's own shown flags are not set here; they are
// notified because their visibility also depends on this group.
bool ui_group_t::show(bool on)
{
    if ((shown != 0) == on) return shown != 0;
    if (!on) release_descendant_grabs();
    const bool was_shown = ui_view_t::show(on);
    for_each_child(own_item, [](c_item_t*, ui_view_t* view) { view->notify(UI_NOTIFY_VISIBILITY); });
    return was_shown;
}

bool ui_group_t::activate(bool on)
{
    if ((active != 0) == on) return active != 0;
    // Has to come before the switch, so that no descendant of an inactive group still holds the
    // focus, input or mouse.
    if (!on) release_descendant_grabs();
    const bool was_active = ui_view_t::activate(on);
    for_each_child(own_item, [](c_item_t*, ui_view_t* view) { view->notify(UI_NOTIFY_ACTIVITY); });
    return was_active;
}

}  // namespace zelvo

/*
 * Turns focus, activity and the pressed flag into one of five looks and keeps a laid-out buffer
 * for each. Events and actions only change flags; the handler then picks the look, lays out the
 * buffers whose rendered flag is 0 and marks the window's layer stale when the look differs from
 * shown_state. The precache step later records the buffer that shown_state names, so the handler
 * has to run first. Changes of coordinates or text clear the rendered flags, while a plain move
 * shifts the buffers and keeps them.
 */
#include "game/ui/components/ui_comp_button.h"

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The value table takes the default by address, so the enum value needs an object of its own.
const int32_t NORMAL_TYPE = UI_BUTTON_NORMAL;

const evalue_name_t BUTTON_TYPE_NAMES[] = {
    {"normal", UI_BUTTON_NORMAL}, {"check", UI_BUTTON_CHECK}, {"radio", UI_BUTTON_RADIO}, {"menu", UI_BUTTON_MENU},
    {nullptr, 0}};

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_button_t, ui_view_t,
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[0])),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[1])),
    ZX_EVALUE("s2_pml", s2_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[2])),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[3])),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[4])),
    ZX_EVALUE("button_type", button_type, game_ev_int).defaults(&NORMAL_TYPE).names(BUTTON_TYPE_NAMES));
// clang-format on

ui_comp_button_t::ui_comp_button_t()
{
    // This bit is what set_pressed tests before it casts a sibling view to a button.
    user_type_bits |= UI_TYPE_BUTTON;
    draw_bits = static_cast<uint8_t>((draw_bits | UI_DRAW_TEXT) & ~UI_DRAW_GEOMETRY);
}

ui_comp_button_t::~ui_comp_button_t() = default;

const dstring_t& ui_comp_button_t::text_of(int look) const
{
    switch (look) {
    case UI_LOOK_NORMAL: return n_pml;
    case UI_LOOK_SELECTED: return s_pml;
    case UI_LOOK_SECOND_SELECTED: return s2_pml;
    case UI_LOOK_PRESSED: return p_pml;
    default: return d_pml;
    }
}

// Only the flags are cleared; the old buffers stay in place until lay_out_looks fills them again.
void ui_comp_button_t::forget_looks()
{
    for (uint8_t& flag : rendered) flag = 0;
}

// The order of the tests is the priority: hidden, disabled, pressed, focused. A checked and
// focused check box with an empty s2_pml falls through to the pressed look.
int ui_comp_button_t::choose_look()
{
    if (!is_visible()) return -1;
    if (!is_active()) return UI_LOOK_DISABLED;
    if (pressed) {
        if (button_type != UI_BUTTON_NORMAL && focused && !s2_pml.is_empty()) return UI_LOOK_SECOND_SELECTED;
        return UI_LOOK_PRESSED;
    }
    return focused ? UI_LOOK_SELECTED : UI_LOOK_NORMAL;
}

void ui_comp_button_t::lay_out_looks(int state)
{
    // Outside the UI's frame there is no context to size the layout by: the looks wait.
    r_context_t* context = ui_context();
    // The rendered flags stay 0, so a later handler call tries again.
    if (!context) return;
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    for (int look = 0; look < UI_LOOK_COUNT; ++look) {
        if (rendered[look]) continue;
        // The bounds and the text feed the layout that pml_buffer_get then fetches for this look,
        // so the three calls must stay in this order.
        pml_set_bounds(width, height, coords, p2p_pml != 0);
        pml_render(text_of(look).c_str());
        pml_buffer_get(&looks[look], false);
        rendered[look] = 1;
        // choose_look returns -1 to 4, so -2 differs from any state and makes the handler mark the
        // layer stale even when the look itself is the same.
        if (look == state) shown_state = -2;  // the new layout must be handed over
    }
}

void ui_comp_button_t::handler()
{
    ui_view_t::handler();
    bool is_text_changed = false;
    for (uint8_t& flag : look_changed) {
        // There is no break, because each flag must lose its value 4; several texts changed in one
        // frame still cause a single changed call.
        if (flag & 4) is_text_changed = true;
        flag = static_cast<uint8_t>(flag & ~4);
    }
    // This clears the rendered flags, so it must come before the layout below for the new text to
    // show in the same frame.
    if (is_text_changed) changed(UI_CHANGED_TEXT);

    const int state = choose_look();
    // A hidden button skips the layout; its missing looks wait until it is visible.
    if (state >= 0) {
        for (uint8_t flag : rendered) {
            if (!flag) {
                lay_out_looks(state);
                break;
            }
        }
    }
    // Going hidden (-1) also counts as a change, so the layer is marked stale and pml_precache
    // then records nothing for this button.
    if (state == shown_state) return;
    c_item_t* window_item = ui_view_window_item(this);
    ui_hold_t window(window_item);
    ui_window_invalidate_layer(window.window(), this);
    shown_state = state;
}

void ui_comp_button_t::pml_precache()
{
    // Covers both -1, no look, and -2, a look not yet handed over; neither is an index into looks.
    if (shown_state < 0) return;
    ui_hold_t window(ui_view_window_item(this));
    if (pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this))
        target->precache(&looks[shown_state], 0.0f, 0.0f);
}

bool ui_comp_button_t::set_pressed(bool on)
{
    const bool was = pressed != 0;
    pressed = on ? 1 : 0;
    if (button_type != UI_BUTTON_RADIO || !on) return was;
    c_item_t* parent = get_parent_entity_item();
    if (!parent) return was;
    for (c_item_t* child = parent->first_child; child; child = child->next_sibling) {
        if (child == own_item) continue;
        ui_hold_t hold(child);
        ui_view_t* view = hold.view();
        if (!view || !(view->user_type_bits & UI_TYPE_BUTTON)) continue;
        ui_comp_button_t* sibling = static_cast<ui_comp_button_t*>(view);
        // Passing false returns before the sibling loop, so the recursion ends after one level.
        if (sibling->button_type == UI_BUTTON_RADIO) sibling->set_pressed(false);
    }
    return was;
}

void ui_comp_button_t::click()
{
    switch (button_type) {
    case UI_BUTTON_CHECK: set_pressed(!pressed); break;
    case UI_BUTTON_RADIO: set_pressed(true); break;
    default: pressed = 0; break;
    }
    // The pressed state is already final here, so whoever receives the action reads the new value
    // from both the button and the parameter.
    ui_act_param_t param = {};
    param.byte = pressed;
    action(this, UI_ACTION_ACTIVATED, &param);
}

void ui_comp_button_t::handle_event(ui_event_t* event)
{
    if (!focused) {
        ui_view_t::handle_event(event);
        return;
    }
    const int controls = ui_get_ctrlcallback()(event);
    const bool is_press = (controls & UI_CONTROL_ACTIVATE_PRESSED) != 0;
    const bool is_release = (controls & UI_CONTROL_ACTIVATE_RELEASED) != 0;
    bool is_consumed = false;
    switch (button_type) {
    case UI_BUTTON_CHECK:
    case UI_BUTTON_RADIO:
        // For these types pressed is the checked state, so the press only arms the button and the
        // release changes the value.
        if (is_press) {
            armed = 1;
            is_consumed = true;
        } else if (armed && is_release) {
            click();
            is_consumed = true;
        }
        break;
    case UI_BUTTON_MENU:
        if (is_press) {
            click();
            is_consumed = true;
        }
        break;
    default:
        if (is_press) {
            set_pressed(true);
            // A normal button has no need of armed: pressed itself remembers the press, and the
            // release clicks only while it is still set.
            is_consumed = true;
        } else if (pressed && is_release) {
            click();
            is_consumed = true;
        }
        break;
    }
    // The base class sees the event before it is consumed.
    ui_view_t::handle_event(event);
    if (is_consumed) event->consume();
}

bool ui_comp_button_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (type == UI_ACTION_FOCUS_LOST || type == UI_ACTION_MOUSE_LEFT) {
        armed = 0;
        // Check and radio buttons keep pressed, since it is their value; for a normal button,
        // clearing it means a later release no longer clicks.
        if (type == UI_ACTION_FOCUS_LOST && button_type == UI_BUTTON_NORMAL) pressed = 0;
    }
    return ui_view_t::action(source, type, param);
}

void ui_comp_button_t::offset(float dx, float dy, int mask)
{
    bool is_all_rendered = true;
    for (uint8_t flag : rendered) is_all_rendered = is_all_rendered && flag;
    // One missing look is enough to take the base class's path, because its buffer holds no
    // current layout to shift.
    if (!is_all_rendered || !(mask & 2)) {
        ui_view_t::offset(dx, dy, mask);
        return;
    }
    // The resulting bits go to the base class's changed below, not to this class's, which would
    // clear the rendered flags on a coordinate change and undo the saving.
    const unsigned bits = offset_rects(dx, dy, mask);
    for (pml_buffer_t& look : looks) {
        look.set_position(0);
        look.offset(dx, dy);
    }
    // The view's own reaction: the layer is rebuilt from the moved looks, which stay laid out.
    ui_view_t::changed(bits);
}

void ui_comp_button_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_RECACHE) forget_looks();
    ui_view_t::notify(bits);
}

void ui_comp_button_t::changed(unsigned bits)
{
    if (bits & (UI_CHANGED_COORDS | UI_CHANGED_TEXT)) forget_looks();
    ui_view_t::changed(bits);
}

}  // namespace zelvo

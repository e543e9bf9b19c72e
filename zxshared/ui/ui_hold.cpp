/*
 * Turns the held entity into a typed pointer by its user type bits, or by a dynamic cast for
 * handlers; the answer is null when nothing is held.
 */
#include "zxshared/ui/ui_hold.h"

#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

ui_view_t* ui_hold_t::view() const
{
    return has_type(UI_TYPE_VIEW) ? static_cast<ui_view_t*>(entity()) : nullptr;
}

ui_group_t* ui_hold_t::group() const
{
    // Both bits are required, 0x81 together: a plain view with just 0x1 gives null.
    return has_type(UI_TYPE_VIEW | UI_TYPE_GROUP) ? static_cast<ui_group_t*>(entity()) : nullptr;
}

ui_window_t* ui_hold_t::window() const
{
    return has_type(UI_TYPE_VIEW | UI_TYPE_GROUP | UI_TYPE_WINDOW) ? static_cast<ui_window_t*>(entity()) : nullptr;
}

ui_handler_t* ui_hold_t::handler() const
{
    // Handlers set no type bits: the class decides.
    return data_ ? dynamic_cast<ui_handler_t*>(entity()) : nullptr;
}

}  // namespace zelvo

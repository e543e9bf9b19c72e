/*
 * Supplies the neutral base of a window handler: queries answer false or null and notifications do
 * nothing, so a derived class overrides just what it needs. The one piece of state is the attached
 * window's item, locked from set_window until it is replaced or destroy runs level 0.
 */
#include "zxshared/ui/ui_handler.h"

#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

const level_list_t ui_handler_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_handler_t::ui_handler_t() = default;

ui_handler_t::~ui_handler_t() = default;

const level_list_t* ui_handler_t::get_destroy_list()
{
    return &destroy_list;
}

int ui_handler_t::destroy(int level)
{
    if (level == 0) set_window(nullptr);
    return entity_t::destroy(level);
}

void ui_handler_t::set_window(c_item_t* window)
{
    // Null is skipped on both sides, so each lock taken here is matched by one drop, also when the
    // same window is set twice.
    if (window_item_) c_item_drop_lock(window_item_);
    window_item_ = window;
    if (window) c_item_add_lock(window);
}

bool ui_handler_t::handle(ui_view_t*, ui_action_type, ui_act_param_t*)
{
    return false;
}

c_item_t* ui_handler_t::on_next_focus(c_item_t*)
{
    return nullptr;
}

c_item_t* ui_handler_t::on_prev_focus(c_item_t*)
{
    return nullptr;
}

void ui_handler_t::on_wcreate() {}
void ui_handler_t::on_wdestroy() {}
void ui_handler_t::on_wshow() {}
void ui_handler_t::on_whide() {}
void ui_handler_t::pre_wdraw() {}
void ui_handler_t::post_wdraw() {}
void ui_handler_t::on_wfocus() {}
void ui_handler_t::on_wunfocus() {}

}  // namespace zelvo

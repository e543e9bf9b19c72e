/*
 * Ties typed access to windows and views to a scope. Each holder locks an item, reads the entity
 * from the locked data and sets its pointer only if the entity's type bits fit, so callers test
 * for null.
 */
#include "game/ui/components/ui_held_view.h"

#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_find_view.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

entity_t* ui_entity_of(void* data)
{
    return data ? static_cast<entity_t*>(static_cast<entity_base_t*>(data)) : nullptr;
}

ui_held_window_t::ui_held_window_t(c_item_t* item) : lock_(item)
{
    entity_t* entity = ui_entity_of(lock_.get_data());
    if (entity && (entity->user_type_bits & UI_TYPE_WINDOW)) window_ = static_cast<ui_window_t*>(entity);
}

// A null window or the id -1 skips the search and gives the lock a null item.
ui_held_view_t::ui_held_view_t(ui_window_t* window, int id)
    : lock_(window && id != -1 ? ui_find_view(window, id, true) : nullptr)
{
    entity_t* entity = ui_entity_of(lock_.get_data());
    if (entity && (entity->user_type_bits & UI_TYPE_VIEW)) view_ = static_cast<ui_view_t*>(entity);
}

ui_comp_button_t* ui_held_view_t::button() const
{
    // The static cast checks nothing itself, so the type bit must be tested first.
    return view_ && (view_->user_type_bits & UI_TYPE_BUTTON) ? static_cast<ui_comp_button_t*>(view_) : nullptr;
}

bool ui_held_view_t::set_member(const char* name, const char* text) const
{
    return view_ && view_->set_value(name, text);
}

}  // namespace zelvo

/*
 * Follows the item to its window and on to the handler's entity; the dynamic_cast gives null for
 * an entity that is no window.
 */
#include "game/world/points/point_window.h"

#include "zxshared/entity/entity.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

entity_base_t* point_window_handler(c_item_t* window)
{
    if (!window || !window->data) return nullptr;
    auto* frame = dynamic_cast<ui_window_t*>(static_cast<entity_base_t*>(window->data));
    c_item_t* handler = frame ? frame->get_handler() : nullptr;
    return handler ? static_cast<entity_base_t*>(handler->data) : nullptr;
}

}  // namespace zelvo

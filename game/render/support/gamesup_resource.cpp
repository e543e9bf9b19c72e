/*
 * Takes the game-support lock after the base class binds an item and returns it before the base
 * class unbinds.
 */
#include "game/render/support/gamesup_resource.h"

#include "game/render/support/gamesup.h"

namespace zelvo {

ZX_UNIT_DEFINE(gamesup_resource_u);

void gamesup_resource_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    gamesup_lock();
}

void gamesup_resource_u::unbind_item(c_item_t* bound)
{
    gamesup_unlock();
    resource_unit_u::unbind_item(bound);
}

}  // namespace zelvo

/*
 * Defines the controller unit class; its start, update and render only report that a derived
 * controller has not overridden them.
 */
#include "game/management/controller_unit.h"

#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE(controller_u);

void controller_u::start()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, __func__);
}

void controller_u::update()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, __func__);
}

void controller_u::render()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, __func__);
}

}  // namespace zelvo

/*
 * Turns stored render states into calls on the driver's setters and tracks which context is
 * current. render_state checks that an item carries an r_state_u and passes its state to
 * apply_render_state, which goes through the groups one by one. The current-context pointer lives
 * in the device, so making one context current displaces the previous one of that device.
 */
#include "rendbase/r_context.h"

#include "rendbase/r_device.h"
#include "rendbase/r_driver_enums.h"
#include "rendbase/r_state.h"
#include "rendbase/r_state_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

constexpr float DEPTH_OFFSET_FACTOR = -5.0f;
constexpr float DEPTH_OFFSET_UNITS = -1.0f;

// The blend factor a context without constant factors uses instead.
unsigned blend_without_constants(unsigned factor)
{
    // A pair of constant colour as source and one minus it as destination becomes ONE and ZERO, so
    // the source simply replaces what is there.
    switch (factor) {
    case R_BLEND_CONST_COLOR:
    case R_BLEND_CONST_ALPHA:
        return R_BLEND_ONE;
    case R_BLEND_ONE_MINUS_CONST_COLOR:
    case R_BLEND_ONE_MINUS_CONST_ALPHA:
        return R_BLEND_ZERO;
    default:
        return factor;
    }
}

}  // namespace

r_context_t::r_context_t(r_device_t* device) : device(device) {}

r_context_t::~r_context_t() = default;

bool r_context_t::make_current()
{
    device->current_context = this;
    return true;
}

bool r_context_t::is_current() const { return device->current_context == this; }

void r_context_t::reset_stats()
{
    for (uint32_t& counter : stats) counter = 0;
}

void r_context_t::render_state(c_item_t* item)
{
    resource_unit_u* unit = item ? item->unit : nullptr;
    // The type check must come before the static_cast below, since an item can carry another kind
    // of unit.
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &r_state_u::unit_descriptor)) {
        error("[gfx] render_state: no render state in '%s'", item ? item->get_name() : "(null)");
        return;
    }
    apply_render_state(static_cast<r_state_u*>(unit)->state);
}

void r_context_t::apply_render_state(const r_state_t& state)
{
    if (state.alpha_test)
        alpha_func(state.alpha_func, state.alpha_ref);
    else
        disable(R_CAP_ALPHA_TEST);

    if (state.blend) {
        // Starts true because a driver that does not know the query leaves it untouched; the
        // factors then pass unchanged.
        bool has_constants = true;
        query(R_QUERY_CONST_BLEND, &has_constants);
        if (has_constants)
            blend_func(state.blend_src, state.blend_dst);
        else
            blend_func(blend_without_constants(state.blend_src), blend_without_constants(state.blend_dst));
    } else {
        disable(R_CAP_BLEND);
    }

    color_mask(state.color_write[0], state.color_write[1], state.color_write[2], state.color_write[3]);

    if (state.cull)
        cull_mode(state.cull_face);
    else
        disable(R_CAP_CULL);

    // With the test off, the depth function, write mask and offset keep their earlier settings.
    if (state.depth_test) {
        depth_func(state.depth_func);
        depth_mask(state.depth_write);
        if (state.depth_offset)
            depth_offset(DEPTH_OFFSET_FACTOR, DEPTH_OFFSET_UNITS);
        else
            disable(R_CAP_DEPTH_OFFSET);
    } else {
        disable(R_CAP_DEPTH_TEST);
    }
}

}  // namespace zelvo

/*
 * Places four kinds of flare on a model and decides each frame whether each one draws. An attach
 * hangs the flare's node under the parent and then binds its state through set_states, which looks
 * up the flare's own class in the map. Blink flares run on a timer that update advances, while the
 * other three read a watched address at the moment of queue_render. A lit flare goes through
 * hand_over to the current world's batch, so nothing is drawn here directly.
 */
#include "game/render/flares/flares.h"

#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/model/model_template.h"
#include "game/world/items/current_world.h"
#include "game/world/items/hookup_map.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT> model_domain = {&model_template_u::unit_descriptor, false};

// With a null parent only the relative placement is written, so a node that already hung somewhere
// keeps that parent.
void hang(matrix_node_t* node, model_hookup_u* parent, const placement_t& placement)
{
    if (parent) node->set_parent(parent->get_placement_node());
    node->set_relative(placement);
}

// The class's value in the map, or null when there is no map or no entry.
const hookup_map_t::value_t* state_of(const hookup_map_t* states, const unit_descriptor_t* cls)
{
    return states ? states->find(cls) : nullptr;
}

// The absolute placement is taken at the call, so a flare whose parent moved this frame is handed
// over at the new spot. Without a current world the flare is dropped for the frame. The cast is
// unchecked and relies on model being a model_template_u, the class model_domain names.
void hand_over(unit_base_t* model, matrix_node_t* node, bool is_directional)
{
    base_ctrl_u* world = current_world();
    if (world) world->add_flare(static_cast<model_template_u*>(model), node->get_absolute(), is_directional);
}

// True means the caller must return at once, before hang or set_states has touched anything.
bool refuse_orphan(model_hookup_u* parent, const char* kind)
{
    if (parent) return false;
    error("[flare] A %s flare needs a parent to hang on; it is not attached.", kind);
    return true;
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(flare_blink_u, ZX_UNIT_ATTR(directional_flare, BOOL),
                           ZX_UNIT_ATTR(model, OWNED_UNIT, &model_domain), ZX_UNIT_ATTR(blink_delay_on, REAL),
                           ZX_UNIT_ATTR(blink_delay_off, REAL), ZX_UNIT_ATTR(blink_desync, REAL));
ZX_UNIT_DEFINE_OWN_DESTROY(flare_lamp_u, ZX_UNIT_ATTR(directional_flare, BOOL),
                           ZX_UNIT_ATTR(model, OWNED_UNIT, &model_domain));
ZX_UNIT_DEFINE_OWN_DESTROY(flare_traffic_u, ZX_UNIT_ATTR(active_state, UINT32),
                           ZX_UNIT_ATTR(model, OWNED_UNIT, &model_domain));
ZX_UNIT_DEFINE_OWN_DESTROY(flare_vehicle_u, ZX_UNIT_ATTR(directional_flare, BOOL), ZX_UNIT_ATTR(active_flag, UINT32),
                           ZX_UNIT_ATTR(model, OWNED_UNIT, &model_domain));

// The owned model goes with the attributes; the node lets go of its parent.
#define ZX_FLARE_DESTROY(X) \
    void X::destroy() \
    { \
        _destroy_attributes(unit_descriptor); \
        node_.set_parent(nullptr); \
        unit_parent_t::destroy(); \
    }
ZX_FLARE_DESTROY(flare_blink_u)
ZX_FLARE_DESTROY(flare_lamp_u)
ZX_FLARE_DESTROY(flare_traffic_u)
ZX_FLARE_DESTROY(flare_vehicle_u)
#undef ZX_FLARE_DESTROY

// --- blink ---

void flare_blink_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    hang(&node_, parent, placement);
    set_states(states);
}

void flare_blink_u::set_states(const hookup_map_t* states)
{
    timer_ = 0.0f;
    const hookup_map_t::value_t* value = state_of(states, &unit_descriptor);
    // Three cases: no entry enables, an entry holding null disables, and an entry holding any
    // address enables. The address itself is never read.
    is_disabled_ = value && !*value;
}

void flare_blink_u::update()
{
    timer_ += game_frame_seconds();
    if (is_lit_) {
        if (timer_ >= blink_delay_on) {
            is_lit_ = false;
            // Subtracting instead of zeroing carries the overshoot into the next phase, so the
            // rhythm does not drift with the frame rate: 0.51 against a delay of 0.5 leaves 0.01.
            timer_ -= blink_delay_on;
        }
    } else if (timer_ >= blink_delay_off) {
        timer_ -= blink_delay_off;
        // The cut is a head start on the lit phase. With blink_desync 0.2 and a draw of 0.5 the
        // timer gains 0.1, so a 0.5 s phase lasts 0.4 s.
        timer_ += v_rand() * blink_desync;
        is_lit_ = true;
    }
}

void flare_blink_u::queue_render()
{
    if (!is_disabled_ && is_lit_) hand_over(model, &node_, directional_flare);
}

// --- lamp ---

void flare_lamp_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    hang(&node_, parent, placement);
    set_states(states);
}

void flare_lamp_u::set_states(const hookup_map_t* states)
{
    const hookup_map_t::value_t* value = state_of(states, &unit_descriptor);
    // An entry holding null still counts as an entry and unbinds the lamp; only a missing entry
    // leaves watched_ alone.
    if (value) watched_ = static_cast<const uint8_t*>(*value);
}

void flare_lamp_u::queue_render()
{
    if (watched_ && *watched_) hand_over(model, &node_, directional_flare);
}

// --- traffic ---

void flare_traffic_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    if (refuse_orphan(parent, "traffic")) return;
    hang(&node_, parent, placement);
    set_states(states);
}

void flare_traffic_u::set_states(const hookup_map_t* states)
{
    watched_ = nullptr;
    const hookup_map_t::value_t* value = state_of(states, &unit_descriptor);
    if (value) watched_ = static_cast<const uint32_t*>(*value);
}

void flare_traffic_u::queue_render()
{
    // The whole word is compared, not its bits: state 3 does not light a lamp whose active_state
    // is 2.
    if (watched_ && *watched_ == active_state) hand_over(model, &node_, true);
}

// --- vehicle ---

void flare_vehicle_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    if (refuse_orphan(parent, "vehicle")) return;
    hang(&node_, parent, placement);
    set_states(states);
}

void flare_vehicle_u::set_states(const hookup_map_t* states)
{
    watched_ = nullptr;
    const hookup_map_t::value_t* value = state_of(states, &unit_descriptor);
    if (value) watched_ = static_cast<const uint32_t*>(*value);
}

void flare_vehicle_u::queue_render()
{
    if (watched_ && (*watched_ & active_flag)) hand_over(model, &node_, directional_flare);
}

}  // namespace zelvo

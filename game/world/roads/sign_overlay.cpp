/*
 * Turns what one board of a sign holds into a small model object hung at the overlay's place.
 * Attaching finds the sign in the state map, model_type picks the board field and the model file,
 * and the field becomes a look token that selects the variant to create. The content is read only
 * at that moment, so a later change to the sign's boards shows after another attach with the state
 * map.
 */
#include "game/world/roads/sign_overlay.h"

#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/world/items/def_tokens.h"
#include "game/world/items/hookup_map.h"
#include "game/world/roads/sign_item.h"
#include "zxcore/text/name_token.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(sign_overlay_u, ZX_UNIT_ATTR(model_type, UINT32), ZX_UNIT_ATTR(board_index, UINT32));

namespace {

// The order follows SIGN_DIRECTION_* and SIGN_ARROW_* less one, since 0 means none and has no
// entry: direction 3 reads entry 2, "south".
const char* const DIRECTION_LOOKS[] = {"north", "east", "south", "west"};
const char* const ARROW_LOOKS[] = {"left", "right", "straight"};

// The token of a look named by a table entry for a value of 1 and up; 0 for 0 or past it.
uint64_t table_token(const char* const* names, uint32_t count, uint32_t value)
{
    uint64_t token = 0;
    if (value == 0 || value > count || !string_to_token(&token, string(names[value - 1]))) return 0;
    return token;
}

uint64_t unit_token(const unit_ref_t<unit_t>& slot)
{
    uint64_t token = 0;
    if (!def_name_to_token(&token, slot.get())) return 0;
    return token;
}

}  // namespace

void sign_overlay_u::destroy()
{
    // The object goes first, then the node leaves its parent, while the overlay's own members are
    // still intact.
    release_object();
    node_.set_parent(nullptr);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void sign_overlay_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    node_.set_parent(parent ? parent->get_placement_node() : nullptr);
    node_.set_relative(placement);
    const hookup_map_t::value_t* value = states ? states->find(&sign_overlay_u::unit_descriptor) : nullptr;
    // Without a sign only the node has moved; an object from an earlier attach stays as it was.
    if (!value || !*value) return;
    release_object();
    object_ = create_object(static_cast<const sign_item_u*>(*value));
    if (object_) object_->attach(parent, placement, nullptr);
}

model_object_u* sign_overlay_u::create_object(const sign_item_u* sign) const
{
    if (board_index >= SIGN_BOARDS) return nullptr;
    const char* path = nullptr;
    uint64_t look = 0;
    switch (model_type) {
    case SIGN_OVERLAY_CITY_1:
        path = "/model/sign/overlay/city.pmd";
        look = unit_token(sign->board_cities_1[board_index]);
        break;
    case SIGN_OVERLAY_CITY_2:
        path = "/model/sign/overlay/city.pmd";
        look = unit_token(sign->board_cities_2[board_index]);
        break;
    case SIGN_OVERLAY_ROAD:
        path = "/model/sign/overlay/road.pmd";
        look = unit_token(sign->board_roads[board_index]);
        break;
    case SIGN_OVERLAY_DIRECTION:
        path = "/model/sign/overlay/dir.pmd";
        look = table_token(DIRECTION_LOOKS, 4, sign->get_direction(board_index));
        break;
    case SIGN_OVERLAY_ARROW:
        path = "/model/sign/overlay/arrow.pmd";
        look = table_token(ARROW_LOOKS, 3, sign->get_arrow(board_index));
        break;
    default: return nullptr;
    }
    // An empty board ends here, before its model description is asked for.
    if (look == 0) return nullptr;
    model_desc_u* desc = model_desc_obtain(string(path));
    if (!desc) return nullptr;
    const int index = desc->find_look(look);
    // find_look answers a negative index for a look the model lacks, so this test must precede the
    // unsigned cast below.
    if (index < 0) return nullptr;
    model_object_u* object = desc->create_object(uint32_t(index), 0, nullptr, false);
    if (!object) return nullptr;
    // This reference is the overlay's own; release_object() gives it up.
    object->add_ref();
    object->set_owned(true);
    create_model_packet_array(object);
    return object;
}

void sign_overlay_u::queue_render()
{
    if (object_ && object_->is_visible()) object_->queue_render();
}

void sign_overlay_u::release_object()
{
    model_object_u* old = object_;
    // The member is cleared before the release, so nothing that runs during it can reach the old
    // object through the overlay.
    object_ = nullptr;
    unit_base_t::release_owned(old);
}

}  // namespace zelvo

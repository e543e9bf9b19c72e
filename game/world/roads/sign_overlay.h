// Sign overlays: what a sign's boards show.
//
// A sign model declares overlays at its locators: units of class "sign_overlay" defined in
// unit files, which the model object clones and attaches at the locators. When attached, an
// overlay asks the state map for its sign (the value of the overlay class) and picks an
// overlay model and the look named after what its board holds, so that a board needs no
// text rendering: each overlay is one model object.
//
//   model_type  shows                              model                             look
//   0           city of text line 1 of the board   "/model/sign/overlay/city.pmd"    the city's token
//   1           city of text line 2                "/model/sign/overlay/city.pmd"    the city's token
//   2           road                               "/model/sign/overlay/road.pmd"    the road's token
//   3           compass direction                  "/model/sign/overlay/dir.pmd"     "north" ... "west"
//   4           arrow                              "/model/sign/overlay/arrow.pmd"   "left", "right", "straight"
//
// A unit's token is that of its name after the first "." (def_tokens.h). Any other
// model_type, a board_index above 2, an empty board slot, a direction or arrow of 0, a
// model that does not load or a look it lacks show nothing.
#pragma once

#include <cstdint>

#include "game/model/model_hookup.h"
#include "zxcore/geometry/matrix_node.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;
class sign_item_u;

// What an overlay shows (model_type).
enum : uint32_t {
    SIGN_OVERLAY_CITY_1 = 0,
    SIGN_OVERLAY_CITY_2 = 1,
    SIGN_OVERLAY_ROAD = 2,
    SIGN_OVERLAY_DIRECTION = 3,
    SIGN_OVERLAY_ARROW = 4,
};

// Class "sign_overlay", registered; attributes model_type and board_index (uint32, default
// 0). Cloned and owned by the sign model's object; it owns its own model object.
class sign_overlay_u : public model_hookup_u {
    ZX_UNIT(sign_overlay_u, model_hookup_u);

    // The placement node hangs under parent's at placement; then, when states maps the
    // overlay class to a sign, the overlay's object is made (the one before dropped) and
    // attached to parent at the same placement.
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // Nothing: an overlay has no state of its own.
    void set_states(const hookup_map_t*) override {}
    void update() override {}
    // Queues the overlay's object when it has one and it is in view.
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    model_object_u* get_object() const { return object_; }

    uint32_t model_type = 0;   // SIGN_OVERLAY_*
    uint32_t board_index = 0;  // the sign's board, 0..2

private:
    // The overlay's object for what board_index of sign holds, or null.
    model_object_u* create_object(const sign_item_u* sign) const;
    void release_object();

    model_object_u* object_ = nullptr;  // owned
    matrix_node_t node_;
};

}  // namespace zelvo

#pragma GCC visibility pop

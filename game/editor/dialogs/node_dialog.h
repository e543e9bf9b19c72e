// The road network node's property dialog ("Node Properties").
//
// Shows and stores the node's position and direction, its road name (an index into the
// world data's road list; the entry " " stands for none, 255), and the flags "Disable city
// arrow" and "Show road name in UI map"; shows the type and the controller's index of the
// items on its forward and backward sides ("None" for an empty side) and, in the frame's
// caption, the node's index and flag word. The road list holds at most the first 255 roads,
// each entry carrying its position in the list, since 255 means none.
#pragma once

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class node_item_u;

// The roads the road name list holds at most.
inline constexpr unsigned NODE_DIALOG_ROADS_MAX = 255;

class node_dialog_t : public editor_dialog_t {
public:
    explicit node_dialog_t(node_item_u* node) : target(node) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;

    node_item_u* target;
};

}  // namespace zelvo

#pragma GCC visibility pop

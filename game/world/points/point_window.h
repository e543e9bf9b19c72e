// The handler behind a window that a point opens.
//
// Mission, quest and service points open their windows from ".esc" files and hand
// themselves to the window's handler through a small interface of their own
// (mission_dialog_link.h, service_window_link.h); this finds the handler to cast.
#pragma once

#include "zxshared/entity/entity.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The handler entity of the window item, or null for a null item, an item that is no
// window, or a window without a handler.
entity_base_t* point_window_handler(c_item_t* window);

}  // namespace zelvo

#pragma GCC visibility pop

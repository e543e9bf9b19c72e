// The kinds of the editor's screen-space icons and their materials.
//
// The editor controller (edit_ctrl_unit.h) lays one icon a node, point item, cut plane,
// sign and selected node into its icon buffer each frame (edit_icons.cpp); the kind picks
// the icon's material under "/material/editor/".
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

enum edit_icon_kind_t : uint32_t {
    EDIT_ICON_SELECTED = 0,          // grabbed, hovered, or the end of an edge under construction
    EDIT_ICON_START = 1,             // a node that begins an item
    EDIT_ICON_START_NO_TRAFFIC = 2,  // the same on a road without traffic
    EDIT_ICON_PLAIN = 3,             // any other node
    EDIT_ICON_POINT = 4,             // a node of a point item
    EDIT_ICON_MISSION = 5,           // a node of a mission point
    EDIT_ICON_CUT = 6,               // a node of a cut plane
    EDIT_ICON_SIGN = 7,              // a sign of a road
    EDIT_ICON_HEIGHT = 8,            // a selected node
};
inline constexpr unsigned EDIT_ICON_KINDS = 9;

// The material path of a kind; "" for a value past the kinds.
const char* edit_icon_material(edit_icon_kind_t kind);

// The room of a city label's markup, terminator included.
inline constexpr unsigned EDIT_LABEL_TEXT_SIZE = 1024;
// The markup of a city's label on the width x height reference screen, for the city's node
// projected to view x and y (y up): the name in the big font, white, 50 units above the
// node and moved left by 3 units a character; cut to fit text.
void edit_city_label(char (&text)[EDIT_LABEL_TEXT_SIZE], const vec3_t& projected, int width, int height,
                     const char* name);

}  // namespace zelvo

#pragma GCC visibility pop

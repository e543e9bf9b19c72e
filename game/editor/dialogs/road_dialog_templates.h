// The templates of the road's dialogs and of the editor's own dialogs, as data, laid out
// like the item dialogs' (item_dialog_templates.h).
//
// Numbers and titles:
//   100 "Road Edge Properties"   104 "Signs Properties"   107 "Select Stamp"
//   108 "Find"                   111 "Editor Settings"
#pragma once

#include <vector>

#include "platform/dialog/dlg_template.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

enum road_dialog_template_t : int {
    ROAD_DIALOG_EDGE = 100,
    ROAD_DIALOG_SIGNS = 104,
    ROAD_DIALOG_SELECT_STAMP = 107,
    ROAD_DIALOG_FIND = 108,
    ROAD_DIALOG_SETTINGS = 111,
};

// The templates built so far, in number order.
std::vector<dlg_template_t> road_dialog_templates();

// Registers each template above that is not registered yet (a number already taken is
// left as it stands); false, logged, when one could not be registered.
bool road_dialog_templates_register();

}  // namespace zelvo

#pragma GCC visibility pop

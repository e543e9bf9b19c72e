// The templates of the item and node property dialogs, as data.
//
// Each template is laid out on the dialog grid: a label in column 0 names the field or
// fields beside it; groups frame what belongs together; OK, Cancel and (where the dialog
// offers it) "Use as defaults" sit on the last row. Controls that code addresses carry the
// ids the dialog classes use; plain labels take ids from ITEM_DIALOG_LABEL_IDS on, which no
// code addresses.
//
// Numbers and titles:
//   101 "Prefab Edge Properties" (the full form)   102 "Node Properties"
//   103 "Prefab Edge Properties" (the quick form)  105 "Model Item Properties"
//   109 "Misc Item Properties"                     110 "Buildings Edge Properties"
//   112 "Mover Properties"                         114 "Mission point Item Properties"
//   115 "City Item Properties"                     116 "Quest Properties"
//   117 "No Weather Item Properties"
#pragma once

#include <vector>

#include "platform/dialog/dlg_template.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

enum item_dialog_template_t : int {
    ITEM_DIALOG_PREFAB_FULL = 101,
    ITEM_DIALOG_NODE = 102,
    ITEM_DIALOG_PREFAB_QUICK = 103,
    ITEM_DIALOG_MODEL = 105,
    ITEM_DIALOG_MISC = 109,
    ITEM_DIALOG_BUILDINGS = 110,
    ITEM_DIALOG_MOVER = 112,
    ITEM_DIALOG_MISSION_POINT = 114,
    ITEM_DIALOG_CITY = 115,
    ITEM_DIALOG_QUEST = 116,
    ITEM_DIALOG_NO_WEATHER = 117,
};

// The first id of the plain labels.
inline constexpr int ITEM_DIALOG_LABEL_IDS = 1200;

// Every template above, in number order.
std::vector<dlg_template_t> item_dialog_templates();

// Registers each template above that is not registered yet (a number already taken is
// left as it stands); false, logged, when one could not be registered.
bool item_dialog_templates_register();

}  // namespace zelvo

#pragma GCC visibility pop

/*
 * Builds the item and node property dialogs in code and hands them to the dialog registry. Each
 * builder creates a layout_t with the dialog's number and title, adds controls by row and column,
 * and returns the finished template with take(). item_dialog_templates() collects the results, and
 * item_dialog_register_all() then registers those whose number is not yet in use. The control ids
 * written here are the contract with the dialog classes, which read and write their controls by
 * the same numbers, so an id must change in both places together.
 */
#include "game/editor/dialogs/item_dialog_templates.h"

#include <string>

#include "game/editor/dialogs/item_dialog_layout.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

// Combo ids 1022 to 1024 and the edits 1000 and 1001 show one node of the prefab at a time, the
// one chosen in 1021. The look has 1030, as 1020 to 1029 all belong to other combos.
dlg_template_t prefab_full()
{
    layout_t l(ITEM_DIALOG_PREFAB_FULL, "Prefab Edge Properties");
    l.combo("Prefab model", 1020, 0);
    l.combo("Prefab look", 1030, 1);
    // Rows given with a group index count from 0 again inside that frame, so row 0 of the terrain
    // group is separate from row 0 of the dialog.
    const int terrain = l.group("Terrain", 2, 0);
    l.combo("Node #", 1021, 0, terrain);
    l.label("Quad Count", 1, 0, terrain);
    l.edit(1000, 1, 1, terrain);
    l.label("Profile coef.", 2, 0, terrain);
    l.edit(1001, 2, 1, terrain);
    l.combo("Terrain shader", 1022, 3, terrain);
    l.combo("Terrain profile", 1023, 4, terrain);
    l.combo("Vegetation", 1024, 5, terrain);
    l.label("Y rotation", 3, 0);
    l.edit(1002, 3, 1);
    l.label("Z rotation", 4, 0);
    l.edit(1003, 4, 1);
    l.label("Origin", 5, 0);
    l.edit(1004, 5, 1);
    const int lights = l.group("Traffic lights", 6, 0);
    // The ids run from 1025 for node 0 to 1028 for node 3; a fifth box would take 1029, which is
    // the distance type.
    for (int k = 0; k < 4; ++k) {
        const std::string caption = "Node " + std::to_string(k);
        l.combo(caption.c_str(), 1025 + k, k, lights);
    }
    l.check(1130, "Use traffic light", 7, 0);
    l.check(1131, "No Boundary", 7, 1);
    l.check(1132, "Show in ui map", 8, 0);
    l.check(1133, "State Border", 8, 1);
    l.combo("Distance type", 1029, 9);
    l.closing(10, true);
    return l.take();
}

dlg_template_t node()
{
    layout_t l(ITEM_DIALOG_NODE, "Node Properties");
    // The frame has id 900 so that the node dialog can write the node's index and flags into its
    // caption when it opens.
    const int node = l.group("", 0, 0, 900);
    // One call makes three edits with consecutive ids: 1000 to 1002 for the position, and 1003 to
    // 1005 for the direction below.
    l.edits("Position", 1000, 3, 0, node);
    l.edits("Direction", 1003, 3, 1, node);
    const int forward = l.group("Forward Edge", 1, 0);
    l.label("Type", 0, 0, forward);
    l.edit(1006, 0, 1, forward, true);
    l.label("Index", 0, 2, forward);
    l.edit(1007, 0, 3, forward, true);
    const int backward = l.group("Backward Edge", 2, 0);
    l.label("Type", 0, 0, backward);
    l.edit(1008, 0, 1, backward, true);
    l.label("Index", 0, 2, backward);
    l.edit(1009, 0, 3, backward, true);
    l.combo("Road name", 1020, 3);
    l.check(1130, "Disable city arrow", 4, 0);
    l.check(1131, "Show road name in UI map", 5, 0);
    l.closing(6, false);
    return l.take();
}

dlg_template_t prefab_quick()
{
    layout_t l(ITEM_DIALOG_PREFAB_QUICK, "Prefab Edge Properties");
    l.combo("Prefab model", 1020, 0);
    l.combo("Prefab look", 1021, 1);
    l.combo("Origin", 1022, 2);
    // The Y rotation is edit 1001 and the Z rotation 1000, the reverse of their order on screen;
    // the quick dialog reads them by these ids.
    l.label("Rotation Y", 3, 0);
    l.edit(1001, 3, 1);
    l.label("Rotation Z", 4, 0);
    l.edit(1000, 4, 1);
    l.closing(5, true);
    return l.take();
}

dlg_template_t model()
{
    layout_t l(ITEM_DIALOG_MODEL, "Model Item Properties");
    l.edits("Position", 1000, 3, 0);
    l.edits("Rotation", 1003, 3, 1);
    l.edits("Scale", 1006, 3, 2);
    l.combo("Model", 1020, 3);
    l.combo("Variant", 1021, 4);
    l.combo("Distance type :", 1022, 5);
    l.closing(6, true);
    return l.take();
}

dlg_template_t misc()
{
    layout_t l(ITEM_DIALOG_MISC, "Misc Item Properties");
    l.combo("Services type", 1020, 0);
    l.closing(1, false);
    return l.take();
}

dlg_template_t buildings()
{
    layout_t l(ITEM_DIALOG_BUILDINGS, "Buildings Edge Properties");
    const int scheme = l.group("Buildings scheme", 0, 0);
    l.combo(nullptr, 1020, 0, scheme);
    const int first = l.group("First Building", 1, 0);
    l.combo(nullptr, 1021, 0, first);
    l.combo("Look :", 1022, 1, first);
    l.text(902, 2, 0);
    l.label("Rnd seed", 3, 0);
    l.edit(1000, 3, 1);
    l.combo("Distance type", 1023, 4);
    l.check(1130, "No Acc", 5, 0);
    l.closing(6, true);
    return l.take();
}

dlg_template_t mover()
{
    layout_t l(ITEM_DIALOG_MOVER, "Mover Properties");
    l.combo("Mover model", 1020, 0);
    l.label("Speed", 1, 0);
    l.edit(1000, 1, 1);
    l.label("Delay at end", 2, 0);
    l.edit(1001, 2, 1);
    // The check box ids 1130 to 1134 follow the order of the mover dialog's flag table, so
    // reordering one means reordering the other.
    l.check(1130, "Active during day", 3, 0);
    l.check(1131, "Active during night", 3, 1);
    l.check(1132, "Bounce at end", 4, 0);
    l.check(1133, "Follow dir", 4, 1);
    l.check(1134, "Use curved path", 5, 0);
    l.combo("Distance type", 1021, 6);
    l.button(1050, "Append node", 7, 0);
    l.button(1051, "Remove last node", 7, 1);
    l.closing(8, false);
    return l.take();
}

dlg_template_t one_list(int id, const char* title, const char* caption)
{
    layout_t l(id, title);
    l.combo(caption, 1020, 0);
    l.closing(1, false);
    return l.take();
}

dlg_template_t city()
{
    layout_t l(ITEM_DIALOG_CITY, "City Item Properties");
    l.combo("City", 1020, 0);
    l.label("Width", 1, 0);
    l.edit(1000, 1, 1);
    l.label("Height", 2, 0);
    l.edit(1001, 2, 1);
    l.closing(3, false);
    return l.take();
}

dlg_template_t quest()
{
    layout_t l(ITEM_DIALOG_QUEST, "Quest Properties");
    l.combo("Quest", 1020, 0);
    l.button(1050, "Append node", 1, 0);
    l.button(1051, "Remove last node", 1, 1);
    l.closing(2, false);
    return l.take();
}

dlg_template_t no_weather()
{
    layout_t l(ITEM_DIALOG_NO_WEATHER, "No Weather Item Properties");
    l.label("Width", 0, 0);
    l.edit(1000, 0, 1);
    l.label("Height", 1, 0);
    l.edit(1001, 1, 1);
    l.closing(2, false);
    return l.take();
}

}  // namespace

std::vector<dlg_template_t> item_dialog_templates()
{
    std::vector<dlg_template_t> all;
    all.push_back(prefab_full());
    all.push_back(node());
    all.push_back(prefab_quick());
    all.push_back(model());
    all.push_back(misc());
    all.push_back(buildings());
    all.push_back(mover());
    all.push_back(one_list(ITEM_DIALOG_MISSION_POINT, "Mission point Item Properties", "Company"));
    all.push_back(city());
    all.push_back(quest());
    all.push_back(no_weather());
    return all;
}

bool item_dialog_register_all(const std::vector<dlg_template_t>& templates)
{
    bool is_ok = true;
    for (const dlg_template_t& t : templates) {
        // Skipping known numbers also lets the registration run again without reporting errors for
        // templates that are already there.
        if (dlg_template_find(t.id)) continue;
        // A failure is logged and remembered, but the loop goes on, so one bad template does not
        // keep the later ones out.
        if (!dlg_template_register(t)) {
            error("[edit] the dialog template %d cannot be registered", t.id);
            is_ok = false;
        }
    }
    return is_ok;
}

bool item_dialog_templates_register()
{
    return item_dialog_register_all(item_dialog_templates());
}

}  // namespace zelvo

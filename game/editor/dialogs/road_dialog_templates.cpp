/*
 * Builds the road and editor dialogs as template data: each builder fills a layout_t with captions
 * and control ids placed by row and column, then hands the result over with take().
 * road_dialog_templates() collects the five results and road_dialog_templates_register() passes
 * them on for registration. The ids are the contract with the dialog classes, which find their
 * controls by number alone, so an id changed here must change there too. Ids need to be distinct
 * only within one template: 1051 is "Reset Stamps" in one and "Remove" in another.
 */
#include "game/editor/dialogs/road_dialog_templates.h"

#include <iterator>

#include "game/editor/dialogs/item_dialog_layout.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

// A label in column 0 with the left control in column 1 and the right one in column 2.
void pair_combo(layout_t& l, const char* caption, int left, int right, int row)
{
    l.label(caption, row, 0);
    l.combo_at(left, row, 1);
    l.combo_at(right, row, 2);
}

void pair_edit(layout_t& l, const char* caption, int left, int right, int row)
{
    l.label(caption, row, 0);
    l.edit(left, row, 1);
    l.edit(right, row, 2);
}

// Two halves side by side: the side fields (a label, then left and right) in columns 0
// to 2; the road's own lists, the option groups and the check boxes in columns 3 and 4.
dlg_template_t road_edge()
{
    layout_t l(ROAD_DIALOG_EDGE, "Road Edge Properties");
    l.label("Left", 0, 1);
    l.label("Right", 0, 2);
    // Row 0 holds the side headings, so the fields start at row 1. The six combos take rows 1 to
    // 6, the six edits rows 7 to 12, and the distance type row 13, just above the buttons in row
    // 14. A field added to either table moves the rows after it, but not the buttons.
    int row = 1;
    const struct {
        const char* caption;
        int left, right;
    } combos[] = {{"Railing", 1022, 1026},        {"Model", 1023, 1027},      {"Terrain Shader", 1024, 1025},
                  {"Terrain profile", 1028, 1029}, {"Vegetation", 1030, 1031}, {"Sidewalk", 1033, 1034}};
    for (const auto& c : combos) pair_combo(l, c.caption, c.left, c.right, row++);
    const struct {
        const char* caption;
        int left, right;
    } edits[] = {{"Quad Count", 1000, 1002},     {"Profile coef.", 1001, 1003}, {"Road height offset", 1004, 1005},
                 {"Railing offset", 1006, 1007}, {"Model offset", 1008, 1009},  {"Model dist", 1011, 1010}};
    // The left id comes first in each entry, but it is not always the lower one: "Model dist" has
    // 1011 on the left and 1010 on the right, as in SIDE_IDS of the road dialog.
    for (const auto& e : edits) pair_edit(l, e.caption, e.left, e.right, row++);
    l.label("Distance type", row, 0);
    l.combo_at(1035, row, 1);

    const struct {
        const char* caption;
        int id;
    } lists[] = {{"Road type", 1020}, {"Road shader", 1021}, {"Center shader", 1032}};
    for (int k = 0; k < 3; ++k) {
        l.label(lists[k].caption, k, 3);
        l.combo_at(lists[k].id, k, 4);
    }
    // The option groups, left in column 3 and right in column 4, one radio group each.
    const struct {
        const char* caption;
        // A 0 ends the ids of a group that has only three options.
        int ids[4];
        const char* labels[4];
        // A nonzero id makes the group's caption addressable. Only the right "Sidewalk size" needs
        // one: the road dialog renames control 900 to "Quad size" for the kind "Terrain".
        int caption_id;
    } groups[] = {
        {"Noise power", {1092, 1091, 1090, 0}, {"100%", "50%", "0%", nullptr}, 0},
        {"Noise power", {1095, 1094, 1093, 0}, {"100%", "50%", "0%", nullptr}, 0},
        {"Transition", {1098, 1097, 1096, 0}, {"16", "8", "4", nullptr}, 0},
        {"Transition", {1101, 1100, 1099, 0}, {"16", "8", "4", nullptr}, 0},
        {"Sidewalk size", {1106, 1107, 1105, 1112}, {"8 m", "12 m", "2 m", "0 m"}, 0},
        {"Sidewalk size", {1109, 1110, 1108, 1111}, {"8 m", "12 m", "2 m", "0 m"}, 900},
    };
    for (size_t g = 0; g < std::size(groups); ++g) {
        const auto& o = groups[g];
        // Even entries go to column 3 and odd ones to column 4, with a new row for each pair:
        // entry 5 lands in row 3 + 5/2 = 5, column 3 + 5%2 = 4. The table must therefore keep its
        // left, right order.
        const int frame = l.group(o.caption, 3 + int(g / 2), 3 + int(g % 2), o.caption_id);
        // Each group gets its own radio number, 1 to 6, so that a choice in one does not clear
        // another; the road kind below takes 7.
        for (int k = 0; k < 4 && o.ids[k]; ++k) l.radio(o.ids[k], o.labels[k], int(g) + 1, 0, k, frame);
    }
    const int kind = l.group("Road kind", 6, 3);
    l.radio(1102, "Road", 7, 0, 0, kind);
    l.radio(1103, "City road", 7, 0, 1, kind);
    l.radio(1104, "Terrain", 7, 0, 2, kind);
    l.check(1130, "Invert railing (left)", 7, 3);
    l.check(1131, "Invert railing (right)", 7, 4);
    l.check(1133, "Shift models (left)", 8, 3);
    l.check(1132, "Shift models (right)", 8, 4);
    l.check(1134, "No Traffic", 9, 3);
    l.check(1135, "Half road step", 9, 4);
    l.check(1136, "Show in ui map", 10, 3);
    l.check(1137, "No speed signs", 10, 4);
    l.check(1138, "No Boundary", 11, 3);
    l.check(1139, "No random sign", 11, 4);
    l.button(1051, "Reset Stamps", 12, 3);
    l.button(891, "Edit Signs", 12, 4);
    l.button(1, "OK", 14, 0);
    l.button(2, "Cancel", 14, 1);
    l.button(890, "Use as defaults", 14, 2);
    return l.take();
}

// The radio ids of each group run without gaps in the order of the stored values, because the
// signs dialog computes the value from the id: "Right" is 1097, and 1097 - 1095 = 2. Inserting an
// option in the middle would change the meaning of stored signs.
dlg_template_t signs()
{
    layout_t l(ROAD_DIALOG_SIGNS, "Signs Properties");
    l.label("Signs", 0, 0);
    l.add_list(1070, 0, 1);
    l.button(1050, "Add", 1, 0);
    l.button(1051, "Remove", 1, 1);
    l.combo("Model", 1020, 2);
    l.label("Position coef", 3, 0);
    l.edit(1002, 3, 1);
    l.label("Height", 4, 0);
    l.edit(1001, 4, 1);
    l.label("Side Offset", 5, 0);
    l.edit(1000, 5, 1);
    const int boards = l.group("Additional board information", 6, 0);
    l.radio(1092, "#1", 1, 0, 0, boards);
    l.radio(1093, "#2", 1, 0, 1, boards);
    l.radio(1094, "#3", 1, 0, 2, boards);
    // Row 0 of the frame is taken by the board radios, so the combos for the chosen board start at
    // row 1.
    l.combo("Text #1", 1021, 1, boards);
    l.combo("Text #2", 1022, 2, boards);
    l.combo("Road", 1023, 3, boards);
    const int arrow = l.group("Arrow", 7, 0);
    const char* const arrows[] = {"None", "Left", "Right", "Straight"};
    for (int k = 0; k < 4; ++k) l.radio(1095 + k, arrows[k], 2, 0, k, arrow);
    const int direction = l.group("Direction", 8, 0);
    const char* const directions[] = {"None", "N", "E", "S", "W"};
    for (int k = 0; k < 5; ++k) l.radio(1099 + k, directions[k], 3, 0, k, direction);
    // There is no "Cancel", since the signs dialog writes each edit into the sign as it is made.
    l.button(1, "Close", 9, 0);
    return l.take();
}

dlg_template_t select_stamp()
{
    layout_t l(ROAD_DIALOG_SELECT_STAMP, "Select Stamp");
    l.label("Stamp template", 0, 0);
    l.label("Stamp shader", 0, 1);
    l.add_list(1070, 1, 0);
    l.add_list(1071, 1, 1);
    l.button(1, "OK", 2, 0);
    return l.take();
}

dlg_template_t find()
{
    layout_t l(ROAD_DIALOG_FIND, "Find");
    l.label("Edge index", 0, 0);
    l.edit(1000, 0, 1);
    l.label("Node idex", 1, 0);
    l.edit(1001, 1, 1);
    l.combo("City", 1020, 2);
    l.button(1, "Find", 3, 0);
    l.button(2, "Cancel", 3, 1);
    return l.take();
}

// Controls that name a frame are placed by row and column inside it, which is why the rows start
// again at 0 in "Sky"; the last three controls use the dialog's own grid.
dlg_template_t settings()
{
    layout_t l(ROAD_DIALOG_SETTINGS, "Editor Settings");
    const int light = l.group("Light environment:", 0, 0);
    l.combo("Hour", 1020, 0, light);
    l.button(1053, "Diffuse color", 1, 0, light);
    l.button(1054, "Ambient color", 1, 1, light);
    l.button(1051, "Reload sun.def", 2, 0, light);
    l.button(1052, "Save sun.def", 2, 1, light);
    const int sky = l.group("Sky", 1, 0);
    l.combo("Skybox texture", 1022, 0, sky);
    l.label("Fog density", 1, 0, sky);
    l.edit(1000, 1, 1, sky);
    l.button(1055, "Fog color", 2, 0, sky);
    l.button(1056, "Save fog.def", 2, 1, sky);
    l.check(1130, "Show map", 2, 0);
    l.button(1050, "Background Color", 2, 1);
    l.button(1, "Close", 3, 0);
    return l.take();
}

}  // namespace

std::vector<dlg_template_t> road_dialog_templates()
{
    std::vector<dlg_template_t> all;
    all.push_back(road_edge());
    all.push_back(signs());
    all.push_back(select_stamp());
    all.push_back(find());
    all.push_back(settings());
    return all;
}

bool road_dialog_templates_register()
{
    return item_dialog_register_all(road_dialog_templates());
}

}  // namespace zelvo

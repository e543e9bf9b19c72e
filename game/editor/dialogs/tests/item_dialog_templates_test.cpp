// The item dialogs' templates: numbers, titles and the controls that the dialogs address.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/editor/dialogs/item_dialog_templates.h"

namespace zelvo {
namespace {

// The first control with the id, or null. The pointer leads into the template's own list, so the
// template must outlive it.
const dlg_control_template_t* control(const dlg_template_t& t, int id)
{
    for (const dlg_control_template_t& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(item_dialog_templates, each_template_carries_its_title_and_the_controls_its_dialog_uses)
{
    // The ids are kept in sets, so the order of the controls within a template does not matter to
    // the comparison.
    struct case_t {
        int id;
        const char* title;
        std::set<int> edits, combos, checks, buttons;
    };
    // The rows stand in the order in which item_dialog_templates() returns the templates, because
    // the loop pairs them by index. A new template needs its row at the same place.
    const case_t cases[] = {
        {101, "Prefab Edge Properties", {1000, 1001, 1002, 1003, 1004},
         {1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030}, {1130, 1131, 1132, 1133}, {1, 2, 890}},
        {102, "Node Properties", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}, {1020}, {1130, 1131},
         {1, 2}},
        {103, "Prefab Edge Properties", {1000, 1001}, {1020, 1021, 1022}, {}, {1, 2, 890}},
        {105, "Model Item Properties", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}, {1020, 1021, 1022}, {},
         {1, 2, 890}},
        {109, "Misc Item Properties", {}, {1020}, {}, {1, 2}},
        {110, "Buildings Edge Properties", {1000}, {1020, 1021, 1022, 1023}, {1130}, {1, 2, 890}},
        {112, "Mover Properties", {1000, 1001}, {1020, 1021}, {1130, 1131, 1132, 1133, 1134}, {1, 2, 1050, 1051}},
        {114, "Mission point Item Properties", {}, {1020}, {}, {1, 2}},
        {115, "City Item Properties", {1000, 1001}, {1020}, {}, {1, 2}},
        {116, "Quest Properties", {}, {1020}, {}, {1, 2, 1050, 1051}},
        {117, "No Weather Item Properties", {1000, 1001}, {}, {}, {1, 2}},
    };
    const std::vector<dlg_template_t> all = item_dialog_templates();
    // Fatal on purpose: the loop runs over the templates and indexes the cases, so a longer list
    // would read past the table.
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        const case_t& c = cases[i];
        const dlg_template_t& t = all[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(t.id, c.id);
        EXPECT_EQ(t.title, c.title);
        const std::pair<const std::set<int>*, dlg_control_kind_t> kinds[] = {
            {&c.edits, DLG_EDIT}, {&c.combos, DLG_COMBO}, {&c.checks, DLG_CHECK}, {&c.buttons, DLG_BUTTON}};
        for (const auto& [ids, kind] : kinds) {
            std::set<int> found;
            // Ids from ITEM_DIALOG_LABEL_IDS upwards are left out, so a row names only the
            // controls below that number.
            for (const dlg_control_template_t& k : t.controls)
                if (k.kind == kind && k.id < ITEM_DIALOG_LABEL_IDS) found.insert(k.id);
            EXPECT_EQ(found, *ids) << dlg_control_kind_name(kind);
        }
    }
}

TEST(item_dialog_templates, labels_name_the_fields_and_the_node_edges_are_read_only)
{
    const std::vector<dlg_template_t> all = item_dialog_templates();
    std::set<std::string> labels;
    // Index 1 is template 102, by the order of the table above; likewise 3 is 105 and 4 is 109.
    // The set drops repeats, so a count of 1 means that the text occurs, not that it occurs once.
    for (const dlg_control_template_t& c : all[1].controls) labels.insert(c.text);
    for (const char* label : {"Position", "Direction", "Forward Edge", "Backward Edge", "Road name",
                              "Disable city arrow", "Show road name in UI map"})
        EXPECT_EQ(labels.count(label), 1u) << label;
    for (int id : {1006, 1007, 1008, 1009}) EXPECT_TRUE(control(all[1], id)->is_read_only) << id;
    EXPECT_EQ(control(all[4], 1)->text, "OK");
    EXPECT_EQ(control(all[3], 890)->text, "Use as defaults");
}

TEST(item_dialog_templates, registering_fills_the_missing_numbers_and_keeps_those_taken)
{
    // The registry outlives a test, so it is emptied first and again at the end, or the "own"
    // template would be found by later tests.
    dlg_template_clear();
    dlg_template_t own;
    own.id = 109;
    own.title = "own";
    ASSERT_TRUE(dlg_template_register(own));
    EXPECT_TRUE(item_dialog_templates_register());
    EXPECT_TRUE(item_dialog_templates_register()) << "a second time registers nothing and fails nothing";
    EXPECT_EQ(dlg_template_find(109)->title, "own");
    // Number 109 is missing from this list because its title was checked just above. 106 and 113
    // have no item template, and registering must not invent them.
    for (int id : {101, 102, 103, 105, 110, 112, 114, 115, 116, 117}) EXPECT_NE(dlg_template_find(id), nullptr) << id;
    for (int id : {106, 113}) EXPECT_EQ(dlg_template_find(id), nullptr) << id;
    dlg_template_clear();
}

}  // namespace
}  // namespace zelvo

// Dialog templates: what a dialog holds, as data.
//
// A template describes one dialog box: its number, its title and its controls in order.
// Each control has an id (the number the program addresses it by), a kind, its initial
// text, for radio buttons the group that a click keeps exclusive, whether it starts
// disabled or read-only, and its place on the dialog's grid (row and column, counted from
// the top left; a backend that lays out real widgets uses it, the model does not). A
// control may sit in a group listed before it: the group frames its members, whose rows
// and columns then count inside the group.
//
// Templates are kept in one registry by number. The program (or a test) registers each
// template once; a second registration of the same number is refused. A run of a number
// that was never registered fails with -1, as a template that cannot be loaded does.
// Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

enum dlg_control_kind_t {
    DLG_LABEL,   // static text
    DLG_GROUP,   // a frame with a caption around other controls
    DLG_EDIT,    // a one-line text field
    DLG_COMBO,   // a drop-down list of entries
    DLG_LIST,    // a list box of entries
    DLG_RADIO,   // a radio button of its radio group
    DLG_CHECK,   // a check box
    DLG_BUTTON,  // a push button
};

// The kind's name as the log shows it ("label", "edit", ...).
const char* dlg_control_kind_name(dlg_control_kind_t kind);

struct dlg_control_template_t {
    int id = 0;
    dlg_control_kind_t kind = DLG_LABEL;
    std::string text;
    int radio_group = 0;      // radios with the same group exclude each other
    bool is_disabled = false;
    bool is_read_only = false;  // an edit, combo or list that the user cannot change
    int row = 0;
    int column = 0;
    int group_id = 0;  // the group control it sits in; 0: the dialog itself
};

struct dlg_template_t {
    int id = 0;
    std::string title;
    std::vector<dlg_control_template_t> controls;
};

// Enters a copy of the template. False, logged, for a number already registered, a
// template that names one control id twice, or a control that sits in what is not a
// group listed before it.
bool dlg_template_register(const dlg_template_t& dialog);
// The registered template of that number, or null. The pointer stays valid until the
// template is withdrawn.
const dlg_template_t* dlg_template_find(int id);
// Withdraws one template (false when there was none), or every template.
bool dlg_template_unregister(int id);
void dlg_template_clear();

}  // namespace zelvo

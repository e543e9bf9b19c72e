// The row-by-row builder of the editor dialogs' templates (item_dialog_templates.h).
#pragma once

#include <utility>
#include <vector>

#include "game/editor/dialogs/item_dialog_templates.h"
#include "platform/dialog/dlg_template.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// Builds one template row by row.
class layout_t {
public:
    layout_t(int id, const char* title)
    {
        t_.id = id;
        t_.title = title;
    }

    // A plain label.
    void label(const char* text, int row, int column, int group = 0)
    {
        add(next_label_++, DLG_LABEL, text, row, column, group);
    }
    // A label whose text code sets.
    void text(int id, int row, int column, int group = 0) { add(id, DLG_LABEL, "", row, column, group); }
    // A group frame; its caption is a plain text, or code sets it when id is given.
    int group(const char* caption, int row, int column, int id = 0)
    {
        const int gid = id ? id : next_label_++;
        add(gid, DLG_GROUP, caption, row, column, 0);
        return gid;
    }
    void edit(int id, int row, int column, int group = 0, bool is_read_only = false)
    {
        add(id, DLG_EDIT, "", row, column, group);
        t_.controls.back().is_read_only = is_read_only;
    }
    // A label in column 0 and n edits with consecutive ids beside it.
    void edits(const char* caption, int first_id, int n, int row, int group = 0)
    {
        label(caption, row, 0, group);
        for (int i = 0; i < n; ++i) edit(first_id + i, row, 1 + i, group);
    }
    void combo(const char* caption, int id, int row, int group = 0)
    {
        if (caption) label(caption, row, 0, group);
        add(id, DLG_COMBO, "", row, caption ? 1 : 0, group);
    }
    // A list box.
    void add_list(int id, int row, int column, int group = 0) { add(id, DLG_LIST, "", row, column, group); }
    // A combo without a label, at the column.
    void combo_at(int id, int row, int column, int group = 0) { add(id, DLG_COMBO, "", row, column, group); }
    void check(int id, const char* caption, int row, int column = 0, int group = 0)
    {
        add(id, DLG_CHECK, caption, row, column, group);
    }
    void button(int id, const char* caption, int row, int column, int group = 0)
    {
        add(id, DLG_BUTTON, caption, row, column, group);
    }
    // A radio button of the radio group.
    void radio(int id, const char* caption, int radio_group, int row, int column, int group = 0)
    {
        add(id, DLG_RADIO, caption, row, column, group);
        t_.controls.back().radio_group = radio_group;
    }
    // OK, Cancel and, when asked, "Use as defaults" on one row.
    void closing(int row, bool has_defaults)
    {
        button(1, "OK", row, 0);
        button(2, "Cancel", row, 1);
        if (has_defaults) button(890, "Use as defaults", row, 2);
    }

    dlg_template_t take() { return std::move(t_); }

private:
    void add(int id, dlg_control_kind_t kind, const char* text, int row, int column, int group)
    {
        dlg_control_template_t c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.row = row;
        c.column = column;
        c.group_id = group;
        t_.controls.push_back(std::move(c));
    }

    dlg_template_t t_;
    int next_label_ = ITEM_DIALOG_LABEL_IDS;
};

// Registers the templates whose numbers are free (a number taken is left alone); false,
// logged, when one cannot be registered.
bool item_dialog_register_all(const std::vector<dlg_template_t>& templates);

}  // namespace zelvo

#pragma GCC visibility pop

// What the item and node property dialogs share: running one under the cursor rule, the
// world data their lists come from, and the entries made from it.
//
// A list of the world data shows one entry per record, in the list's order, carrying the
// record's index in that list as its data; the dialog then selects the entry whose data
// is the field's value (a value that no entry carries leaves the box without selection,
// and storing then leaves the field alone).
#pragma once

#include <cstdint>
#include <string>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/unit_directory.h"

namespace zelvo {
class c_item_t;
class unit_base_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class model_desc_u;
class resource_server_u;

// Registers the dialog templates when they are not yet, shows the cursor while the dialog
// runs modally and answers its result.
int32_t run_item_dialog(editor_dialog_t& dialog);

// The world data of the current controller's world, or null without one.
resource_server_u* item_dialog_world_data();

// The name of a resource's item ("/model/prefab/x.pmd"), empty for none.
std::string item_dialog_resource_name(const c_item_t* item);
// A material's name in a list: its path after the last "/", "notfound.mat" for none.
std::string item_dialog_material_name(const c_item_t* item);
// The text with its "@@key@@" parts translated through the language pack.
std::string item_dialog_translated(const char* text);

// Adds one entry per look of the descriptor (the look's name token as text, the look
// number as data) and answers how many; none for a null descriptor.
uint32_t item_dialog_add_looks(editor_dialog_t& dialog, int id, model_desc_u* descriptor);

// The position of the unit in the list, or UINT32_MAX when it is not there (or null).
uint32_t item_dialog_unit_index(const owned_units_t& units, const unit_base_t* unit);

// Whether two arrays of n values differ.
template <class T>
bool item_dialog_differs(const T* a, const T* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return true;
    return false;
}

}  // namespace zelvo

#pragma GCC visibility pop

/*
 * Gives the property dialogs their shared way to run and turns world data into list texts and
 * indices. The text helpers return their own strings and replace missing names with a fallback, so
 * a list can add an entry for each record and keep its data equal to the record's index.
 */
#include "game/editor/dialogs/item_dialog_support.h"

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/editor/dialogs/road_dialog_templates.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/world/items/current_world.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/text/name_token.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

// Both template sets are registered first because the dialog may come from either one; do_modal
// fails for a template it cannot run.
int32_t run_item_dialog(editor_dialog_t& dialog)
{
    item_dialog_templates_register();
    road_dialog_templates_register();
    cursor_shown_t cursor;
    return dialog.do_modal();
}

resource_server_u* item_dialog_world_data()
{
    base_ctrl_u* world = current_world();
    // The cast is unchecked and relies on the current world's resource server being a
    // resource_server_u.
    return world ? static_cast<resource_server_u*>(world->resource_server) : nullptr;
}

std::string item_dialog_resource_name(const c_item_t* item)
{
    const char* name = item ? item->get_name() : nullptr;
    return name ? name : "";
}

std::string item_dialog_material_name(const c_item_t* item)
{
    const std::string path = item_dialog_resource_name(item);
    if (path.empty()) return "notfound.mat";
    const size_t slash = path.rfind('/');
    // "/material/road/a.mat" becomes "a.mat"; a name without '/' is kept whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string item_dialog_translated(const char* text)
{
    if (!text) return "";
    const char* translated = lcl_translate(text, nullptr, 0);
    // Falls back to the untranslated text when the lookup answers null.
    return translated ? translated : text;
}

uint32_t item_dialog_add_looks(editor_dialog_t& dialog, int id, model_desc_u* descriptor)
{
    if (!descriptor) return 0;
    const uint32_t count = descriptor->get_look_count();
    for (uint32_t look = 0; look < count; ++look) {
        string_fixed_t<token_max_length + 1> name;
        // A look whose token cannot be turned into text is still added, as "?", so the numbering
        // has no gaps. The box is not cleared here.
        const bool is_named = token_to_string(&name, descriptor->get_look_name(look));
        dialog.combo_add(id, is_named ? name.c_str() : "?", look);
    }
    return count;
}

// Compares addresses, not contents. UINT32_MAX matches no entry that carries a list index, so
// selecting by it finds nothing.
uint32_t item_dialog_unit_index(const owned_units_t& units, const unit_base_t* unit)
{
    if (!unit) return UINT32_MAX;
    for (unsigned i = 0; i < units.count; ++i)
        if (units.data[i] == unit) return i;
    return UINT32_MAX;
}

}  // namespace zelvo

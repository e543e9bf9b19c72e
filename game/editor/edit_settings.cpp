// The editor's settings file, "/home/edit.ini", kept from one run of the editor to the
// next. Binary, little-endian, without padding:
//   u32 56 (the layout mark; any other value: the file is ignored)
//   the four templates, each as its item's save writes it into a map (the u32 type code,
//   then the record, node indices 0xFFFFFFFF): buildings (1), model (4), prefab (3), road (2)
//   u32 tool, u32 place_type, u32 x 2 stamp_choice, f32 node_height, f32 spare_setting,
//   u32 day_hour, u32 day_minute, u32 show_background (1 or 0), u32 picker_colour
//   (0xAABBGGRR), u32 show_minimap (1 or 0)
#include <algorithm>
#include <iterator>

#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_hud_handler.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/items/record_io.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// The templates in file order with their type codes.
struct template_slot_t {
    kdop_item_u** item;
    uint32_t type;
};

// A u32 stored only when its read succeeded.
void read_u32(file_t* file, uint32_t* value)
{
    uint32_t read = 0;
    if (record_read_u32(file, &read)) *value = read;
}

void read_flag(file_t* file, bool* value)
{
    uint32_t read = 0;
    if (record_read_u32(file, &read)) *value = read != 0;
}

// A float whose read fails becomes 0.
void read_f32(file_t* file, float* value)
{
    if (!record_read_f32(file, value)) *value = 0.0f;
}

bool is_place_type(uint32_t type)
{
    return std::any_of(std::begin(EDIT_HUD_PLACE_TYPE_ENTRIES), std::end(EDIT_HUD_PLACE_TYPE_ENTRIES),
                       [type](const edit_hud_entry_t& entry) { return entry.value == type; });
}

// A fresh template of the type in the slot, in place of the one held before.
void renew_template(kdop_item_u** slot, uint32_t type)
{
    kdop_item_u* fresh = item_create(type);
    if (fresh) {
        fresh->add_ref();
        fresh->set_owned(true);
    }
    kdop_item_u* former = *slot;
    *slot = fresh;
    unit_base_t::release_owned(former);
}

}  // namespace

void edit_ctrl_u::read_settings()
{
    file_t* file = fs_open(string(EDIT_SETTINGS_FILE), FS_TYPE_TREE);
    uint32_t mark = 0;
    if (file && record_read_u32(file, &mark) && mark == EDIT_SETTINGS_MARK) {
        const template_slot_t templates[] = {{&template_buildings, ITEM_TYPE_BUILDINGS},
                                             {&template_model, ITEM_TYPE_MODEL},
                                             {&template_prefab, ITEM_TYPE_PREFAB},
                                             {&template_road, ITEM_TYPE_ROAD}};
        bool is_whole = true;
        for (const template_slot_t& slot : templates) {
            uint32_t code = 0;
            if (!record_read_u32(file, &code)) {
                is_whole = false;
                break;
            }
            // Past a wrong or broken record the stream stands nowhere known: the read ends
            // and that template starts afresh rather than half filled.
            if (code != slot.type || !*slot.item || !(*slot.item)->load(file, 0)) {
                error("[editor] '%s': the template of type %u does not read (type code %u); it and the settings after "
                      "it keep their first values.",
                      EDIT_SETTINGS_FILE, slot.type, code);
                renew_template(slot.item, slot.type);
                is_whole = false;
                break;
            }
        }
        uint32_t stored_tool = tool;
        uint32_t stored_place_type = uint32_t(place_type);
        if (is_whole) {
            read_u32(file, &stored_tool);
            read_u32(file, &stored_place_type);
            read_u32(file, &stamp_choice[0]);
            read_u32(file, &stamp_choice[1]);
            read_f32(file, &node_height);
            read_f32(file, &spare_setting);
            read_u32(file, &day_hour);
            read_u32(file, &day_minute);
            read_flag(file, &show_background);
            read_u32(file, &picker_colour);
            read_flag(file, &show_minimap);
        }
        if (stored_tool > EDIT_TOOL_SIGN_ADD) {
            error("[editor] '%s': there is no tool %u; the tool stays %u.", EDIT_SETTINGS_FILE, stored_tool, tool);
            stored_tool = tool;
        }
        if (!is_place_type(stored_place_type)) {
            error("[editor] '%s': there is no kind to place %u; it stays %d.", EDIT_SETTINGS_FILE, stored_place_type,
                  int(place_type));
            stored_place_type = uint32_t(place_type);
        }
        set_tool(stored_tool);
        set_place_type(int32_t(stored_place_type));
    }
    apply_minimap();
    if (file) file->close();
    delete file;
}

void edit_ctrl_u::write_settings()
{
    const string path(EDIT_SETTINGS_FILE);
    file_t* file = fs_create_replacement(path);
    if (!file) {
        error("[editor] The settings file '%s' cannot be created; the settings are not kept.", EDIT_SETTINGS_FILE);
        return;
    }
    index_mode = EDIT_INDEX_NONE;
    bool is_written = record_write_u32(file, EDIT_SETTINGS_MARK);
    for (kdop_item_u* item : {template_buildings, template_model, template_prefab, template_road})
        is_written &= item && item->save(file);
    is_written &= record_write_u32(file, tool);
    is_written &= record_write_u32(file, uint32_t(place_type));
    is_written &= record_write_u32(file, stamp_choice[0]);
    is_written &= record_write_u32(file, stamp_choice[1]);
    is_written &= record_write_f32(file, node_height);
    is_written &= record_write_f32(file, spare_setting);
    is_written &= record_write_u32(file, day_hour);
    is_written &= record_write_u32(file, day_minute);
    is_written &= record_write_u32(file, show_background ? 1 : 0);
    is_written &= record_write_u32(file, picker_colour);
    is_written &= record_write_u32(file, show_minimap ? 1 : 0);
    index_mode = EDIT_INDEX_STORED;
    // The old file stays unless the new one was written whole.
    if (!is_written) {
        fs_discard_replacement(file, path);
        error("[editor] The settings file '%s' could not be written; the old one stays.", EDIT_SETTINGS_FILE);
    } else if (!fs_replace_file(file, path)) {
        error("[editor] The settings file '%s' could not be written; the old one stays.", EDIT_SETTINGS_FILE);
    }
}

}  // namespace zelvo

#include "game/editor/edit_settings.h"

#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/items/record_io.h"
#include "zxcore/files/file.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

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

// The templates in order; false at the first that does not read, which is made afresh.
bool read_templates(file_t* file, kdop_item_u** const templates[EDIT_SETTINGS_TEMPLATES])
{
    for (unsigned i = 0; i < EDIT_SETTINGS_TEMPLATES; ++i) {
        const uint32_t type = EDIT_SETTINGS_TEMPLATE_TYPES[i];
        uint32_t code = 0;
        if (!record_read_u32(file, &code)) return false;
        kdop_item_u** slot = templates[i];
        // Past a wrong or broken record the stream stands nowhere known: the read ends
        // there, and the template starts afresh rather than half filled.
        if (code != type || !*slot || !(*slot)->load(file, 0)) {
            error(
                "[editor] The settings' template of type %u does not read (type code %u); it and the settings "
                "after it keep their first values.",
                type, code);
            renew_template(slot, type);
            return false;
        }
        // Node numbers in a template's record would name nodes of the map just opened: the
        // stored templates stand on no node (the editor gives them theirs).
        for (uint32_t k = 0, count = (*slot)->get_node_count(); k < count; ++k) (*slot)->set_node(k, nullptr);
    }
    return true;
}

}  // namespace

bool edit_settings_read(file_t* file, kdop_item_u** const templates[EDIT_SETTINGS_TEMPLATES], edit_settings_t* settings)
{
    uint32_t mark = 0;
    if (!record_read_u32(file, &mark) || mark != EDIT_SETTINGS_MARK) return false;
    if (!read_templates(file, templates)) return true;
    read_u32(file, &settings->tool);
    read_u32(file, &settings->place_type);
    read_u32(file, &settings->stamp_choice[0]);
    read_u32(file, &settings->stamp_choice[1]);
    read_f32(file, &settings->node_height);
    read_f32(file, &settings->spare_setting);
    read_u32(file, &settings->day_hour);
    read_u32(file, &settings->day_minute);
    read_flag(file, &settings->show_background);
    read_u32(file, &settings->picker_colour);
    read_flag(file, &settings->show_minimap);
    return true;
}

bool edit_settings_write(file_t* file, kdop_item_u* const templates[EDIT_SETTINGS_TEMPLATES],
                         const edit_settings_t& settings)
{
    bool is_written = record_write_u32(file, EDIT_SETTINGS_MARK);
    for (unsigned i = 0; i < EDIT_SETTINGS_TEMPLATES; ++i) is_written &= templates[i] && templates[i]->save(file);
    is_written &= record_write_u32(file, settings.tool);
    is_written &= record_write_u32(file, settings.place_type);
    is_written &= record_write_u32(file, settings.stamp_choice[0]);
    is_written &= record_write_u32(file, settings.stamp_choice[1]);
    is_written &= record_write_f32(file, settings.node_height);
    is_written &= record_write_f32(file, settings.spare_setting);
    is_written &= record_write_u32(file, settings.day_hour);
    is_written &= record_write_u32(file, settings.day_minute);
    is_written &= record_write_u32(file, settings.show_background ? 1 : 0);
    is_written &= record_write_u32(file, settings.picker_colour);
    is_written &= record_write_u32(file, settings.show_minimap ? 1 : 0);
    return is_written;
}

}  // namespace zelvo

// The editor controller's settings: read from "/home/edit.ini" at start, written back at
// destroy (the file's layout: edit_settings.h).
#include <algorithm>
#include <iterator>

#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_hud_handler.h"
#include "game/editor/edit_settings.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// A kind counts as valid when the HUD's own table offers it, so an entry added there is accepted
// from the file without a change here.
bool is_place_type(uint32_t type)
{
    return std::any_of(std::begin(EDIT_HUD_PLACE_TYPE_ENTRIES), std::end(EDIT_HUD_PLACE_TYPE_ENTRIES),
                       [type](const edit_hud_entry_t& entry) { return entry.value == type; });
}

// The editor's values as the file keeps them.
edit_settings_t settings_of(const edit_ctrl_u& editor)
{
    edit_settings_t settings;
    settings.tool = editor.tool;
    settings.place_type = uint32_t(editor.place_type);
    settings.stamp_choice[0] = editor.stamp_choice[0];
    settings.stamp_choice[1] = editor.stamp_choice[1];
    settings.node_height = editor.node_height;
    settings.spare_setting = editor.spare_setting;
    settings.day_hour = editor.day_hour;
    settings.day_minute = editor.day_minute;
    settings.show_background = editor.show_background;
    settings.picker_colour = editor.picker_colour;
    settings.show_minimap = editor.show_minimap;
    return settings;
}

}  // namespace

void edit_ctrl_u::read_settings()
{
    file_t* file = fs_open(string(EDIT_SETTINGS_FILE), FS_TYPE_TREE);
    // The addresses of the slots are passed, so the reader can put other items into them. The
    // order buildings, model, prefab, road has to match the array in write_settings().
    kdop_item_u** const templates[EDIT_SETTINGS_TEMPLATES] = {&template_buildings, &template_model, &template_prefab,
                                                              &template_road};
    // The read goes into a local copy that begins with the present values, so a missing file or a
    // failed read leaves the settings members as they are.
    edit_settings_t settings = settings_of(*this);
    if (file && edit_settings_read(file, templates, &settings)) {
        // A tool or kind the editor does not have would be applied as it stands.
        if (settings.tool > EDIT_TOOL_SIGN_ADD) {
            error("[editor] '%s': there is no tool %u; the tool stays %u.", EDIT_SETTINGS_FILE, settings.tool, tool);
            settings.tool = tool;
        }
        if (!is_place_type(settings.place_type)) {
            error("[editor] '%s': there is no kind to place %u; it stays %d.", EDIT_SETTINGS_FILE, settings.place_type,
                  int(place_type));
            settings.place_type = uint32_t(place_type);
        }
        stamp_choice[0] = settings.stamp_choice[0];
        stamp_choice[1] = settings.stamp_choice[1];
        node_height = settings.node_height;
        spare_setting = settings.spare_setting;
        day_hour = settings.day_hour;
        day_minute = settings.day_minute;
        show_background = settings.show_background;
        picker_colour = settings.picker_colour;
        show_minimap = settings.show_minimap;
        // These two go through their methods so that the HUD follows and a half-laid edge starts
        // over. They come last because set_tool() opens the stamp dialog for the brush, and that
        // dialog is handed the stamp_choice set above.
        set_tool(settings.tool);
        set_place_type(int32_t(settings.place_type));
    }
    // Runs without a file too, so the HUD gets the present show_minimap in either case.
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
    kdop_item_u* const templates[EDIT_SETTINGS_TEMPLATES] = {template_buildings, template_model, template_prefab,
                                                             template_road};
    edit_settings_t settings = settings_of(*this);
    // While the templates are saved, get_item_index() and get_node_index() answer
    // WORLD_INDEX_NONE, because the templates and their node are held outside the world's arrays.
    // Afterwards the mode becomes EDIT_INDEX_STORED, whatever it was before.
    index_mode = EDIT_INDEX_NONE;
    const bool is_written = edit_settings_write(file, templates, settings);
    index_mode = EDIT_INDEX_STORED;
    // The old file stays unless the new one was written whole.
    bool is_kept = is_written;
    if (is_written)
        is_kept = fs_replace_file(file, path);
    else
        fs_discard_replacement(file, path);
    // Reached by a failed write and by a failed replacement alike.
    if (!is_kept) error("[editor] The settings file '%s' could not be written; the old one stays.", EDIT_SETTINGS_FILE);
}

}  // namespace zelvo

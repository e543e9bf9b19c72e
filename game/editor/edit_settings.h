// The editor's settings file, "/home/edit.ini": what the map editor keeps from one run to
// the next. Binary, little-endian, without padding:
//   u32 56, the layout mark: a file with any other first word is not read;
//   the four templates, each as its item's save writes it into a map (its u32 type code,
//   then its record; the editor writes node indices as none, 0xFFFFFFFF): buildings (1),
//   model (4), prefab (3), road (2);
//   u32 tool, u32 place_type, u32 x 2 stamp_choice, f32 node_height, f32 spare_setting,
//   u32 day_hour, u32 day_minute, u32 show_background (1 or 0), u32 picker_colour
//   (0xAABBGGRR), u32 show_minimap (1 or 0).
// The editor controller reads it at start and writes it at destroy (edit_ctrl_unit.h); the
// file itself is read and written here, without the controller.
#pragma once

#include <cstdint>

namespace zelvo {
class file_t;
}

#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;

// The values of the file after the templates.
struct edit_settings_t {
    uint32_t tool = 0;
    uint32_t place_type = 2;
    uint32_t stamp_choice[2] = {0, 0};
    float node_height = 0.0f;
    float spare_setting = 0.0f;
    uint32_t day_hour = 8;
    uint32_t day_minute = 0;
    bool show_background = false;
    uint32_t picker_colour = 0;
    bool show_minimap = false;
};

// The layout mark, the file's first word.
inline constexpr uint32_t EDIT_SETTINGS_MARK = 56;
// The four templates in file order.
inline constexpr unsigned EDIT_SETTINGS_TEMPLATES = 4;
inline constexpr uint32_t EDIT_SETTINGS_TEMPLATE_TYPES[EDIT_SETTINGS_TEMPLATES] = {1, 4, 3, 2};

// Reads the file from its start into the templates (each slot owns its item, with the type
// of its place in EDIT_SETTINGS_TEMPLATE_TYPES) and settings. False, nothing changed, when
// the first word is not the mark. Past the mark: a template with another type code or a
// record that does not load is made afresh in its slot (logged) and ends the read, so the
// settings keep what they held; a file that ends within the values leaves the words after
// its end as they were and the floats 0.
bool edit_settings_read(file_t* file, kdop_item_u** const templates[EDIT_SETTINGS_TEMPLATES],
                        edit_settings_t* settings);
// Writes the whole file; true when every write succeeded. The templates' node indices are
// what the current controller answers (the editor answers none while it writes).
bool edit_settings_write(file_t* file, kdop_item_u* const templates[EDIT_SETTINGS_TEMPLATES],
                         const edit_settings_t& settings);

}  // namespace zelvo

#pragma GCC visibility pop

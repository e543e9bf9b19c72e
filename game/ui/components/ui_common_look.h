// What the common components share when they apply a look template.
//
// The common classes (ui_comp_common_*.h) set the look members of their base components as
// a window file's value would: through the base's own member editor, element 0, so that
// each set marks the member's change flag and the base lays itself out again. They fix
// their rectangles from a template's "width", "height" and "areaoff" keys, and fall back
// to the default looks over "/system/ui/default/uidefault.mat" where a template gives no
// markup. The common lists and dropdowns set the look and the texts of their common
// buttons by name, as a window file would.
#pragma once

#include "zxshared/entity/evalue.h"

namespace zelvo {
class c_item_t;
class def_obj_t;
class entity_base_t;
class ui_view_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The default look colours: normal, selected, disabled and pressed, and the slider's track.
inline constexpr const char* UI_LOOK_COLOR_NORMAL = "30ffffff";
inline constexpr const char* UI_LOOK_COLOR_SELECTED = "3000ffff";
inline constexpr const char* UI_LOOK_COLOR_DISABLED = "30404040";
inline constexpr const char* UI_LOOK_COLOR_PRESSED = "3000ff00";

// Sets the member name of entity from text through the row of that name in the value
// table that starts at base_root (the base class's table); false when the table has no
// such row or its editor refuses the text.
bool ui_set_base_member(entity_base_t* entity, evalue_def_t* base_root, const char* name, const char* text);
// The same with a number written "%d" / "%f".
bool ui_set_base_member_int(entity_base_t* entity, evalue_def_t* base_root, const char* name, int value);
bool ui_set_base_member_real(entity_base_t* entity, evalue_def_t* base_root, const char* name, float value);

// The default look of a button in that colour (eight hexadecimal digits) around text (null:
// ""): the image of "/system/ui/default/uidefault.mat" repeated over the view and the text
// centred on it. In a module-wide buffer of 8192 bytes, valid until the next call.
const char* ui_default_look(const char* colour, const char* text);
// Format (with one "%s") with text in its place, in the same buffer.
const char* ui_format_look(const char* format, const char* text);

// Updates the view's template size flags from the template's "width" and "height" keys;
// whether it has either.
bool ui_template_size_flags(ui_view_t* view, const def_obj_t* look);
// With mask bit 1 (coordinates): a "width" key puts the right edge at the left edge plus
// the width, a "height" key the top edge at the bottom edge plus the height.
void ui_template_fix_size(ui_view_t* view, const def_obj_t* look, unsigned mask);
// With mask bit 1 or 2 and an "areaoff" key (four numbers a, b, c, d): the area becomes the
// coordinates with the left edge moved by a, the right edge by -b, the top edge by -c and
// the bottom edge by d. Whether the template has the key.
bool ui_template_fix_area(ui_view_t* view, const def_obj_t* look, unsigned mask);

// Sets the template number ("look") of a common button's entity as a window file's value
// would; nothing when the item holds no entity.
void ui_set_button_look(c_item_t* button, int look);
// Sets both texts ("value" and "value2") of a common button's entity to text.
void ui_set_button_texts(c_item_t* button, const char* text);

}  // namespace zelvo

#pragma GCC visibility pop

/*
 * Sets members of a base component by text through its value table, builds look markup, and lays
 * out rectangles from template keys. The number setters format their value and go through the text
 * setter, so each path ends in the row's own set function. The rectangle functions write straight
 * into the view; the size has to be fixed before the area, because the area is measured from the
 * resulting edges.
 */
#include "game/ui/components/ui_common_look.h"

#include <cstdio>
#include <cstring>

#include "zxshared/def/def_obj.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_base.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

// Both markup functions print into this buffer, so the result of one must not be passed as the
// text of the next call: source and target would overlap.
char look_text[8192];

}  // namespace

bool ui_set_base_member(entity_base_t* entity, evalue_def_t* base_root, const char* name, const char* text)
{
    if (!entity || !name) return false;
    for (evalue_def_t* row = base_root; row; row = row->next) {
        if (std::strcmp(row->name, name) != 0) continue;
        // The first row with the name decides: if it has no set function the result is false and
        // the search ends.
        return row->set && row->set(entity, row, 0, text ? text : "");
    }
    return false;
}

bool ui_set_base_member_int(entity_base_t* entity, evalue_def_t* base_root, const char* name, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return ui_set_base_member(entity, base_root, name, text);
}

bool ui_set_base_member_real(entity_base_t* entity, evalue_def_t* base_root, const char* name, float value)
{
    char text[64];
    // Six decimals survive the text form: 0.1234567 arrives as 0.123457.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return ui_set_base_member(entity, base_root, name, text);
}

const char* ui_default_look(const char* colour, const char* text)
{
    std::snprintf(look_text, sizeof look_text,
                  "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=%s><ret>"
                  "<align hstyle=center vstyle=center>%s</align>",
                  colour, text ? text : "");
    return look_text;
}

const char* ui_format_look(const char* format, const char* text)
{
    // The format is one of the module's own constants with a single "%s".
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(look_text, sizeof look_text, format, text ? text : "");
#pragma GCC diagnostic pop
    return look_text;
}

bool ui_template_size_flags(ui_view_t* view, const def_obj_t* look)
{
    if (!view || !look) return false;
    const bool has_width = look->find("width") != nullptr;
    const bool has_height = look->find("height") != nullptr;
    uint8_t flags = view->template_size_flags;
    // The flags record missing keys, so a key that is present clears its bit. Both bits are
    // rewritten on each call, so nothing stays from an earlier template.
    flags = static_cast<uint8_t>(has_width ? flags & ~UI_TEMPLATE_NO_WIDTH : flags | UI_TEMPLATE_NO_WIDTH);
    flags = static_cast<uint8_t>(has_height ? flags & ~UI_TEMPLATE_NO_HEIGHT : flags | UI_TEMPLATE_NO_HEIGHT);
    view->template_size_flags = flags;
    return has_width || has_height;
}

void ui_template_fix_size(ui_view_t* view, const def_obj_t* look, unsigned mask)
{
    if (!view || !look || !(mask & UI_CHANGED_COORDS)) return;
    // The left and bottom edges are the anchors: left 100 with a width of 200 puts right at 300.
    if (look->find("width")) view->coords.right = view->coords.left + look->get_real("width");
    if (look->find("height")) view->coords.top = view->coords.bottom + look->get_real("height");
}

bool ui_template_fix_area(ui_view_t* view, const def_obj_t* look, unsigned mask)
{
    if (!view || !look || !look->find("areaoff")) return false;
    // The result tells whether the key exists, not whether the area was computed, so it is true
    // here too.
    if (!(mask & (UI_CHANGED_COORDS | UI_CHANGED_AREA))) return true;
    float off[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Numbers missing from the text keep their 0. With coordinates from 0 to 200 across, "8 8"
    // gives an area from 8 to 192 and leaves top and bottom on the coordinates.
    std::sscanf(look->get_value("areaoff"), "%f %f %f %f", &off[0], &off[1], &off[2], &off[3]);
    view->area.left = view->coords.left + off[0];
    view->area.right = view->coords.right - off[1];
    view->area.top = view->coords.top - off[2];
    view->area.bottom = view->coords.bottom + off[3];
    view->area_set = 1;
    return true;
}

void ui_set_button_look(c_item_t* button, int look)
{
    ui_hold_t hold(button);
    if (entity_t* entity = hold.entity()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", look);
        entity->set_value("look", text);
    }
}

void ui_set_button_texts(c_item_t* button, const char* text)
{
    ui_hold_t hold(button);
    if (entity_t* entity = hold.entity()) {
        entity->set_value("value", text);
        entity->set_value("value2", text);
    }
}

}  // namespace zelvo

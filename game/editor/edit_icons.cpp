// The editor's screen-space icons and city labels.
//
// Each frame draw_icons lays the icons of nodes, point items, cut planes, signs and the
// selection into icon_buffer and the city names into label_buffer, at the screen points of
// their world positions through the current view-projection; the HUD's drawing later
// hands both to the label queue (flush_labels). An icon is a 12 x 12 image item; the first
// of a run of one kind names the kind's material and the rest of the run draw with it.
#include <cstdio>
#include <cstring>

#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_icons.h"
#include "game/management/world_data_units.h"
#include "game/world/points/city_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_rect.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// Icons and node icons only while the top camera is this close.
constexpr float ICON_ZOOM = 0.2f;
// An icon reaches this far from its screen point, reference units.
constexpr float ICON_HALF = 6.0f;
// Two nodes closer than this (squared metres) to the cursor mark the end of an edge.
constexpr float EDGE_END_DISTANCE_SQ = 0.1f;
// A city label stands 50 units above its node and is moved left by 3 units a character.
constexpr float LABEL_RISE = 50.0f;
constexpr float LABEL_SHIFT_PER_CHARACTER = 3.0f;
constexpr const char* LABEL_FORMAT =
    "<offset hshift=%g vshift=%g><color value=FFFFFFFF><font @@__fnt_big@@>%s</font><ret>";
constexpr const char* OVERFLOW_WARNING = "ui_pins buffer overflow";

const char* const ICON_MATERIALS[EDIT_ICON_KINDS] = {
    "/material/editor/ico_node_sel.mat",     "/material/editor/ico_node_in.mat",
    "/material/editor/ico_node_in_nt.mat",   "/material/editor/ico_node_all.mat",
    "/material/editor/ico_node_item.mat",    "/material/editor/ico_node_mission.mat",
    "/material/editor/ico_node_cut.mat",     "/material/editor/ico_node_sign.mat",
    "/material/editor/ico_height_sel.mat",
};

// The screen of one frame: the view-projection, the reference size and the icon buffer
// with the kind of its last icon.
class icon_layout_t {
public:
    icon_layout_t(pml_buffer_t* buffer, const mat4_t& view_projection, int width, int height)
        : buffer_(buffer), matrix_(view_projection), width_(float(width)), height_(float(height))
    {}

    // The projection of a world point: view x and y (y up) and depth; false where it has
    // none.
    bool project(const vec3_t& point, vec3_t* out) const { return edit_project(matrix_, point, out); }
    // An icon of kind at the world point; false when the buffer refused it. A point
    // without a projection is passed over (true).
    bool add(const vec3_t& point, edit_icon_kind_t kind)
    {
        vec3_t p;
        if (!project(point, &p)) return true;
        const float sx = (p.x + 1.0f) * width_ * 0.5f;
        const float sy = (p.y + 1.0f) * height_ * 0.5f;
        pml_item_t* item = buffer_->insert(uint32_t(kind) == last_kind_ ? nullptr : ICON_MATERIALS[kind]);
        if (!item) return false;
        last_kind_ = kind;
        item->kind = PML_ITEM_IMAGE;
        const float rect[4] = {sx - ICON_HALF, sx + ICON_HALF, sy + ICON_HALF, sy - ICON_HALF};
        for (unsigned k = 0; k < 4; ++k) item->rect[k] = item->cell[k] = rect[k];
        return true;
    }
    float height() const { return height_; }
    float width() const { return width_; }

private:
    pml_buffer_t* buffer_;
    mat4_t matrix_;
    float width_;
    float height_;
    uint32_t last_kind_ = EDIT_ICON_KINDS;
};

// Warns of a full buffer once per routine, and only in the first frame of an overflow:
// a view that stays too full warns once, not every frame.
class overflow_note_t {
public:
    explicit overflow_note_t(bool* was_full) : was_full_(was_full) {}
    ~overflow_note_t() { *was_full_ = is_full_; }

    void refused()
    {
        if (!is_full_ && !*was_full_) warning("%s", OVERFLOW_WARNING);
        is_full_ = true;
    }

private:
    bool* was_full_;
    bool is_full_ = false;
};

bool is_visible_point(const vec3_t& position)
{
    return gfx_sphere_visible(position, 0.0f);
}

road_item_u* road_of(kdop_item_u* item)
{
    return item && item->get_type() == ITEM_TYPE_ROAD ? dynamic_cast<road_item_u*>(item) : nullptr;
}

edit_icon_kind_t node_icon_kind(const edit_ctrl_u& editor, const node_item_u* node, bool no_traffic)
{
    if (node == editor.grabbed_node.get()) return EDIT_ICON_SELECTED;
    if (editor.edge_state == 1 && length_squared(node->position - editor.cursor_point) < EDGE_END_DISTANCE_SQ)
        return EDIT_ICON_SELECTED;
    if (!(node->node_flags & NODE_FLAG_START)) return EDIT_ICON_PLAIN;
    return no_traffic ? EDIT_ICON_START_NO_TRAFFIC : EDIT_ICON_START;
}

void add_node_icons(const edit_ctrl_u& editor, icon_layout_t* icons, bool* was_full)
{
    overflow_note_t overflow(was_full);
    for (unsigned i = 0; i < editor.segment_pool.count; ++i) {
        kdop_item_u* item = editor.segment_pool.data[i] ? editor.segment_pool.data[i]->item.get() : nullptr;
        if (!item) continue;
        const road_item_u* road = road_of(item);
        const bool no_traffic = road && (road->item_flags & ROAD_NO_TRAFFIC);
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* node = item->get_node(k);
            if (!node || !is_visible_point(node->position)) continue;
            if (node->backward_edge.get() && node->forward_edge.get() && node->forward_edge.get() != item) continue;
            if (!icons->add(node->position, node_icon_kind(editor, node, no_traffic))) {
                overflow.refused();
                break;
            }
        }
    }
}

void add_point_icons(const edit_ctrl_u& editor, icon_layout_t* icons, bool* was_full)
{
    overflow_note_t overflow(was_full);
    for (unsigned i = 0; i < editor.active_markers.count; ++i) {
        const kdop_item_u* item = editor.active_markers.data[i];
        const edit_icon_kind_t kind =
            item->get_type() == ITEM_TYPE_MISSION_POINT ? EDIT_ICON_MISSION : EDIT_ICON_POINT;
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* node = item->get_node(k);
            if (!node || !is_visible_point(node->position)) continue;
            if (!icons->add(node->position, kind)) {
                overflow.refused();
                break;
            }
        }
    }
}

void add_cut_icons(const edit_ctrl_u& editor, icon_layout_t* icons, bool* was_full)
{
    overflow_note_t overflow(was_full);
    for (unsigned i = 0; i < editor.cut_planes_in_view.count; ++i) {
        const kdop_item_u* item = editor.cut_planes_in_view.data[i];
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* node = item->get_node(k);
            if (!node || !is_visible_point(node->position)) continue;
            if (!icons->add(node->position, EDIT_ICON_CUT)) {
                overflow.refused();
                break;
            }
        }
    }
}

void add_sign_icons(const edit_ctrl_u& editor, icon_layout_t* icons, bool* was_full)
{
    overflow_note_t overflow(was_full);
    for (unsigned i = 0; i < editor.segment_pool.count; ++i) {
        road_item_u* road = road_of(editor.segment_pool.data[i] ? editor.segment_pool.data[i]->item.get() : nullptr);
        if (!road) continue;
        for (unsigned k = 0; k < road->signs.count; ++k) {
            sign_item_u* sign = road->signs.data[k];
            if (!sign) continue;
            if (!icons->add(sign->get_world_placement().position, EDIT_ICON_SIGN)) {
                overflow.refused();
                break;
            }
        }
    }
}

void add_city_labels(const edit_ctrl_u& editor, const icon_layout_t& icons)
{
    for (unsigned i = 0; i < editor.active_markers.count; ++i) {
        const kdop_item_u* item = editor.active_markers.data[i];
        if (item->get_type() != ITEM_TYPE_CITY) continue;
        const auto* city = dynamic_cast<const city_item_u*>(item);
        const auto* data = city ? dynamic_cast<const city_data_u*>(city->city.get()) : nullptr;
        const node_item_u* node = city ? city->get_node(0) : nullptr;
        if (!data || !node || !is_visible_point(node->position)) continue;
        vec3_t p;
        if (!icons.project(node->position, &p)) continue;
        char text[EDIT_LABEL_TEXT_SIZE];
        edit_city_label(text, p, int(icons.width()), int(icons.height()), data->city_name.c_str());
        pml_render(text);
        pml_buffer_get(editor.label_buffer, true);
    }
}

void add_selection_icons(const edit_ctrl_u& editor, icon_layout_t* icons)
{
    for (unsigned i = 0; i < editor.selection.count; ++i) {
        const node_item_u* node = editor.selection.data[i].node;
        vec3_t p;
        if (!node || !icons->project(node->position, &p) || p.z > 1.0f) continue;
        icons->add(node->position, EDIT_ICON_HEIGHT);
    }
    if (const node_item_u* node = editor.hovered_node.get()) icons->add(node->position, EDIT_ICON_SELECTED);
    if (sign_item_u* sign = editor.hovered_sign.get()) icons->add(sign->get_world_placement().position, EDIT_ICON_SELECTED);
}

}  // namespace

void edit_city_label(char (&text)[EDIT_LABEL_TEXT_SIZE], const vec3_t& projected, int width, int height,
                     const char* name)
{
    const float sx = (projected.x + 1.0f) * float(width) * 0.5f;
    const float sy = (1.0f - projected.y) * float(height) * 0.5f;
    std::snprintf(text, sizeof text, LABEL_FORMAT, double(sx - LABEL_SHIFT_PER_CHARACTER * float(std::strlen(name))),
                  double(sy - LABEL_RISE), name);
}

const char* edit_icon_material(edit_icon_kind_t kind)
{
    return unsigned(kind) < EDIT_ICON_KINDS ? ICON_MATERIALS[kind] : "";
}

void edit_ctrl_u::draw_icons(float zoom)
{
    if (!icon_buffer || !label_buffer) return;
    icon_buffer->reset();
    label_buffer->reset();
    mat4_t projection;
    gfx_view_matrix(&projection);
    mat4_t view_projection;
    mult_matrix_matrix(&view_projection, gfx_camera_matrix(), projection);
    int width = 1024;
    int height = 768;
    ui_get_reference_mode(&width, &height);
    pml_set_bounds(width, height, ui_rect_t{0.0f, 2.0f * float(width), float(height), 0.0f}, false);
    icon_layout_t icons(icon_buffer, view_projection, width, height);
    if (is_top_view()) {
        if (zoom < ICON_ZOOM) {
            add_node_icons(*this, &icons, &icon_overflow[0]);
            add_point_icons(*this, &icons, &icon_overflow[1]);
            add_sign_icons(*this, &icons, &icon_overflow[3]);
            add_cut_icons(*this, &icons, &icon_overflow[2]);
        }
        add_city_labels(*this, icons);
    }
    add_selection_icons(*this, &icons);
}

void edit_ctrl_u::flush_labels()
{
    if (!label_queue) return;
    pml_buffer_flush(icon_buffer, label_queue, 0.0f, 0.0f);
    if (is_top_view()) pml_buffer_flush(label_buffer, label_queue, 0.0f, 0.0f);
    gfx_queue_render(ui_context(), label_queue);
    gfx_queue_flush(label_queue);
}

}  // namespace zelvo

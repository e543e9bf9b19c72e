// The gauge: a needle image turned to an angle that follows a value.
//
// A gauge draws one textured quad, the needle, rotated about a pivot inside its image
// (`xref_pos`, `yref_pos`, texels from the image's left and top edges) that sits at the
// centre of the view. The value (0 to `range`) maps linearly to an angle between `min` and
// `max` degrees, clockwise; with `smooth_move` the needle moves towards a new angle at 150
// degrees a second, else it jumps. One texel of the image is one UI reference unit, and the
// quad is 1.1 times the image's height tall. The gauge owns one proto and one vertex packet
// for its life, rewrites the four vertices in place each drawn frame and queues the proto;
// without a loadable material it draws nothing. Registered as "ui.comp.gauge".
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/resource/resource_tie.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {
class r_proto_t;
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned UI_GAUGE_MATERIAL_SIZE = 64;
// Degrees a second a smooth needle moves.
inline constexpr float UI_GAUGE_SPEED = 150.0f;
// The angle a new gauge starts from, degrees.
inline constexpr float UI_GAUGE_START_ANGLE = -100.0f;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_gauge_t : public ui_view_t {
    ZX_EVALUES(ui_comp_gauge_t);

    // The view's construction with the members' defaults; drawn every frame through draw.
    ui_comp_gauge_t();
    ~ui_comp_gauge_t() override;

    // The view's change check; a changed material name (value 4) takes the material again.
    void handler() override;
    // At level 0: the material taken, the packet and the proto made.
    int init(int level) override;
    // At level 0: the material and the proto let go.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // With a material and while visible: the needle turned towards the target angle and
    // its proto put into queue.
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
    // The vertex data moved with the entity.
    void mem_move(int delta) override;

    // "ui.comp.gauge".
    virtual const char* get_class_name();
    // With mask bit 4 the material of the name in `material` is taken (its texture's size
    // measured; none for an empty name or a missing file); then the view's changed(mask).
    virtual void update_material(unsigned mask);
    // The angle clamped to 0..360 and stored; the previous one.
    virtual float set_min(float angle);
    virtual float set_max(float angle);
    // The value clamped to 0..range and stored; the previous one.
    virtual float set_value(float new_value);
    // Stored as given; the previous one.
    virtual float set_range(float new_range);
    // Stored; the colour. The quad's vertex colours keep their values.
    virtual uint32_t set_color(uint32_t new_color);
    // As set_value, and the next drawn frame shows the target at once.
    virtual float jump_to_value(float new_value);

    // min + (max - min) x value / range; min when the range is not positive.
    float target_angle() const;

    // The vertex layout of every gauge's packet: positions, colours, texture coordinates.
    static const r_vertex_fibre_table_t& layout();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    uint8_t material_changed = 0;
    float min = -90.0f;
    float max = 90.0f;
    float value = 0.0f;
    float range = 100.0f;
    char material[UI_GAUGE_MATERIAL_SIZE] = {};
    int32_t xref_pos = 0;
    int32_t yref_pos = 0;
    uint8_t smooth_move = 1;
    vec3_t positions[4] = {};
    float texcoords[4][2] = {};
    uint32_t colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t color = 0xFFFFFFFFu;
    float shown_angle = UI_GAUGE_START_ANGLE;
    unsigned texture_width = 1;
    unsigned texture_height = 1;
    resource_tie_t<material_u> material_tie;
    r_proto_t* proto = nullptr;
    uint8_t jump = 0;

private:
    // The tie to the material of the name in `material` and its texture's size; no tie (and
    // the error logged) when the name is empty or the material cannot be had.
    void take_material();
};

}  // namespace zelvo

#pragma GCC visibility pop

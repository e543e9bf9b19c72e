// The player's truck's projected decals: the shadow under the truck and the pools of the
// low and high beams ahead of it, thrown onto the world items inside their boxes.
#include <algorithm>
#include <cmath>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/render/kdop/kdop.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/projected/projected_texture.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/world/segments/segment.h"
#include "zxcore/geometry/plane_equation.h"
#include "zxcore/geometry/plane_side.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

namespace {

// Projects three textures onto the world under and ahead of the truck. create_decals makes a
// projector unit for each, and fit_decals sizes the shadow and places the beams from the truck's
// extents. For drawing, get_decal_pass picks the decal for the current camera and lights,
// project_decal collects the receivers and works out the scissor and texture matrix, and
// render_decal draws inside a temporary view. The units are owned here and shared by these steps,
// so a world item that goes away has to be taken out of them through remove_decal_receiver.
constexpr char SHADOW_MATERIAL[] = "/material/decal/proj_shadow.mat";
constexpr char LOW_BEAM_MATERIAL[] = "/material/decal/beam_lo.mat";
constexpr char HIGH_BEAM_MATERIAL[] = "/material/decal/beam_hi.mat";
constexpr float SHADOW_WIDTH = 0.55f;         // x Ex each side
constexpr float SHADOW_BELOW = -30.0f;
constexpr float SHADOW_WIDTH_SCALE = 1.3f;    // the texture spans 1.3 Ex
constexpr float SHADOW_LENGTH_SCALE = 2.35f;  // and 2.35 r
// Both lengths have to agree with the boxes and scales in create_decals: 30 is the low beam's z
// range of -15 to 15, and 70 the high beam's -35 to 35.
constexpr float LOW_BEAM_LENGTH = 30.0f;
constexpr float HIGH_BEAM_LENGTH = 70.0f;

// Null while the current controller is of another kind; callers have to test for it.
base_ctrl_u* world() { return dynamic_cast<base_ctrl_u*>(current_controller()); }

// Clears the pointer before giving up ownership, so the decal does not point to a released unit.
// It is also called for decals without a unit, passing null on.
void release_decal(game_actor_decal_t* decal)
{
    projected_texture_u* held = decal->unit;
    decal->unit = nullptr;
    unit_base_t::release_owned(held);
}

// 1 / x, or 0 where a zero size would make an infinite scale.
float inverse_or_zero(float x) { return x != 0.0f ? 1.0f / x : 0.0f; }

}  // namespace

// Gives the screen rectangle around the box, so that drawing is limited to the pixels it can
// cover. The corners are first pulled to the receivers' height range, since a box reaching 30
// units up and down would cover far more of the screen than the ground in it.
rect_t game_actor_decal_scissor(const vec3_t corners[8], float lowest, float highest, const mat4_t& vp, float width,
                                float height)
{
    vec4_t near_plane;
    // Four consecutive entries of vp hold the factors of one clip coordinate, so adding the z and
    // w groups gives the plane z + w = 0, the near plane.
    plane_normalize(&near_plane, vec4_t(vp[8] + vp[12], vp[9] + vp[13], vp[10] + vp[14], vp[11] + vp[15]));
    float left = 3.37e38f, right = -3.37e38f, bottom = 3.37e38f, top = -3.37e38f;
    for (unsigned i = 0; i < 8; ++i) {
        vec3_t corner = corners[i];
        // A range with lowest above highest leaves the corners as they are; std::clamp needs its
        // bounds in order.
        if (lowest <= highest) corner.y = std::clamp(corner.y, lowest, highest);
        const bool behind = point_left(corner, near_plane);
        vec3_t projected;
        _mult_point_matrix(&projected, &corner, vp, 1, sizeof(vec3_t), sizeof(vec3_t));
        const float x = (projected.x + 1.0f) * width * 0.5f;
        // A corner behind the near plane has no usable projected height, so it counts as 0 and
        // stretches the rectangle to that screen edge. Otherwise -1 to 1 maps to the full size: x
        // = -0.5 at width 1280 gives 320.
        const float y = behind ? 0.0f : (projected.y + 1.0f) * height * 0.5f;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    rect_t scissor;
    // A box wholly beside the screen collapses to zero width at the edge: with both sides beyond
    // width, left and right both become width.
    scissor.left = std::clamp(left, 0.0f, width);
    scissor.right = std::clamp(right, 0.0f, width);
    scissor.top = std::clamp(top, 0.0f, height);
    scissor.bottom = std::clamp(bottom, 0.0f, height);
    return scissor;
}

// Can be called again, as the old units are released first. A unit that cannot be created leaves
// its decal empty, and get_decal_pass then skips it. The shadow's zero box is only a placeholder
// until fit_decals fills it.
void game_actor_u::create_decals()
{
    struct made_t {
        game_actor_decal_t* decal;
        const char* material;
        vec3_t box_min, box_max, scale;
    };
    const made_t decals[] = {
        {&shadow_decal, SHADOW_MATERIAL, vec3_t(0, 0, 0), vec3_t(0, 0, 0), vec3_t(0, 0, 0)},
        {&low_beam_decal, LOW_BEAM_MATERIAL, vec3_t(-12.5f, -30, -15), vec3_t(12.5f, 30, 15),
         vec3_t(0.04f, 1, 1.0f / 30.0f)},
        {&high_beam_decal, HIGH_BEAM_MATERIAL, vec3_t(-30, -30, -35), vec3_t(30, 30, 35),
         vec3_t(1.0f / 60.0f, 1, 1.0f / 70.0f)},
    };
    for (const made_t& made : decals) {
        release_decal(made.decal);
        unit_base_t* unit =
            unit_system_t::create_unit(unit_system_t::get_default(), projected_texture_u::unit_descriptor);
        if (!unit) continue;
        // The reference and the owned mark belong together with release_owned in release_decal.
        unit->add_ref();
        unit->set_owned(true);
        made.decal->unit = static_cast<projected_texture_u*>(unit);
        made.decal->unit->set_material(string(made.material));
        made.decal->box_min = made.box_min;
        made.decal->box_max = made.box_max;
        made.decal->scale = made.scale;
        made.decal->offset = vec3_t(0, 0, 0);
    }
    fit_decals();
}

// Works from the truck and model present at the time, so a change of either needs another call.
// Without a truck the decals keep their earlier values.
void game_actor_u::fit_decals()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    const vec3_t e = truck->get_shape_extent_max();
    sphere_t sphere;
    model_object_u* model = truck->get_model();
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    // Without a model or its sphere the radius is 0: the shadow box has no length, and
    // inverse_or_zero keeps its scale finite.
    const float r = geom && geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere) ? sphere.radius : 0.0f;
    shadow_decal.box_min = vec3_t(-SHADOW_WIDTH * e.x, SHADOW_BELOW, -r);
    shadow_decal.box_max = vec3_t(SHADOW_WIDTH * e.x, e.y, r);
    // The texture is larger than the box, so the box edges fall inside it: across, 0.5 ± 0.55 /
    // 1.3 gives about 0.08 to 0.92, which leaves a margin at the borders.
    shadow_decal.scale =
        vec3_t(inverse_or_zero(SHADOW_WIDTH_SCALE * e.x), 1.0f, inverse_or_zero(SHADOW_LENGTH_SCALE * r));
    shadow_decal.offset = vec3_t(0, 0, 0);
    // Moves the box ahead, along -z, to end just before the truck's origin. With e.z = 4 the low
    // beam's offset is 1 - 34 / 2 = -16, so its box spans -31 to -1.
    low_beam_decal.offset = vec3_t(0, 0, 1.0f - (e.z + LOW_BEAM_LENGTH) * 0.5f);
    high_beam_decal.offset = vec3_t(0, 0, 1.0f - (e.z + HIGH_BEAM_LENGTH) * 0.5f);
}

// Works out the scissor and texture matrix for a decal at p, and refreshes the unit's receivers on
// the way, so it has to run before the unit is queued for drawing.
void game_actor_u::project_decal(rect_t* scissor, mat4_t* texture, const viewport_t& view, game_actor_decal_t& decal,
                                 const vec3_t& p)
{
    const quat_t q = get_vehicle_orientation();
    // 1: the box's corners turned by the heading only, upright.
    kdop_t hull;
    hull.clear();
    vec3_t corners[8];
    for (unsigned i = 0; i < 8; ++i) {
        // The three bits of i choose maximum or minimum for x, y and z, which gives the eight
        // corners.
        const vec3_t corner((i & 1) ? decal.box_max.x : decal.box_min.x, (i & 2) ? decal.box_max.y : decal.box_min.y,
                            (i & 4) ? decal.box_max.z : decal.box_min.z);
        vec3_t turned = normal_rotate(vec3_t(corner.x, 0, corner.z), q);
        turned.y = corner.y;
        corners[i] = turned + p;
        hull.extend(corners[i]);
    }
    // 2: the receivers inside, aged, and their heights.
    base_ctrl_u* controller = world();
    if (controller && decal.unit) controller->query_tree(hull, decal.unit);
    // Without a unit this range is so wide that clamping the corners changes nothing.
    float lowest = -3.37e38f, highest = 3.37e38f;
    if (decal.unit) {
        decal.unit->update(frame_dt);
        const kdop_t& bounds = decal.unit->update_bounds();
        lowest = bounds.min[1];
        highest = bounds.max[1];
    }
    // 3: the camera's view and projection and its near plane.
    const float width = std::fabs(view.rect.right - view.rect.left);
    const float height = std::fabs(view.rect.bottom - view.rect.top);
    mat4_t projection;
    r_frustum_projection_matrix(&projection, view.rect, view.near_distance, view.far_distance, view.fov);
    mat4_t camera;
    const base_camera_u* current = camera_of(controller ? controller->active_camera : nullptr);
    // With no camera, the eye is put at the origin.
    const placement_t eye = current ? *current->get_placement() : placement_t(vec3_t(0, 0, 0), quat_t::zero);
    eye.compute_inverse_matrix(&camera);
    mat4_t vp;
    mult_matrix_matrix(&vp, camera, projection);
    // 4: the corners limited to the receivers' heights, on screen.
    *scissor = game_actor_decal_scissor(corners, lowest, highest, vp, width, height);
    // 5: world to texture: into the projector's frame, scaled to the box, centred, with y
    // and z exchanged so that the texture falls downwards.
    placement_t(p, q).compute_inverse_matrix(texture);
    // The scale turns the box size into 1 and the shift moves its centre to 0.5. For the low beam,
    // x = 12.5 gives 12.5 * 0.04 + 0.5 = 1 and x = -12.5 gives 0.
    matrix_scale_right(texture, decal.scale);
    matrix_translate_right(texture, vec3_t(0.5f, 0.5f, 0.5f));
    for (unsigned c = 0; c < 4; ++c) std::swap((*texture)[4 + c], (*texture)[8 + c]);
}

// Returns null when the pass has nothing to draw; p is written only on success. The shadow is left
// out in the cab and bumper views, and the beams while the headlights are off.
game_actor_decal_t* game_actor_u::get_decal_pass(bool is_beam, vec3_t* p)
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return nullptr;
    game_actor_decal_t* decal = nullptr;
    float z_scale = 1.0f;
    if (!is_beam) {
        if (camera_mode == ACTOR_CAMERA_CAB || camera_mode == ACTOR_CAMERA_BUMPER) return nullptr;
        decal = &shadow_decal;
    } else {
        if (!hlights) return nullptr;
        decal = low_beam ? &low_beam_decal : &high_beam_decal;
        if (camera_mode == ACTOR_CAMERA_BUMPER) z_scale = ACTOR_BUMPER_BEAM_SCALE;
    }
    if (!decal->unit) return nullptr;
    const placement_t at = truck->get_placement();
    // Only the distance ahead is scaled for the bumper view; the box and the texture keep their
    // size.
    const vec3_t offset(decal->offset.x, decal->offset.y, decal->offset.z * z_scale);
    *p = at.position + normal_rotate(offset, at.rotation);
    return decal;
}

void game_actor_u::render_decal(r_context_t* context, bool is_beam)
{
    vec3_t p;
    game_actor_decal_t* decal = get_decal_pass(is_beam, &p);
    game_proc_t* process = game_proc();
    if (!decal || !process) return;
    viewport_t view;
    process->get_view_desc(&view);
    rect_t scissor;
    mat4_t texture;
    project_decal(&scissor, &texture, view, *decal, p);
    // The scissor must be in the view before its packets are set and the view is pushed, or the
    // decal would be drawn without the limit.
    view.set_scissor(scissor);
    set_projection_packets(&view, context);
    gfx_view_push(&view);
    decal->unit->queue_render(texture);
    // Flushed while the temporary view is still pushed, so that the queued decal is drawn with its
    // scissor. Afterwards the description is read afresh and set again, which returns the packets
    // to the process's own view.
    shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    process->get_view_desc(&view);
    set_projection_packets(&view, context);
}

void game_actor_u::render_shadow_decal(r_context_t* context) { render_decal(context, false); }

void game_actor_u::render_beam_decal(r_context_t* context) { render_decal(context, true); }

// The pointer is cast without a check, so it has to point to a segment_t. The three units are all
// asked, since their boxes can overlap and hold the same segment.
void game_actor_u::remove_decal_receiver(const void* receiver)
{
    if (!receiver) return;
    segment_t* segment = static_cast<segment_t*>(const_cast<void*>(receiver));
    for (game_actor_decal_t* decal : {&shadow_decal, &low_beam_decal, &high_beam_decal})
        if (decal->unit) decal->unit->remove_receiver(segment);
}

// sound_data is cleared before its link is released, in the same order as in release_decal, so a
// second call finds nothing left to release.
void game_actor_u::release_sounds_and_decals()
{
    unit_base_t* set = sound_data;
    sound_data = nullptr;
    unit_base_t::release_link(set);
    for (game_actor_decal_t* decal : {&shadow_decal, &low_beam_decal, &high_beam_decal}) release_decal(decal);
}

}  // namespace zelvo

/*
 * Draws the sky, or the world around a vehicle, into the faces of a cube map. Both passes go the
 * same way: begin_cube checks the path, opens the drawable's context and sets the view, begin_face
 * prepares one target and its camera, the pass draws, and the target and finally the context are
 * ended. The vehicle pass also changes shared state for its duration, the sign and traffic light
 * distances and the sun light, and puts it back before the view is popped. Its toggle flips at the
 * end of a completed pass.
 */
#include "game/management/reflection_cubes.h"

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/reflection_links.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/world/environment/environment.h"
#include "game/world/items/kdop_item.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/segments/segment_cache.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

bool reflection_game_toggle = true;
bool reflection_menu_toggle = true;

namespace {

// q(axis, degrees), built with the quaternion's own set.
quat_t turn(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

// The six face rotations, built once.
struct face_rotations_t {
    quat_t faces[REFLECTION_FACES];

    face_rotations_t()
    {
        const vec3_t x(1, 0, 0);
        const vec3_t y(0, 1, 0);
        const vec3_t z(0, 0, 1);
        faces[0] = turn(z, 180.0f) * turn(y, 90.0f);
        faces[1] = turn(z, 180.0f) * turn(y, -90.0f);
        faces[2] = turn(x, 90.0f);
        faces[3] = turn(x, -90.0f);
        faces[4] = turn(x, 180.0f);
        faces[5] = turn(z, 180.0f);
    }
};

// The two halves must stay complementary: a face listed in both would push out another one, which
// would then keep its old picture.
const unsigned HALF_FACES_SET[REFLECTION_HALF_FACES] = {2, 5, 4};
const unsigned HALF_FACES_CLEAR[REFLECTION_HALF_FACES] = {3, 0, 1};

// Begins the update of drawable's context on path with the cube view set; false (nothing
// begun) when the path draws no cubes.
bool begin_cube(r_drawable_t* drawable, int path, viewport_t* view, r_context_t** context)
{
    if (!drawable || !reflection_path_draws(path)) return false;
    *context = engine_api_table.gfx_drawable_context(drawable);
    if (!*context) return false;
    engine_api_table.gfx_begin_update(*context, gfx_path_t(path));
    reflection_cube_view(drawable, view);
    // The projection packets set the view on the context as well.
    set_projection_packets(view, *context);
    return true;
}

// Clears face's depth and stencil, begins its target and loads its camera.
void begin_face(r_drawable_t* drawable, r_context_t* context, unsigned face, const vec3_t& centre)
{
    engine_api_table.gfx_clear(context, false, true, true);
    engine_api_table.gfx_drawable_begin_update(drawable, REFLECTION_FIRST_TARGET + int(face));
    apply_camera(placement_t(centre, reflection_face_rotation(face)), context, false, false, false);
}

void lower_sign_distances()
{
    // These distances are globals that outlast the pass, so once they are lowered the pass must
    // reach restore_sign_distances before it returns.
    sign_lamps_only_distance_sq = REFLECTION_SIGN_DISTANCE_SQ;
    tr_light_flares_only_distance_sq = REFLECTION_SIGN_DISTANCE_SQ;
}

void restore_sign_distances()
{
    sign_lamps_only_distance_sq = SIGN_LAMPS_ONLY_DISTANCE_SQ;
    tr_light_flares_only_distance_sq = TR_LIGHT_FLARES_ONLY_DISTANCE_SQ;
}

}  // namespace

quat_t reflection_face_rotation(unsigned face)
{
    // The table is built on the first call and then kept. The range check below comes before the
    // index, so face 6 gives the identity and does not read past the array.
    static const face_rotations_t rotations;
    return face < REFLECTION_FACES ? rotations.faces[face] : quat_t::zero;
}

const unsigned* reflection_half_faces(bool toggle)
{
    return toggle ? HALF_FACES_SET : HALF_FACES_CLEAR;
}

bool reflection_path_draws(int path)
{
    return path != GFX_PATH_NONE && path != GFX_PATH_GL1X && path != GFX_PATH_D3D8_FFP;
}

void reflection_cube_view(r_drawable_t* drawable, viewport_t* out)
{
    unsigned width = 0;
    unsigned height = 0;
    // Without a drawable the size stays 0 by 0, and the rest of the view is still filled in.
    if (drawable) engine_api_table.gfx_drawable_get_size(drawable, &width, &height);
    *out = viewport_t();
    out->rect = rect_t{0.0f, float(width), float(height), 0.0f};
    out->ortho_rect = out->rect;
    out->near_distance = REFLECTION_NEAR;
    out->far_distance = REFLECTION_FAR;
    out->fov = REFLECTION_FOV;
}

void reflection_draw_sky_cube(r_drawable_t* drawable, int path, const vec3_t& centre, environment_u* environment)
{
    viewport_t view;
    r_context_t* context = nullptr;
    // A failed begin returns before the view is pushed, which keeps push with pop and begin with
    // end in pairs.
    if (!begin_cube(drawable, path, &view, &context)) return;
    gfx_view_push(&view);
    for (unsigned face = 0; face < REFLECTION_FACES; ++face) {
        begin_face(drawable, context, face, centre);
        if (environment) environment->render_sun(context, false, true);
        engine_api_table.gfx_drawable_end_update(drawable, REFLECTION_FIRST_TARGET + int(face));
    }
    gfx_view_pop();
    engine_api_table.gfx_end_update(context);
}

void reflection_draw_vehicle_cube(base_ctrl_u* world, r_drawable_t* drawable, int path, const vec3_t& centre,
                                  environment_u* environment, reflection_traffic_t* traffic, bool* toggle)
{
    viewport_t view;
    r_context_t* context = nullptr;
    // The world is tested first, so no update is begun without one. An early return leaves *toggle
    // as it was, and the next pass takes the same half.
    if (!world || !begin_cube(drawable, path, &view, &context)) return;
    segment_cache_u* cache = static_cast<segment_cache_u*>(world->second_segment_cache);
    r_proto_t* proto = nullptr;
    // The items are listed without references: nothing in the pass removes one.
    array_dyn_t<kdop_item_u*> items;
    // One gathering serves the three faces, as they share the centre and differ just in the
    // camera's rotation.
    world->gather_segments_near(centre, cache, &proto, &items);
    if (cache) cache->purge();
    gfx_view_push(&view);
    lower_sign_distances();
    if (environment) environment->update_sun_light(false);
    const unsigned* faces = reflection_half_faces(*toggle);
    for (unsigned i = 0; i < REFLECTION_HALF_FACES; ++i) {
        const unsigned face = faces[i];
        begin_face(drawable, context, face, centre);
        if (environment) environment->render_sun(context, false, false);
        if (cache) {
            cache->release_buffers();
            cache->draw();
        }
        if (proto) gfx_queue_proto(proto);
        // This face belongs to the half drawn with the toggle clear, so the other half draws the
        // extras on its three faces.
        if (face != REFLECTION_NO_EXTRAS_FACE) {
            for (unsigned j = 0; j < items.count; ++j)
                if (items.data[j]->is_alive()) items.data[j]->draw_extras();
        }
        if (traffic) traffic->render_traffic(0, true);
        world->flush_batch(false);
        // The queue has to be emptied before the target ends; drawing left in it would miss this
        // face and its camera.
        shaderlib_queue_render_and_flush(context);
        engine_api_table.gfx_drawable_end_update(drawable, REFLECTION_FIRST_TARGET + int(face));
    }
    if (environment) environment->update_sun_light(true);
    restore_sign_distances();
    gfx_view_pop();
    engine_api_table.gfx_end_update(context);
    *toggle = !*toggle;
}

}  // namespace zelvo

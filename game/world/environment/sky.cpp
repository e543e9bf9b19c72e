// The sky box with its eight sky textures, and the sun and its halo drawn as flares.
#include <cmath>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/items/current_world.h"
#include "zxcore/collections/arrays/arrays_base_impl.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The memory manager's request kind that loads the resource at once.
constexpr unsigned RESOURCE_LOADED = 3;

// The index is the sky type, so the order has to match the type numbers: type 3 gives
// sky_yellow.tobj, type 7 sky_night.tobj.
const char* const SKY_TEXTURES[SKY_TYPE_COUNT] = {
    "/model/skybox/sky_nocloud.tobj", "/model/skybox/sky0.tobj",     "/model/skybox/sky_cloudy.tobj",
    "/model/skybox/sky_yellow.tobj",  "/model/skybox/sky_red.tobj",  "/model/skybox/sky_sunset.tobj",
    "/model/skybox/sky_dawn.tobj",    "/model/skybox/sky_night.tobj",
};

// Components of 1.5 replace the sky colour as the box's ambient light for as long as the lightning
// flag is set.
const vec4_t LIGHTNING_AMBIENT(1.5f, 1.5f, 1.5f, 1.0f);

// A model object of the model at path, owned by the caller; null without the model.
model_object_u* create_object(const char* path)
{
    model_desc_u* desc = model_desc_obtain(string(path));
    return desc ? desc->create_object(0, 0, nullptr, false) : nullptr;
}

// Puts texture into a material's slot, counted, releasing what it replaces.
void hold_texture(c_item_t** slot, c_item_t* texture)
{
    // The new texture is counted before the old one is released, so putting a texture back into a
    // slot that already holds it cannot drop its last count in between. A null texture just
    // empties the slot.
    if (texture) texture->add_ref();
    c_item_t* old = *slot;
    *slot = texture;
    if (old) old->release();
}

material_u* first_material(const model_object_u* object)
{
    return object && object->get_material_count() > 0 ? object->get_material(0) : nullptr;
}

}  // namespace

// Gives the box a scene light of its own, so the sky colour and the lightning can change its
// ambient without touching the global light. The textures are obtained even when the model is
// missing. Their slots are overwritten without a release, so release_sky has to run before a
// second build.
void environment_u::build_sky_box()
{
    model_object_u* object = create_object("/model/skybox/skybox.pmd");
    sky_box = object;
    unit_system_t* packets = unit_system_t::get_default();
    pp_scene_light_u* light =
        packets ? static_cast<pp_scene_light_u*>(packets->create_unit(pp_scene_light_u::class_name)) : nullptr;
    sky_light = light;
    if (light) {
        light->set_master(light);
        light->ambient = vec4_t(sky_colour.x, sky_colour.y, sky_colour.z, 1.0f);
    }
    if (object) {
        pp_array_t* array = new pp_array_t();
        array->set(PP_SLOT_CAMERA, pp_global_sky_camera.get());
        array->set_truck_light(pp_global_unlit_truck_light.get());
        array->set(PP_SLOT_PAINT, sky_paint);
        array->set_scene_light(light);
        unit_system_t* system = unit_system_t::get_default();
        owner_ptr_t<vek4pp_model_u> model(
            system ? static_cast<vek4pp_model_u*>(system->create_unit(vek4pp_model_u::class_name)) : nullptr);
        object->set_parameter_packets(array, model.release());
    }
    for (unsigned i = 0; i < SKY_TYPE_COUNT; ++i) {
        c_item_t* texture = engine_api_table._mm_obtain_resource(RESOURCE_LOADED, string(SKY_TEXTURES[i]), nullptr, 0);
        // This count belongs to sky_textures and is given back in release_sky.
        if (texture) texture->add_ref();
        sky_textures[i] = texture;
    }
}

void environment_u::obtain_flares()
{
    sun_flare = create_object("/model/flare/sun.pmd");
    halo_flare = create_object("/model/flare/halo.pmd");
}

void environment_u::release_sky()
{
    sky_box.reset();
    for (c_item_t*& texture : sky_textures) {
        if (texture) texture->release();
        // Emptying the slot keeps a second call from releasing the same texture again.
        texture = nullptr;
    }
    sun_flare.reset();
    halo_flare.reset();
}

// Slot 0 of the box's materials receives the texture being left and slot 1 the one being entered.
// Without an old type the current one fills both, so old none and current 4 put sky_red.tobj in
// each.
void environment_u::apply_sky_textures()
{
    model_object_u* object = sky_box.get();
    if (!object) return;
    const uint32_t first_type = old_texture == SKY_TYPE_NONE ? current_texture : old_texture;
    if (current_texture == SKY_TYPE_NONE) return;
    // Both indices are checked before either is used, so a bad type is reported and leaves the
    // materials as they were.
    const bool fits = first_type < SKY_TYPE_COUNT && current_texture < SKY_TYPE_COUNT;
    if (!fits) {
        detail::array_report_index_overflow();
        return;
    }
    const unsigned count = object->get_material_count() < 2 ? object->get_material_count() : 2;
    for (unsigned i = 0; i < count; ++i) {
        material_u* material = object->get_material(i);
        c_item_t* item = material ? material->item : nullptr;
        if (!item) continue;
        material_t* data = static_cast<material_t*>(c_item_lock(item));
        // A lock that gives no data is skipped without an unlock; past this point lock and unlock
        // are paired.
        if (!data) continue;
        hold_texture(&data->textures[0], sky_textures[first_type]);
        hold_texture(&data->textures[1], sky_textures[current_texture]);
        c_item_unlock(item);
    }
}

// The current type has to move to old_texture before it is overwritten. Going from type 1 to type
// 7 puts sky0.tobj in slot 0 and sky_night.tobj in slot 1.
void environment_u::set_sky_type(uint32_t type)
{
    old_texture = current_texture;
    current_texture = type;
    apply_sky_textures();
    set_crossfade(1.0f);
}

// The sky box is queued first, then the halo, then the sun. The flares go through the world's
// batch, so without a current world only the box is drawn.
void environment_u::render_sun(r_context_t* context, bool is_winding, bool reflection)
{
    if (pp_scene_light_u* light = sky_light.get())
        light->ambient = lightning ? LIGHTNING_AMBIENT : vec4_t(sky_colour.x, sky_colour.y, sky_colour.z, 1.0f);
    if (sky_box) sky_box->queue_render();
    base_ctrl_u* world = current_world();
    if (!world) return;
    // Each flare replaces the world's batch material; the present one is kept here and put back at
    // the end.
    const resource_tie_t<material_u> kept = world->get_batch_material();
    vec3_t position;
    const mat4_t& sky_matrix = pp_global_sky_camera ? pp_global_sky_camera->matrix : main_camera_matrix();
    _mult_point_matrix_fast(&position, &sun_position, sky_matrix, 1, sizeof(vec3_t), sizeof(vec3_t));
    const float size = reflection ? flare_size * 2.0f : flare_size;
    const auto draw = [&](model_object_u* flare, uint32_t colour) {
        if (!flare) return;
        world->set_batch_material(first_material(flare));
        flare_packet_t record;
        record.geometry = flare;
        record.position = position;
        record.colour = colour;
        record.scale = size;
        world->add_batch_packet(record);
        // The two flares have separate materials, so each is flushed before the next one changes
        // the batch material.
        world->flush_batch(is_winding);
        if (context) shaderlib_queue_render_and_flush(context);
    };
    if (!reflection) {
        uint32_t sun_colour = 0;
        if (const pp_scene_light_u* sun = pp_global_scene_light.get())
            sun_colour = pack_rgb(sun->diffuse.x, sun->diffuse.y, sun->diffuse.z);
        // The halo takes its colour from the global light's diffuse and its top byte from
        // flare_colour: 0xFF102030 and 0x80FFFFFF give 0x80102030. Without a global light the
        // colour part is zero.
        draw(halo_flare.get(), (sun_colour & 0x00FFFFFFu) | (flare_colour & 0xFF000000u));
    }
    draw(sun_flare.get(), flare_colour);
    world->set_batch_material(kept.get());
}

void environment_u::render_precipitation(bool reflection)
{
    if (rain) rain->render(reflection);
    if (snow) snow->render(reflection);
}

}  // namespace zelvo

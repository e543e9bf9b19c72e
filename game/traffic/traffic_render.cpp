// The traffic drawn and heard: each vehicle's models 2 s after it appears, drawing by detail
// level with trailers, wheels, drivers and decals, tunnel lighting, engine sounds and the
// drivers' wave.
#include <cmath>

#include "game/model/model_anim.h"
#include "game/model/model_channel.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/render/flares/flares.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/trailer.h"
#include "game/world/items/hookup_map.h"
#include "game/world/roads/road_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

// The scene light's factor changes by more than this before it is applied on slow roads.
constexpr float INTENSITY_STEP = 0.01f;

quat_t axis_rotation(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

model_object_u* make_object(model_desc_u* desc)
{
    // A null or dead descriptor gives null, which callers take as a part that is not drawn. The
    // object belongs to the vehicle until release_render_objects.
    return desc && desc->is_alive() ? owned_adopt_plain(desc->create_object(0u, 0u, nullptr, false)) : nullptr;
}

// A new packet array with its own model packet and the vehicle's scene light, bound to object.
pp_array_t* bind_packets(model_object_u* object, pp_scene_light_u* light)
{
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    // The light is shared and not copied per model, so a single blend in update_vehicle_lighting
    // changes the body, wheels and driver together.
    if (light) packets->set_scene_light(light);
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    return packets;
}

bool is_playing(const sound_u* sound)
{
    // A sound that is requested but not yet playing counts too, so update_engine_sound does not
    // start it again on the next call.
    return sound->state & (SOUND_REQUESTED | SOUND_PLAYING);
}

trailer_u* live_trailer(const traffic_vehicle_t& v)
{
    trailer_u* trailer = dynamic_cast<trailer_u*>(v.trailer);
    return trailer && trailer->is_alive() ? trailer : nullptr;
}

bool is_upright(const placement_t& at)
{
    // The up axis keeps a y of 1 when level, 0 on its side and -1 on the roof. The absolute value
    // lets a vehicle on its roof keep its shadow, while one on its side loses it.
    return std::fabs(normal_rotate(vec3_t(0, 1, 0), at.rotation).y) >= TRAFFIC_SHADOW_MIN_UP;
}

}  // namespace

void traffic_vehicle_t::release_render_objects()
{
    owned_release(&driver);
    for (model_object_u*& wheel : wheel_models) owned_release(&wheel);
    owned_release(&low_model);
    owned_release(&model);
    owned_release(&paint);
    owned_release(&scene_light);
    // The channel belonged to the driver just released; without the reset check_wave could use it
    // on a new driver.
    driver_channel = MODEL_NO_CHANNEL;
    color_index = 0;
    visible = false;
}

void traffic_u::prepare_render_objects(float dt)
{
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        if (v.model) continue;
        // The model is made only once the delay falls below zero: from 2 s in steps of 0.5 s the
        // fourth step reaches 0 and the fifth creates it.
        v.render_delay -= dt;
        if (v.render_delay < 0.0f) create_render_objects(&v);
    }
}

void traffic_u::create_render_objects(traffic_vehicle_t* v)
{
    v->release_render_objects();
    if (v->model_index >= models.size()) return;
    traffic_model_u* kind = models[v->model_index];
    v->model = make_object(kind->model_desc.get());
    if (!v->model) {
        // Tried once: the delay is not run again for a model that cannot be drawn.
        v->render_delay = TRAFFIC_RENDER_DELAY;
        return;
    }
    v->low_model = make_object(kind->low_model_desc.get());

    hookup_map_t states;
    // The map carries the address of the vehicle's own light flags, and both detail models make
    // their flares from it, so the lamps agree whichever model is drawn.
    states.insert(&flare_vehicle_u::unit_descriptor, &v->light_flags);
    v->model->create_hookups(&states);
    if (v->low_model) v->low_model->create_hookups(&states);

    const traffic_slot_t& slot = slots[v->pool_index];
    // A slot without colours leaves color_index at the 0 set by release_render_objects.
    if (!slot.colors.empty()) v->color_index = slot.colors[v_rand_u(unsigned(slot.colors.size()))];

    // The main model's packets are built here and not by bind_packets, because this is where the
    // paint and scene light that the other models share are created.
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    v->paint = owned_adopt<vek4pp_paint_u>(pp_array_new_paint_packet(packets));
    v->scene_light = owned_adopt<pp_scene_light_u>(pp_array_new_scene_light(packets));
    if (v->paint) {
        v->paint->use_color = true;
        if (v->color_index < colors.size()) v->paint->color = colors[v->color_index];
    }
    v->model->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    if (v->low_model) {
        pp_array_t* low = bind_packets(v->low_model, v->scene_light);
        // The same paint packet serves both models, so the colour does not change with the detail
        // level.
        if (v->paint) low->set(PP_SLOT_PAINT, v->paint);
    }

    for (uint32_t w = 0; w < v->wheel_count && w < 6; ++w) {
        // The first two wheels use the front model and the others the rear one: of six wheels, 0
        // and 1 are front, 2 to 5 rear. A wheel without a model is skipped in render.
        model_object_u* wheel = make_object(w < 2 ? kind->wheel_f_desc.get() : kind->wheel_r_desc.get());
        if (!wheel) continue;
        bind_packets(wheel, v->scene_light);
        v->wheel_models[w] = wheel;
    }

    if (!v->has_hook) return;
    v->driver = make_object(model_desc_obtain(string(TRAFFIC_DRIVER_MODEL)));
    if (!v->driver) return;
    bind_packets(v->driver, v->scene_light);
    if (model_anim_u* wave = model_anim_obtain(string(TRAFFIC_DRIVER_WAVE))) {
        v->driver_channel = v->driver->play_animation(wave, 0, MODEL_CHANNEL_USUAL_CLEAR, 0xFFFFFFFF, 1.0f);
        if (v->driver_channel != MODEL_NO_CHANNEL) {
            // The wave is set up and stopped at its first frame; check_wave resumes this channel
            // when the player comes near.
            v->driver->set_frame(v->driver_channel, 0);
            v->driver->set_target_frame(v->driver_channel, -1);
            v->driver->stop_animation(v->driver_channel);
        }
    }
}

void traffic_u::render(bool low_detail_only, bool near_only)
{
    // The decals are gathered anew in each pass: add_decals fills them per vehicle and they are
    // queued once after the loop.
    decals.reset();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        if (!v.model || !v.model->is_alive()) continue;
        kdop_item_u* on = v.item.get();
        // A vehicle is hidden while its item's segment is not ready. A wreck is drawn all the
        // same.
        if (on && !on->is_segment_ready() && !v.wreck) {
            v.visible = false;
            continue;
        }
        if (v.detail_level == 0) continue;
        if (near_only && v.detail_level != 3) continue;
        model_object_u* drawn = v.model;
        // The near pass takes only level 3 vehicles but draws them with the low model. Otherwise
        // level 1 gets the low model and levels 2 and 3 the full one, unless low detail is asked
        // for. Without a low model the full one stands in.
        if ((near_only || low_detail_only || v.detail_level == 1) && v.low_model) drawn = v.low_model;
        // A wreck with a body is placed by physics, other vehicles by the interpolated traffic
        // movement.
        const placement_t at = v.wreck && v.body ? v.body->get_world_placement() : v.interpolated;

        // Added before the visibility test, since the shadow or headlight patch can be in view
        // when the model is not.
        add_decals(&v, at);
        drawn->get_node().set_relative(at);
        v.visible = drawn->is_visible();
        if (v.visible) drawn->queue_render();
        // The trailer is drawn even if its truck is out of view, as it may still be in sight
        // behind it.
        if (trailer_u* trailer = live_trailer(v)) trailer->render(v.detail_level >= 2);
        if (v.detail_level == 1) continue;

        if (v.driver) {
            v.driver->get_node().set_relative({at.position + normal_rotate(v.driver_position, at.rotation), at.rotation});
            v.driver->prepare_render();
            v.driver->queue_render();
        }
        if (!v.visible) continue;
        for (uint32_t w = 0; w < v.wheel_count && w < 6; ++w) {
            model_object_u* wheel = v.wheel_models[w];
            if (!wheel) continue;
            vec3_t position;
            if (v.wreck && w < TRAFFIC_WRECK_WHEELS && v.wheel_bodies[w]) {
                // A wreck's wheels may have come off, so their positions come from their own
                // bodies.
                position = v.wheel_bodies[w]->get_world_placement().position;
            } else if (v.wreck && w >= TRAFFIC_WRECK_WHEELS && v.wheel_count >= TRAFFIC_WRECK_WHEELS &&
                       v.wheel_bodies[w - v.wheel_count + TRAFFIC_WRECK_WHEELS]) {
                // Wheels past the simulated ones borrow a body counted from the end. With six
                // wheels and four bodies, wheels 4 and 5 use 4 - 6 + 4 = 2 and 5 - 6 + 4 = 3,
                // shifted along the vehicle by the distance between the two rear axles.
                const uint32_t body = w - v.wheel_count + TRAFFIC_WRECK_WHEELS;
                position = v.wheel_bodies[body]->get_world_placement().position +
                           normal_rotate(vec3_t(0, 0, v.wheel_positions[4].z - v.wheel_positions[2].z), at.rotation);
            } else {
                position = at.position + normal_rotate(v.wheel_positions[w], at.rotation);
            }
            quat_t rotation = at.rotation * axis_rotation(vec3_t(1, 0, 0), -v.wheel_angle);
            // Even wheels are turned half round to face the other side. The turn stands last in
            // the product, so it acts on the model first and the rolling stays about the vehicle's
            // own axis.
            if (w % 2 == 0) rotation = rotation * axis_rotation(vec3_t(0, 1, 0), 180.0f);
            wheel->get_node().set_relative({position, rotation});
            wheel->queue_render();
        }
    }
    decals.queue();
}

void traffic_u::add_decals(traffic_vehicle_t* v, const placement_t& at)
{
    // The vehicle's shadow, then its trailer's.
    if (!v->wreck || is_upright(at)) {
        // add_quad gets a centre and two half extents, turned with the vehicle; the lift is along
        // the world's up axis and keeps the quad off the ground.
        const vec3_t half_x = normal_rotate(vec3_t(TRAFFIC_SHADOW_SCALE * v->first_shape_size.x, 0, 0), at.rotation);
        const vec3_t half_z = normal_rotate(vec3_t(0, 0, -TRAFFIC_SHADOW_SCALE * v->first_shape_size.z), at.rotation);
        decals.shadow.add_quad(at.position + vec3_t(0, TRAFFIC_SHADOW_LIFT, 0), half_x, half_z);
    }
    if (const trailer_u* trailer = live_trailer(*v)) {
        const placement_t pulled = trailer->get_world_placement();
        // The trailer is tested on its own placement, whether or not its truck is a wreck.
        if (is_upright(pulled)) {
            const vec3_t size = trailer->get_size();
            const vec3_t half_x = normal_rotate(vec3_t(TRAFFIC_SHADOW_SCALE * size.x, 0, 0), pulled.rotation);
            const vec3_t half_z = normal_rotate(vec3_t(0, 0, -TRAFFIC_SHADOW_SCALE * size.z), pulled.rotation);
            decals.shadow.add_quad(pulled.position + vec3_t(0, TRAFFIC_SHADOW_LIFT, 0), half_x, half_z);
        }
    }
    if (!(v->light_flags & TRAFFIC_LIGHT_HEAD)) return;
    if (v->wreck && std::fabs(at.position.y - v->interpolated.position.y) > TRAFFIC_LIGHT_WRECK_LIFT) return;
    // Forward is -z: the patch centre lies ahead by a share of the vehicle's length plus a fixed
    // distance.
    const vec3_t offset(0, 0, -TRAFFIC_LIGHT_AHEAD_SCALE * v->first_shape_size.z - TRAFFIC_LIGHT_AHEAD);
    const vec3_t centre = at.position + normal_rotate(offset, at.rotation) + vec3_t(0, TRAFFIC_LIGHT_LIFT, 0);
    decals.light.add_quad(centre, normal_rotate(vec3_t(0, 0, -TRAFFIC_LIGHT_HALF_LENGTH), at.rotation),
                          normal_rotate(vec3_t(TRAFFIC_LIGHT_HALF_WIDTH, 0, 0), at.rotation));
}

void traffic_u::update_vehicle_lighting(traffic_vehicle_t* v, float dt) const
{
    pp_scene_light_u* light = v->scene_light;
    if (!light) return;
    kdop_item_u* on = v->item.get();
    const road_item_u* road = v->is_on_road() ? as_road(on) : nullptr;
    if (road && road->has_railing_18()) {
        // A running blend is finished before another begins. A vehicle that leaves the tunnel
        // halfway through one completes it first, and a later call starts the blend back.
        if (light->is_blending())
            light->update_blend(dt);
        else if (light->master.get() != pp_global_tunnel_light.get())
            light->start_blend(pp_global_tunnel_light.get(), 1.0f);
        return;
    }
    // A vehicle on no item gets the full factor of 1.
    const float factor = on ? on->get_segment_factor(v->interpolated.position) : 1.0f;
    if (light->is_blending()) {
        light->update_blend(dt);
    } else if (light->master.get() != pp_global_scene_light.get()) {
        light->start_blend(pp_global_scene_light.get(), factor);
    } else if (!v->is_slow_road) {
        if (light->intensity < 1.0f) light->set_intensity(1.0f);
    } else if (std::fabs(factor - light->intensity) > INTENSITY_STEP) {
        light->set_intensity(factor);
    }
}

void traffic_u::update_engine_sound(traffic_vehicle_t* v) const
{
    sound_u* engine = v->engine;
    if (!engine || !engine->is_alive()) return;
    if (v->wreck) {
        engine->stop();
    } else if (v->detail_level <= 1) {
        if (is_playing(engine)) engine->stop();
    } else if (!is_playing(engine)) {
        engine->play();
    }
}

void traffic_u::check_wave(traffic_vehicle_t* v, float d2) const
{
    // d2 is a squared distance, compared with a squared limit to spare the root.
    if (!v->has_hook || v->wave_done || v->wreck || d2 > TRAFFIC_WAVE_DISTANCE_SQ) return;
    // Set even when there is neither horn nor driver, so each vehicle gets one greeting at most.
    v->wave_done = true;
    if (v->horn) {
        v->horn->position[0] = v->interpolated.position.x;
        v->horn->position[1] = v->interpolated.position.y;
        v->horn->position[2] = v->interpolated.position.z;
        v->horn->play();
    }
    if (v->driver && v->driver_channel != MODEL_NO_CHANNEL) {
        v->driver->set_frame(v->driver_channel, 0);
        v->driver->set_target_frame(v->driver_channel, -1);
        v->driver->resume_channel(v->driver_channel);
    }
}

}  // namespace zelvo

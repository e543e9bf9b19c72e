/*
 * Keeps the scene lights in one linked list and carries direction and colour changes from a master
 * to the lights that follow it. A world direction enters through set_direction, is turned into eye
 * space with the main camera's matrix, and refresh_scene_lights then has the followers copy the
 * result through refresh. While a blend runs, refresh leaves the light alone and update_blend
 * computes its values, so update_blend has to be called with the frame time until the blend ends.
 */
#include "game/render/packets/scene_light.h"

#include "game/render/packets/global_packets.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Turns elapsed seconds into a blend fraction: 0.2 s at a rate of 1.25 gives 0.25.
constexpr float BLEND_RATE = 1.0f / pp_scene_light_u::BLEND_SECONDS;

packet_list_t<pp_scene_light_u> scene_lights;
// Shared by all lights, so one refused direction silences the report for the others too.
bool is_slave_direction_reported = false;

vec4_t lerp(const vec4_t& a, const vec4_t& b, float t)
{
    return a * (1.0f - t) + b * t;
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(pp_scene_light_u);

pp_scene_light_u::pp_scene_light_u(unit_system_t* system) : vek4pp_scene_light_u(system)
{
    scene_lights.link(this);
}

pp_scene_light_u::~pp_scene_light_u()
{
    // Unlinking waits for the destructor: a destroyed light that is still referenced stays in the
    // list, which is why the walks below test is_alive.
    scene_lights.unlink(this);
}

void pp_scene_light_u::destroy()
{
    // A master of itself references itself: the references go with the light's life, not
    // with its memory.
    master.reset();
    blend_target.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

pp_scene_light_u* pp_scene_light_u::first()
{
    return scene_lights.first();
}

bool pp_scene_light_u::is_slave() const
{
    const pp_scene_light_u* followed = master.get();
    return followed && followed != this;
}

void pp_scene_light_u::set_master(pp_scene_light_u* light)
{
    master.set(light);
    if (light && light != this) refresh();
}

void pp_scene_light_u::set_intensity(float factor)
{
    intensity = factor;
    if (is_slave()) refresh();
}

void pp_scene_light_u::set_direction(const vec3_t& world)
{
    if (is_slave()) {
        if (!is_slave_direction_reported)
            error("Someone tried to update direction of slave light... Ignoring the request.");
        is_slave_direction_reported = true;
        return;
    }
    world_direction = world;
    es_direction = eye_space_direction(main_camera_matrix(), world_direction);
    if (master.get()) refresh_scene_lights(this);
}

void pp_scene_light_u::start_blend(pp_scene_light_u* target, float target_factor)
{
    blending = true;
    blend_target.set(target);
    target_intensity = target_factor;
    blend_elapsed = 0.0f;
}

void pp_scene_light_u::update_blend(float dt)
{
    blend_elapsed += dt;
    if (blend_elapsed < BLEND_SECONDS) {
        // A master or target that is gone is read as this light's own values.
        const pp_scene_light_u* from = master.get() ? master.get() : this;
        const pp_scene_light_u* to = blend_target.get() ? blend_target.get() : this;
        const float t = blend_elapsed * BLEND_RATE;
        es_direction = lerp(from->es_direction, to->es_direction, t);
        world_direction = from->world_direction * (1.0f - t) + to->world_direction * t;
        // Each end is scaled by its own intensity before mixing: 0.8 at intensity 1 towards 0.4 at
        // factor 0.5, with t 0.25, gives 0.8 * 0.75 + 0.2 * 0.25 = 0.65.
        ambient = lerp(from->ambient * intensity, to->ambient * target_intensity, t);
        diffuse = lerp(from->diffuse * intensity, to->diffuse * target_intensity, t);
        specular = lerp(from->specular * intensity, to->specular * target_intensity, t);
        environment = lerp(from->environment * intensity, to->environment * target_intensity, t);
        return;
    }
    // Must be cleared before the calls below, since refresh returns at once while it is set.
    blending = false;
    // If the target is gone this sets no master, and the light stays free with the colours of the
    // last blend step.
    master.set(blend_target.get());
    if (is_slave()) refresh();
    intensity = target_intensity;
    if (is_slave()) refresh();
    blend_target.reset();
}

void pp_scene_light_u::refresh()
{
    if (blending) return;
    if (is_slave()) {
        const pp_scene_light_u* followed = master.get();
        es_direction = followed->es_direction;
        world_direction = followed->world_direction;
        ambient = followed->ambient * intensity;
        diffuse = followed->diffuse * intensity;
        specular = followed->specular * intensity;
        environment = followed->environment * intensity;
        return;
    }
    // Masters and free lights own their colours, so only the eye-space direction depends on the
    // camera here.
    es_direction = eye_space_direction(main_camera_matrix(), world_direction);
}

void refresh_scene_lights(pp_scene_light_u* light)
{
    if (light) {
        // Goes first because the followers copy its es_direction and colours.
        light->refresh();
        for (pp_scene_light_u* other = pp_scene_light_u::first(); other; other = other->links.next) {
            if (other != light && other->is_alive() && other->master.get() == light) other->refresh();
        }
        return;
    }
    // Masters come before the rest so that slaves copy directions already turned for the current
    // camera.
    for (pp_scene_light_u* other = pp_scene_light_u::first(); other; other = other->links.next) {
        if (other->is_alive() && other->master.get() == other) other->refresh();
    }
    for (pp_scene_light_u* other = pp_scene_light_u::first(); other; other = other->links.next) {
        if (other->is_alive() && other->master.get() != other) other->refresh();
    }
}

vec4_t eye_space_direction(const mat4_t& m, const vec3_t& d)
{
    // Elements 3, 7 and 11, the translation, are left out because a direction has no position; the
    // identity leaves (0, -1, 0) as it is.
    vec3_t eye{m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
               m[8] * d.x + m[9] * d.y + m[10] * d.z};
    normalize(&eye);
    return vec4_t{eye.x, eye.y, eye.z, 0.0f};
}

}  // namespace zelvo

/*
 * Stands in for a physics engine so that tests can check call order and arguments. The scene hands
 * its event list to the actors it creates, so their callbacks and the engine step land in one
 * sequence. The list is held by plain pointer and must outlive both.
 */
#include "test_backend.h"

#include <cstdio>

namespace zelvo {

void test_actor_t::fetch_state()
{
    physics_dynamic_actor_t::fetch_state();
    // Comes after the base call so that the scripted position is the one left in place.
    if (moves) current_.position = next_position;
    events_->push_back(name + ".fetch_state");
}

void test_actor_t::sweep_test()
{
    // Logged before the base call, so events pushed from inside the base sweep would follow this
    // one.
    events_->push_back(name + ".sweep_test");
    physics_dynamic_actor_t::sweep_test();
}

void test_actor_t::apply_damping()
{
    events_->push_back(name + ".apply_damping");
    physics_dynamic_actor_t::apply_damping();
}

void test_actor_t::set_mass_box(float mass, const vec3_t& s)
{
    char text[96];
    // Mass 2 with sizes 1, 2, 3 gives "box 2 1 2 3"; %g drops trailing zeros, which expected
    // strings must match.
    std::snprintf(text, sizeof text, "box %g %g %g %g", mass, s.x, s.y, s.z);
    mass_call = text;
}

void test_actor_t::set_mass_sphere(float mass, float radius)
{
    char text[96];
    std::snprintf(text, sizeof text, "sphere %g %g", mass, radius);
    mass_call = text;
}

void test_actor_t::set_mass_capsule(float mass, float length, float radius)
{
    char text[96];
    std::snprintf(text, sizeof text, "capsule %g %g %g", mass, length, radius);
    mass_call = text;
}

bool test_scene_t::raycast_closest(int, const vec3_t& origin, const vec3_t& direction, float length,
                                   physics_ray_hit_t* out)
{
    last_origin = origin;
    last_direction = direction;
    last_length = length;
    *out = physics_ray_hit_t();
    for (const physics_ray_hit_t& hit : scripted_hits) {
        // The strict comparison keeps the first of two equally near hits. The cast length is
        // recorded but doesn't filter the scripted hits.
        if (hit.distance < out->distance) *out = hit;
    }
    // A scripted hit needs a shape to count as a hit here, even when its distance wins.
    return out->shape != nullptr;
}

unsigned test_scene_t::raycast_all(int, const vec3_t& origin, const vec3_t& direction, float length,
                                   physics_hit_array_t* hits)
{
    last_origin = origin;
    last_direction = direction;
    last_length = length;
    for (const physics_ray_hit_t& hit : scripted_hits) hits->append(hit);
    // The array's total, including entries it held before the call.
    return hits->count;
}

physics_dynamic_actor_t* test_scene_t::new_dynamic_actor()
{
    return factories_fail ? nullptr : new test_actor_t(events_);
}

physics_shape_t* test_scene_t::new_shape() { return factories_fail ? nullptr : new test_shape_t(); }

namespace {
// Accepts every setting and keeps none, for tests that only need a joint to exist.
class test_joint_t : public physics_joint_t {
public:
    void* get_joint() override { return nullptr; }
    void set_suspension_erp(float) override {}
    void set_suspension_cfm(float) override {}
    void set_stops(bool, float, float) override {}
    void set_motor_velocity(const vec3_t&) override {}
};
}  // namespace

physics_joint_t* test_scene_t::new_joint() { return factories_fail ? nullptr : new test_joint_t(); }

void test_scene_t::step_engine(float step)
{
    physics_scene_t::step_engine(step);
    // Pushed once the base step has returned, so the event marks the end of the step.
    events_->push_back("step_engine");
}

}  // namespace zelvo

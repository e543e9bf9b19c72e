// The four-wheel vehicle and the police car: the vehicles that live in a physics scene.
//
// `vehicle_4wheel_u` builds the physics of a vehicle (vehicle.h): a body with the shapes of
// the data's collision model and four sphere wheels held to it by hinge-2 joints that act
// as the chassis suspension (the wheel bodies never turn; the driving model resets their
// rotation every step). It places the five bodies and takes the contacts: a wheel's
// contact gives the ground material, the wheel's contact flag and the ground item; a
// body's contact adds damage by the closing speed. The player's truck drives one.
//
// `vehicle_police_u` is the police car: its body shapes are of their own material, and
// when the player's vehicle (material 1) touches it the police count an offence instead
// of damage.
//
// Materials: body shapes 1 (police 2) with surface index 1, wheel shapes 3 with surface
// index 0; the world's roads and drivable items are 12 to 18.
#pragma once

#include "game/management/police/police_links.h"
#include "game/vehicle/vehicle.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr uint32_t VEHICLE_BODY_MATERIAL = 1;
inline constexpr uint32_t VEHICLE_POLICE_MATERIAL = 2;
inline constexpr uint32_t VEHICLE_WHEEL_MATERIAL = 3;
// The police offence amount of a rammed police car per contact report.
inline constexpr uint32_t VEHICLE_POLICE_RAM_AMOUNT = 100;
// Damage per m/s of closing speed and contact report.
inline constexpr float VEHICLE_DAMAGE_PER_SPEED = 0.0001f;

// Unit "vehicle_4wheel", no attributes of its own. Created by the unit bank, set up by its
// owner, destroyed through the unit's garbage handling.
class vehicle_4wheel_u : public vehicle_u {
    ZX_UNIT(vehicle_4wheel_u, vehicle_u);

    ~vehicle_4wheel_u() override;

    // The vehicle's set-up, then two driven wheels (front or rear by the engine), the body
    // with its collision shapes and mass, the four wheels and their hinge-2 joints, all
    // around the scene's origin. False, with no bodies, when the vehicle's set-up fails, no
    // scene is given or the collision model makes no shape.
    bool setup(physics_scene_t* scene, driveable_vehicle_data_u* data) override;
    // The body takes placement; each wheel its position turned and moved with it.
    void set_placement(const placement_t& placement) override;
    // The body moves to position keeping its rotation; the wheels move with it.
    void set_position(const vec3_t& position) override;

    // The contact listener of a wheel shape: ground material, contact flag, ground item.
    virtual void on_wheel_contact(physics_shape_t* a, physics_shape_t* b);
    // The contact listener of a body shape: damage by the closing speed.
    virtual void on_body_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t& position);

    uint32_t body_material = VEHICLE_BODY_MATERIAL;

protected:
    // Setup on a copy: the new vehicle in this body's scene with this vehicle's data.
    bool setup_clone(vehicle_4wheel_u* target) const;

private:
    class wheel_listener_t : public physics_contact_listener_t {
    public:
        explicit wheel_listener_t(vehicle_4wheel_u* owner) : owner_(owner) {}
        void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t&, const vec3_t&) override
        {
            owner_->on_wheel_contact(shape, other);
        }

    private:
        vehicle_4wheel_u* owner_;
    };
    class body_listener_t : public physics_contact_listener_t {
    public:
        explicit body_listener_t(vehicle_4wheel_u* owner) : owner_(owner) {}
        void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                        const vec3_t&) override
        {
            owner_->on_body_contact(shape, other, position);
        }

    private:
        vehicle_4wheel_u* owner_;
    };

    bool build_body();
    bool build_wheels();

    wheel_listener_t wheel_contact_listener{this};
    body_listener_t body_contact_listener{this};
};

// Unit "vehicle_police": the police car, driven by the police through police_car_t.
class vehicle_police_u : public vehicle_4wheel_u, public police_car_t {
    ZX_UNIT(vehicle_police_u, vehicle_4wheel_u);

    explicit vehicle_police_u(unit_system_t* system);

    // When a or b is of the player's body material, the police count offence 2 by 100. No
    // damage on the police car.
    void on_body_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t& position) override;

    // --- police_car_t ---

    using vehicle_4wheel_u::setup;
    void setup(physics_scene_t* scene, unit_base_t* vehicle_data) override;
    void set_placement(const placement_t& placement) override { vehicle_4wheel_u::set_placement(placement); }
    using vehicle_u::get_placement;
    placement_t get_placement() const override;
    vec3_t get_linear_velocity() const override;
    void set_throttle(float value) override { throttle = value; }
    void set_brake(float value) override { brake = value; }
    void set_steering(float value) override { vehicle_u::set_steering(value); }
    int32_t get_gear() const override { return vehicle_u::get_gear(); }
    void set_gear(int32_t g) override { vehicle_u::set_gear(g); }
    float get_rpm() const override { return vehicle_u::get_rpm(); }
    float get_speed_kmh() const override { return vehicle_u::get_speed_kmh(); }
    void set_light_flags(uint32_t bits) override { vehicle_u::set_light_flags(bits); }
    void clear_light_flags(uint32_t bits) override { vehicle_u::clear_light_flags(bits); }
    void update_model_placement() override { vehicle_u::update_model_placement(); }
};

}  // namespace zelvo

#pragma GCC visibility pop

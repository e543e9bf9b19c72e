// Flares: the glow of lamps, beacons, traffic lights and vehicle lights.
//
// Each flare kind is a model hook-up (model_hookup.h) hung on a locator of a model. It owns
// the model unit of its look, follows its parent's placement through a node of its own,
// learns what switches it from the state map that the model's owner hands to set_states
// (hookup_map.h; each kind looks up its own class), and while it is lit hands itself to
// the current world controller's flare batch (base_ctrl_u::add_flare), which draws all
// flares of a frame at once.
//
//   kind ("class")             lit when                                  directional
//   flare_blink_u  "flare_blink"   its blink phase is on, unless disabled    directional_flare
//   flare_lamp_u   "flare_lamp"    the watched byte is bound and not 0       directional_flare
//   flare_traffic_u "flare_traffic" the watched u32 is bound and = active_state  always
//   flare_vehicle_u "flare_vehicle" the watched u32 shares a bit with active_flag  directional_flare
//
// A watched value belongs to the owner (a sign's world, a traffic light, a vehicle) and must
// outlive the flare's binding: the map's value is its address.
#pragma once

#include <cstdint>

#include "game/model/model_hookup.h"
#include "zxcore/geometry/matrix_node.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A blinking beacon: dark for blink_delay_off seconds, then lit for blink_delay_on less a
// random cut of up to blink_desync seconds (the core's v_rand), on the game process's
// frame time. A new one is dark for its first blink_delay_off seconds. Its class mapped to
// 0 disables it; a map without its class enables it.
class flare_blink_u : public model_hookup_u {
    ZX_UNIT(flare_blink_u, model_hookup_u);

    // The node hangs under parent's (when given) at placement; then set_states.
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // The timer returns to 0; disabled when the map holds the class with the value 0.
    void set_states(const hookup_map_t* states) override;
    // One step of the blink (at most one switch a frame).
    void update() override;
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    bool is_lit() const { return is_lit_; }
    bool is_disabled() const { return is_disabled_; }
    float get_timer() const { return timer_; }

    bool directional_flare = false;  // fades when seen from aside
    unit_base_t* model = nullptr;    // owned model_template_u: the look
    float blink_delay_on = 0.5f;     // seconds lit
    float blink_delay_off = 1.0f;    // seconds dark
    float blink_desync = 0.0f;       // most seconds cut at random from a lit phase

private:
    matrix_node_t node_;
    bool is_disabled_ = false;
    bool is_lit_ = false;
    float timer_ = 0.0f;
};

// A lamp that follows a byte of its owner, such as the world's lamps-lit byte; it draws in
// every frame the byte is not 0, with no update of its own. A map without its class keeps
// the address it had.
class flare_lamp_u : public model_hookup_u {
    ZX_UNIT(flare_lamp_u, model_hookup_u);

    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // The class's value is the watched byte's address (null unbinds it).
    void set_states(const hookup_map_t* states) override;
    void update() override {}
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    const uint8_t* get_watched() const { return watched_; }

    bool directional_flare = false;
    unit_base_t* model = nullptr;  // owned model_template_u

private:
    matrix_node_t node_;
    const uint8_t* watched_ = nullptr;
};

// One lamp of a traffic light: lit while the light's state word equals active_state, and
// always drawn as a directional flare. Needs a parent.
class flare_traffic_u : public model_hookup_u {
    ZX_UNIT(flare_traffic_u, model_hookup_u);

    // Refused with an error, nothing changed, without a parent.
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // The watched address is cleared, then taken from the class's value when present.
    void set_states(const hookup_map_t* states) override;
    void update() override {}
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    const uint32_t* get_watched() const { return watched_; }

    uint32_t active_state = 1;     // the light state in which this lamp is lit
    unit_base_t* model = nullptr;  // owned model_template_u

private:
    matrix_node_t node_;
    const uint32_t* watched_ = nullptr;
};

// A vehicle light: lit while the vehicle's light word shares a bit with active_flag
// (0x1 head, 0x2 brake, 0x4 left, 0x8 right, 0x10 reversing). Needs a parent.
class flare_vehicle_u : public model_hookup_u {
    ZX_UNIT(flare_vehicle_u, model_hookup_u);

    // Refused with an error, nothing changed, without a parent.
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // As the traffic flare's.
    void set_states(const hookup_map_t* states) override;
    void update() override {}
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    const uint32_t* get_watched() const { return watched_; }

    bool directional_flare = false;
    uint32_t active_flag = 0;      // light bits that light this flare
    unit_base_t* model = nullptr;  // owned model_template_u

private:
    matrix_node_t node_;
    const uint32_t* watched_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop

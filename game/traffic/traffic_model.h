// The models the traffic's vehicles wear, and the pool records' fixed slots.
//
// `traffic_model_u` (unit class "traffic_model") is read from the "!desc.kvi" of one model
// folder under "/vehicle/ai" or "/vehicle/truck"; loading it obtains the folder's model,
// collision and the two wheel descriptors. Plain models are divided among the 50 pool
// records: each record keeps one model and the colours it may wear. Attachable models (trucks
// that may pull a trailer) stay out of the division; the spawner picks them for the truck
// lane.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr char TRAFFIC_MODEL_CLASS[] = "traffic_model";
inline constexpr uint32_t TRAFFIC_UNLIMITED = 0xFFFFFFFFu;
inline constexpr uint32_t TRAFFIC_NO_MODEL = 0xFFFFFFFFu;
// The car colour file, its object and how many colours it holds.
inline constexpr char TRAFFIC_COLOR_FILE[] = "/def/car_colors.def";
inline constexpr char TRAFFIC_COLOR_OBJECT[] = "colors";
inline constexpr unsigned TRAFFIC_COLOR_COUNT = 39;
// Trucks: fewer than this many live for the truck lane to take another; a truck's driver
// waves with this probability.
inline constexpr uint32_t TRAFFIC_MAX_TRUCKS = 8;
inline constexpr float TRAFFIC_TRUCK_WAVE_CHANCE = 0.9f;
// Seconds before a new vehicle is drawn.
inline constexpr float TRAFFIC_RENDER_DELAY = 2.0f;
// The engine sound loops and is positional; the distances of the engine and the horn, m.
inline constexpr unsigned TRAFFIC_ENGINE_FLAGS = 5;
inline constexpr float TRAFFIC_ENGINE_MIN_DISTANCE = 10.0f;
inline constexpr float TRAFFIC_ENGINE_MAX_DISTANCE = 50.0f;
inline constexpr float TRAFFIC_HORN_MIN_DISTANCE = 30.0f;
inline constexpr float TRAFFIC_HORN_MAX_DISTANCE = 100.0f;

class traffic_model_u : public unit_t {
    ZX_UNIT(traffic_model_u, unit_t);

    explicit traffic_model_u(unit_system_t* system);

    // Attributes.
    string_dyn_t wheel_f;           // folder under "/vehicle/wheel/" of the front wheel
    string_dyn_t wheel_r;           // and of the rear wheel
    float speed = 0.0f;             // base speed, m/s
    uint32_t speed_class = 1;       // 1 also picks the first engine and horn sounds
    uint32_t allowed_count = TRAFFIC_UNLIMITED;  // records that may carry it
    bool attachable = false;        // a truck that may pull a trailer
    resource_tie_t<model_desc_u> low_model_desc;  // drawn at a distance

    // Filled at load.
    resource_tie_t<model_desc_u> model_desc;
    resource_tie_t<model_coll_u> collision;
    resource_tie_t<model_desc_u> wheel_f_desc;
    resource_tie_t<model_desc_u> wheel_r_desc;
    float wheel_radius = 1.0f;  // the front wheel's "bb" locator's z; 1 without one
};

// The model and colours of one pool record.
struct traffic_slot_t {
    uint32_t model = TRAFFIC_NO_MODEL;  // index into the traffic's models
    std::vector<uint32_t> colors;       // indices into the colour table
    bool is_usable() const { return model != TRAFFIC_NO_MODEL && !colors.empty(); }
};

// A packed colour: red in the lowest byte, then green, blue and alpha; each byte / 255.
vec4_t traffic_unpack_color(uint32_t packed);

// Divides slot_count slots among the plain models whose allowed counts are given, with
// color_count colours. A fixed count m gets m slots, slot j the colours j·(R/m) ..
// j·(R/m) + R/m − 1; the unlimited models share the rest evenly with R / share colours
// each, and what is left over goes to the unlimited models in turn with the last colour.
// Data breaking the limits (no unlimited model, more fixed slots than there are, too few
// colours) leaves slots without a model or without colours; nothing is divided by zero.
void traffic_build_slots(const std::vector<uint32_t>& allowed_counts, unsigned color_count, traffic_slot_t* slots,
                         unsigned slot_count);

// Swaps two random slots slot_count × 100 times.
void traffic_shuffle_slots(traffic_slot_t* slots, unsigned slot_count);

}  // namespace zelvo

#pragma GCC visibility pop

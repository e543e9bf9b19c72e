// The animated marker of a mission: the model that shows the player where to go.
//
// A marker is a model object of its own with its own parameter packets: a model packet, a
// free scene light of a fixed colour (red) and the game's truck light. Its animation plays
// from frame 0 and runs on for as long as the marker exists. The cargo missions and the
// generic jobs show "/model/point/unload.pmd" at the target; the tutorial and the bus
// lines show "/model/point/generic.pmd" at the places to drive to. A bus line's special
// model at the end of the line is a marker too, with its hook-ups and an unlit light.
#pragma once

#include <cstdint>

#include "zxcore/math/placement.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_anim_u;
class model_desc_u;
class model_object_u;
class pp_scene_light_u;

inline constexpr char MISSION_UNLOAD_MARKER[] = "/model/point/unload.pmd";
inline constexpr char MISSION_UNLOAD_MARKER_ANIM[] = "/model/point/unload.pma";
inline constexpr char MISSION_GENERIC_MARKER[] = "/model/point/generic.pmd";
inline constexpr char MISSION_GENERIC_MARKER_ANIM[] = "/model/point/generic.pma";
// The marker light's packed colour (scene_light_set_color).
inline constexpr uint32_t MISSION_MARKER_COLOR = 0xFF0000FFu;

// One marker, owned by its mission (a member); the model and the light go with it.
class mission_marker_t {
public:
    mission_marker_t() = default;
    ~mission_marker_t() { release(); }

    // Makes the marker of model (with animation) at the origin. Without the model the
    // marker is missing (logged by the model loader) and the operations below do nothing;
    // without the animation it stands still. The marker made before is released first.
    void create(const char* model, const char* animation);
    // Makes the marker of desc with its hook-ups and a light left at its defaults, playing
    // animation as above (null: standing still). Nothing without desc.
    void create_special(model_desc_u* desc, model_anim_u* animation);
    // Puts the marker at placement, and keeps it (also while the model is missing).
    void place(const placement_t& placement);
    // Where the marker was put last; the origin and the identity until then.
    const placement_t& get_placement() const { return placement_; }
    // Advances the animation by seconds and poses the model.
    void update(float seconds);
    // Queues the model for drawing; with check_view only when it meets the view.
    void render(bool check_view);
    // Releases the model and the light; the placement goes back to the origin.
    void release();

    model_object_u* get_object() const { return object_; }
    pp_scene_light_u* get_light() const { return light_; }

    mission_marker_t(const mission_marker_t&) = delete;
    mission_marker_t& operator=(const mission_marker_t&) = delete;

private:
    // The marker of desc; color_or_null sets the light's colour.
    void make(model_desc_u* desc, model_anim_u* animation, const uint32_t* color_or_null, bool with_hookups);

    model_object_u* object_ = nullptr;  // owned
    pp_scene_light_u* light_ = nullptr;  // owned
    placement_t placement_;
};

}  // namespace zelvo

#pragma GCC visibility pop

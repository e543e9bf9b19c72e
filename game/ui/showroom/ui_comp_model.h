// The showroom's room: "ui.comp.model".
//
// Draws the room model "/model/showroom/showroom.pmd" in a viewport of its own rectangle
// (near 5, far 200, 50 degrees), seen through the camera of the vehicle component with id
// 100 of the first of the menu windows "showroom", "truck" and "stop" that exists, lit by
// the showroom's lamp; inside the same viewport and camera the vehicle component then
// draws its floor pass (plates, reflection, overlays). Without such a vehicle component
// nothing is drawn. After the draw the context's viewport and the projection packets are
// those of before.
//
// Created by the UI from a window file through the entity class registry; no members of
// its own. Level 0 of init makes the room model and raises the current controller's busy
// count; level 0 of destroy lets the model go and lowers that same controller's count.
#pragma once

#include "game/ui/showroom/showroom_scene.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;
class ui_comp_model_t : public ui_view_t {
public:
    ui_comp_model_t();
    ~ui_comp_model_t() override;

    // Nothing each frame (the view's change checks do not run).
    void handler() override {}
    int init(int level) override;
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // While visible: the room and the vehicle's floor pass (the queue given is not used).
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
    // The view's handling; always false.
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;

    // "ui.comp.model".
    virtual const char* get_class_name();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    owner_ptr_t<model_object_u> model;  // the room; null when its model cannot be had
    showroom_busy_hold_t busy;
};

}  // namespace zelvo

#pragma GCC visibility pop

// The showroom's test world: the UI harness (recording, or the "gl" driver) with a game
// controller made current, its unit directories and the sample truck and trailer storages
// loaded, and a physics scene; the showroom window "/ui/showroom.esc" (room id 1,
// turntable id 100) inserted in the group "menu" under the names the tests ask for.
#pragma once

#include <memory>
#include <vector>

#include "game/model/model_object.h"
#include "game/physics/physics_server.h"
#include "game/ui/testing/ui_harness.h"

// The fixture holds the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class ui_comp_model_t;
class ui_comp_vehicle_t;

// The world's parts, made and let go of around the harness's own set-up.
struct showroom_world_parts_t {
    // After the harness's SetUp; fails the test when a part cannot be had.
    void set_up(game_proc_t* process);
    // Before the harness's TearDown, after the windows went.
    void tear_down(game_proc_t* process);

    base_ctrl_u* controller = nullptr;
    physics_scene_t* scene = nullptr;
    std::unique_ptr<physics_server_t> server;
    bool is_menu = false;  // the main menu's controller instead of a game's
};

// A storage entry named name with those game points, copied from the sample truck.
struct showroom_entry_t {
    const char* name;
    float game_points;
};
// Makes the truck storage of the controller hold exactly those entries, in order.
void showroom_set_trucks(base_ctrl_u* controller, const std::vector<showroom_entry_t>& entries);

// The entity of a view item as the room or the turntable; null for any other.
ui_comp_model_t* showroom_room_of(void* data);
ui_comp_vehicle_t* showroom_turntable_of(void* data);

template <class BASE>
class showroom_world_on : public BASE {
protected:
    void SetUp() override
    {
        BASE::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        parts.set_up(this->game_process_);
        controller = parts.controller;
        scene = parts.scene;
    }
    void TearDown() override
    {
        for (c_item_t* window : windows) this->remove(window);
        windows.clear();
        parts.tear_down(this->game_process_);
        BASE::TearDown();
    }

    // The showroom window under that name in the group "menu", shown and stepped once.
    c_item_t* open(const char* name = "showroom")
    {
        c_item_t* window = this->insert("/ui/showroom.esc", name, "menu");
        if (!window) return nullptr;
        windows.push_back(window);
        this->show(window);
        this->step();
        return window;
    }
    static ui_comp_model_t* room(c_item_t* window)
    {
        c_item_t* item = BASE::view(window, 1);
        return item ? showroom_room_of(item->data) : nullptr;
    }
    static ui_comp_vehicle_t* turntable(c_item_t* window)
    {
        c_item_t* item = BASE::view(window, 100);
        return item ? showroom_turntable_of(item->data) : nullptr;
    }

    showroom_world_parts_t parts;
    base_ctrl_u* controller = nullptr;
    physics_scene_t* scene = nullptr;
    std::vector<c_item_t*> windows;
};

using showroom_world = showroom_world_on<ui_harness>;

}  // namespace zelvo

#pragma GCC visibility pop

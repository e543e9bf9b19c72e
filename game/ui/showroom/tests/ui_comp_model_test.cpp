// The showroom's room component: its viewport and camera, the window it takes the camera
// from, what it leaves behind after a draw, and the busy count it holds on its controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_object.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_model.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

class showroom_room : public showroom_world {
protected:
    // The UI's viewport as the context answers it.
    viewport_t ui_view() const
    {
        viewport_t view;
        view.rect = rect_t{0, 1024, 768, 0};
        view.near_distance = 1.0f;
        view.far_distance = 10.0f;
        view.fov = 60.0f;
        view.orthographic = true;
        view.depth_near = 0.25f;
        return view;
    }
    // The viewports handed to the context by one draw of the room.
    std::vector<viewport_t> draw_room(ui_comp_model_t* room)
    {
        context()->set_query_answer(R_QUERY_VIEWPORT, ui_view());
        r_context_t* const before = ui_context();
        set_ui_context(render_context());
        const size_t first = context()->calls.calls.size();
        room->draw(nullptr);
        set_ui_context(before);
        std::vector<viewport_t> seen;
        const std::vector<fake_call_t>& calls = context()->calls.calls;
        bool has_camera = false;
        for (size_t k = first; k < calls.size(); ++k) {
            if (calls[k].name == "viewport") seen.push_back(calls[k].record_as<viewport_t>());
            if (calls[k].name == "matrix_load" && !has_camera) {
                room_camera = calls[k].record_as<mat4_t>();
                has_camera = true;
            }
        }
        return seen;
    }
    // Whether the room was seen from eye, unturned: the first camera the draw loaded.
    bool seen_from(const vec3_t& eye) const
    {
        mat4_t expected;
        placement_t(eye, quat_t()).compute_inverse_matrix(&expected);
        for (unsigned k = 0; k < 16; ++k)
            if (std::fabs(expected[k] - room_camera[k]) > 1e-4f) return false;
        return true;
    }

    mat4_t room_camera;
};

TEST_F(showroom_room, draws_in_its_own_perspective_and_restores_the_ui_view_and_projection)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_model_t* r = room(window);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->model.get(), nullptr) << "the sample room";
    const std::vector<viewport_t> seen = draw_room(r);
    ASSERT_GE(seen.size(), 2u);
    const viewport_t& own = seen.front();
    EXPECT_EQ(own.near_distance, 5.0f);
    EXPECT_EQ(own.far_distance, 200.0f);
    EXPECT_EQ(own.fov, 50.0f);
    EXPECT_FALSE(own.orthographic);
    EXPECT_EQ(own.depth_near, 0.25f) << "the depth range stays the UI's";
    // The eye stands at the turntable's negated camera position.
    EXPECT_TRUE(seen_from(vec3_t(0, 2, 20)));

    // Afterwards the context holds the UI's view again, and its projection is in the packets.
    const viewport_t& last = seen.back();
    const viewport_t view = ui_view();
    EXPECT_EQ(std::memcmp(&last.rect, &view.rect, sizeof(rect_t)), 0);
    EXPECT_EQ(last.fov, 60.0f);
    EXPECT_TRUE(last.orthographic);
    const mat4_t after = pp_global_camera->projection;
    set_projection_packets(&view, render_context());
    EXPECT_EQ(std::memcmp(&after, &pp_global_camera->projection, sizeof(mat4_t)), 0);
}

TEST_F(showroom_room, takes_the_camera_of_the_showroom_window_first)
{
    // The last shown (the one drawn) is the truck stop's; the others stay in the group.
    c_item_t* showroom = open("showroom");
    c_item_t* truck = open("truck");
    c_item_t* stop = open("stop");
    ASSERT_TRUE(stop && truck && showroom);
    turntable(stop)->camera_position = vec3_t(0, -3, -30);
    turntable(truck)->camera_position = vec3_t(0, -4, -40);
    turntable(showroom)->camera_position = vec3_t(1, -5, -50);
    draw_room(room(stop));
    EXPECT_TRUE(seen_from(vec3_t(-1, 5, 50)));
}

TEST_F(showroom_room, draws_nothing_without_a_window_of_the_three_names_or_when_hidden)
{
    c_item_t* garage = open("garage");
    ASSERT_NE(garage, nullptr);
    pp_global_camera->projection.m[0] = 7.0f;
    EXPECT_TRUE(draw_room(room(garage)).empty());
    EXPECT_EQ(pp_global_camera->projection.m[0], 7.0f);

    c_item_t* showroom = open("showroom");
    ui_comp_model_t* r = room(showroom);
    pp_global_camera->projection.m[0] = 7.0f;
    r->show(false);
    const size_t before = context()->calls.calls.size();
    draw_room(r);
    EXPECT_EQ(context()->calls.calls.size(), before) << "no viewport, query or projection";
    EXPECT_EQ(pp_global_camera->projection.m[0], 7.0f);
}

TEST_F(showroom_room, without_its_model_still_runs_the_floor_pass)
{
    c_item_t* window = open();
    ui_comp_model_t* r = room(window);
    r->model.reset();
    bool has_mask_range = false;
    for (const viewport_t& v : draw_room(r)) has_mask_range = has_mask_range || v.depth_near == 0.9999f;
    EXPECT_TRUE(has_mask_range) << "the floor pass's masks";
}

// Each component of the window (room and turntable) holds one count on the controller that
// was current at its init, and gives it back to that controller, whichever is current then.
TEST_F(showroom_room, busy_count_goes_back_to_the_controller_that_was_busy)
{
    struct case_t {
        const char* name;
        bool another_current;  // false: none current at the window's removal
    };
    for (const case_t& c : {case_t{"none current", false}, case_t{"another current", true}}) {
        SCOPED_TRACE(c.name);
        const uint32_t before = controller->busy_count;
        c_item_t* window = open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(controller->busy_count, before + 2);
        unit_base_t* other = nullptr;
        if (c.another_current) {
            other = base_ctrl_u::create_instance(unit_system_t::get_default());
            other->add_ref();
            other->set_owned(true);
            ASSERT_EQ(current_controller(), other);
        } else {
            set_current_controller(nullptr);
        }
        remove(window);
        windows.clear();
        EXPECT_EQ(controller->busy_count, before);
        if (other) {
            EXPECT_EQ(static_cast<controller_u*>(other)->busy_count, 0u);
            unit_base_t::release_owned(other);
            unit_system_t::clean_garbage();
        }
        set_current_controller(controller);
    }
}

}  // namespace
}  // namespace zelvo

// The marker of mission items and service points over the model files' fixtures, the
// host's memory manager and graphics pools: its model and light colour by the kind of item,
// its looping animation, its place on the first node, dropping it with the segment, and a
// service kind without its own model falling back to the generic one.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/model/testing/model_fixtures.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/testing/mission_doubles.h"
#include "platform/os/os_library.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

// Runs markers over small model files written by the test, with the unit system, the classes, the
// files and the world set up in that order because each step needs the ones before it. Tests place
// an item with item_at, let build_segments or refresh create its marker, and look at the resulting
// model, light and animation.
class mission_marker : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        // Binds the engine functions to those found in the running test program, before anything
        // below can call them.
        engine_api_bind(os_library_open_program());
        ASSERT_TRUE(common_create_usystem());
        system = unit_system_t::get_default();
        unit_bank_t& bank = system->get_bank();
        vek4pp_model_u::register_class(bank);
        pp_scene_light_u::register_class(bank);
        ASSERT_TRUE(models_register_classes());
        for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class,
                         &mission_point_item_u::register_class, &test_quest_item_u::register_class,
                         &services_item_u::register_class})
            reg(bank);
        // Both mission models get geometry and a description, but only one animation file is
        // written for the two, quest.pma. The first test expects a running channel on either
        // marker, so they have to share it.
        for (const char* name : {"quest", "quest2"}) {
            write(std::string("/model/point/") + name + ".pmg", model_fixture_pmg());
            write(std::string("/model/point/") + name + ".pmd", model_fixture_pmd());
        }
        write("/model/point/quest.pma", model_fixture_pma_wave());
        // The generic model deliberately gets no animation, and no other service model is written.
        // Kinds other than gas thus have to fall back and must show a marker without a running
        // channel.
        for (const char* name : {"gas", "generic_mission"}) {
            write(std::string("/model/point/") + name + ".pmg", model_fixture_pmg());
            write(std::string("/model/point/") + name + ".pmd", model_fixture_pmd());
        }
        write("/model/point/gas.pma", model_fixture_pma_wave());
        g_view_dist.set("1.0");
        world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
        world->add_ref();
    }
    void TearDown() override
    {
        // The world goes first, as releasing it and the garbage pass after it still need the unit
        // system that is destroyed below.
        unit_base_t::release_owned(world);
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        common_destroy_usystem();
        render_world::TearDown();
    }
    // Puts a new item of class T on a new node 0 at position. Both are given a reference, marked
    // as owned and appended to the world's lists, so they go when TearDown releases the world and
    // a test need not release them.
    template <class T>
    T* item_at(const vec3_t& position)
    {
        T* item = static_cast<T*>(T::create_instance(system));
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
        node_item_u* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
        node->position = position;
        node->add_ref();
        node->set_owned(true);
        world->nodes.append(node);
        item->set_node(0, node);
        return item;
    }

    unit_system_t* system = nullptr;
    base_ctrl_u* world = nullptr;
};

TEST_F(mission_marker, has_the_model_and_light_of_its_kind_loops_and_stands_on_the_first_node)
{
    struct marker_case_t {
        const char* name;
        bool is_mission_point;
        const char* model;
        uint32_t light;
    };
    const marker_case_t cases[] = {{"mission point", true, "/model/point/quest.pmd", 0xFF10D010},
                                   {"quest point", false, "/model/point/quest2.pmd", 0xFF10DEEF}};
    for (const marker_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The two branches make different classes, so each is cast to the common base to give the
        // conditional one type.
        mission_item_u* item = c.is_mission_point
                                   ? static_cast<mission_item_u*>(item_at<mission_point_item_u>(vec3_t(4, 1, -3)))
                                   : static_cast<mission_item_u*>(item_at<test_quest_item_u>(vec3_t(4, 1, -3)));
        // The first call creates the marker; until then the item has none to return.
        item->build_segments(false);
        model_object_u* marker = item->get_marker();
        ASSERT_NE(marker, nullptr);
        // Obtaining a model by the same path again yields the same descriptor, so comparing the
        // two tells which file the marker was built from.
        EXPECT_EQ(marker->get_desc(), model_desc_obtain(string(c.model)));
        EXPECT_LT(length(marker->get_node().get_absolute().position - vec3_t(4, 1, -3)), 1e-4f);

        pp_array_t* packets = marker->get_packets();
        ASSERT_NE(packets, nullptr);
        pp_scene_light_u* light = item->get_marker_light();
        ASSERT_NE(light, nullptr);
        // The marker carries two lights in its packets: its own, coloured by the kind of item, and
        // the truck light shared by the whole scene.
        EXPECT_EQ((*packets)[PP_SLOT_SCENE_LIGHT], light);
        EXPECT_EQ((*packets)[PP_SLOT_TRUCK_LIGHT], pp_global_truck_light.get());
        vec4_t colour;
        color_to_float4(&colour.x, c.light);
        // The ambient part is half the strength of the kind's colour, checked for each component.
        EXPECT_FLOAT_EQ(light->ambient.x, colour.x * 0.5f);
        EXPECT_FLOAT_EQ(light->ambient.y, colour.y * 0.5f);
        EXPECT_FLOAT_EQ(light->ambient.z, colour.z * 0.5f);
        EXPECT_FALSE(light->master.get()) << "a free light";

        ASSERT_EQ(marker->get_active_channels().get_count(), 1u);
        const uint32_t channel = *marker->get_active_channels().begin();
        // The animation has to run for as long as the marker stands, so its channel must neither
        // free itself nor fade in.
        EXPECT_EQ(marker->get_channel(channel)->flags & (MODEL_CHANNEL_AUTO_FREE | MODEL_CHANNEL_FADE_IN), 0u);
        // Twenty steps of 1.0 each give a channel that plays only once the time to reach its end
        // and report itself finished.
        for (int i = 0; i < 20; ++i) marker->update_animations(1.0);
        EXPECT_FALSE(marker->is_channel_finished(channel)) << "the animation loops on";

        // The next frame keeps the marker; a released segment drops it.
        item->build_segments(false);
        EXPECT_EQ(item->get_marker(), marker);
        // Releasing the segment is what gives up the marker; building again had to return the same
        // object just before.
        item->on_segment_released();
        EXPECT_EQ(item->get_marker(), nullptr);
    }
}

TEST_F(mission_marker, a_refresh_builds_a_missing_marker_and_places_it_on_node_0)
{
    // No build_segments call comes first here, so the marker can only come from refresh.
    mission_point_item_u* point = item_at<mission_point_item_u>(vec3_t(1, 2, 3));
    point->refresh();
    ASSERT_NE(point->get_marker(), nullptr);
    // The node is moved directly, from x = 1 to x = 7, which the marker does not learn of until
    // the next refresh. Keeping the old pointer shows that the same marker is moved and not built
    // anew.
    point->get_node(0)->position = vec3_t(7, 2, 3);
    model_object_u* marker = point->get_marker();
    point->refresh();
    EXPECT_EQ(point->get_marker(), marker);
    EXPECT_LT(length(marker->get_node().get_absolute().position - vec3_t(7, 2, 3)), 1e-4f);
}

TEST_F(mission_marker, a_service_kind_shows_its_own_model_or_the_generic_one_in_its_colour)
{
    struct service_case_t {
        uint32_t kind;
        const char* model;
        bool is_animated;
    };
    // Gas has a model and an animation of its own. Repair and 9 have neither and share the generic
    // model, so only the light tells them apart from other kinds.
    const service_case_t cases[] = {{SERVICE_GAS, "/model/point/gas.pmd", true},
                                    {SERVICE_REPAIR, "/model/point/generic_mission.pmd", false},
                                    {9, "/model/point/generic_mission.pmd", false}};
    for (const service_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        services_item_u* point = item_at<services_item_u>(vec3_t(2, 0, 5));
        point->kind = c.kind;
        point->refresh();
        model_object_u* marker = point->get_marker();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->get_desc(), model_desc_obtain(string(c.model)));
        EXPECT_LT(length(marker->get_node().get_absolute().position - vec3_t(2, 0, 5)), 1e-4f);
        vec4_t colour;
        // The expected colour is taken from the kind's map colour, so the marker in the world and
        // the kind's colour on the map cannot drift apart unnoticed. This holds for the fallback
        // too, as the colour follows the kind and not the model.
        color_to_float4(&colour.x, services_item_u::get_map_color(c.kind));
        ASSERT_NE(point->get_marker_light(), nullptr);
        EXPECT_FLOAT_EQ(point->get_marker_light()->ambient.x, colour.x * 0.5f);
        EXPECT_FLOAT_EQ(point->get_marker_light()->ambient.z, colour.z * 0.5f);
        EXPECT_EQ(marker->get_active_channels().get_count(), c.is_animated ? 1u : 0u)
            << "the kind's animation, when there is one";
        // Dropping the marker with the segment works the same for service points as for mission
        // items, with or without an animation.
        point->on_segment_released();
        EXPECT_EQ(point->get_marker(), nullptr);
    }
}

}  // namespace
}  // namespace zelvo

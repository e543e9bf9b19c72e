// The mover's model object from the world data's mover definitions, over the model files'
// fixtures, the host's memory manager and graphics pools: made at the first step or
// refresh, placed where the mover stands, animated, dropped with the segment, and made anew
// when the definition changes; the per-frame step on the game process's frame time.
#include <gtest/gtest.h>

#include <memory>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/model/testing/model_fixtures.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mover_item.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

bool near(const vec3_t& a, const vec3_t& b)
{
    return length(a - b) < 1e-4f;
}

// Runs movers against a real resource server, so that the model objects come from definitions read
// out of files. SetUp builds the unit system, the classes, the files and the world in that order,
// since each stage uses the ones before it; mover() then puts a refreshed item into the world.
class mover_model : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        ASSERT_TRUE(common_create_usystem());
        // The default system is there to be fetched only once common_create_usystem has run.
        system = unit_system_t::get_default();
        ASSERT_NE(system, nullptr);
        unit_bank_t& bank = system->get_bank();
        vek4pp_model_u::register_class(bank);
        ASSERT_TRUE(models_register_classes());
        // The item, node and mover classes have to be registered in the bank before
        // create_instance can make them.
        for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class, &mover_item_u::register_class})
            reg(bank);
        write("/model/fx/fixture.pmg", model_fixture_pmg());
        write("/model/fx/fixture.pmd", model_fixture_pmd());
        write("/model/fx/other.pmg", model_fixture_pmg());
        write("/model/fx/other.pmd", model_fixture_pmd());
        write("/model/fx/wave.pma", model_fixture_pma_wave());
        // A definition is the model, the animation and a name, parted by bars, with a dash for no
        // animation. The model file of mover2 is not among those written above, so that definition
        // exists but has no model. The file has to be in place before the resource server is
        // created, which reads it.
        write("/def/world/mover.def",
              "def movers { mover_count: \"3\"\n"
              "mover0: \"/model/fx/fixture.pmd|/model/fx/wave.pma|crane\"\n"
              "mover1: \"/model/fx/other.pmd|-|box\"\n"
              "mover2: \"/model/fx/missing.pmd|-|none\" }\n");
        g_view_dist.set("1.0");
        world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
        world->add_ref();
        world->create_resource_server();
        auto* server = static_cast<resource_server_u*>(world->resource_server);
        ASSERT_NE(server, nullptr);
        // The definition whose model is missing still counts, so the indices of the others do not
        // shift.
        ASSERT_EQ(server->movers.count, 3);
        ASSERT_NE(server->movers[0].model.get(), nullptr);
        ASSERT_NE(server->movers[0].animation.get(), nullptr);
    }
    void TearDown() override
    {
        unit_base_t::release_owned(world);
        // Garbage is collected after the world is released and while the unit system still exists,
        // because the units need it to be destroyed.
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        common_destroy_usystem();
        render_world::TearDown();
    }
    // A mover of definition 0 from (0, 0, 0) to (10, 0, 0), speed 5, refreshed.
    mover_item_u* mover(uint16_t definition = 0)
    {
        mover_item_u* item = static_cast<mover_item_u*>(mover_item_u::create_instance(system));
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
        item->item_flags = 0;
        item->speed = 5;
        // Set before the refresh below, which makes the model object from it.
        item->mover_model = definition;
        for (const vec3_t& p : {vec3_t(0, 0, 0), vec3_t(10, 0, 0)}) {
            node_item_u* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
            node->position = p;
            node->add_ref();
            node->set_owned(true);
            world->nodes.append(node);
            item->set_node(item->nodes.count, node);
        }
        item->lengths.append(10);
        item->refresh();
        return item;
    }
    // Reads through the model object without a check, so a caller has to know that the item has
    // one.
    static vec3_t model_position(mover_item_u* item)
    {
        return item->get_model_object()->get_node().get_absolute().position;
    }

    unit_system_t* system = nullptr;
    base_ctrl_u* world = nullptr;
};

TEST_F(mover_model, refresh_makes_the_model_of_the_definition_at_node_0_with_its_animation_running)
{
    mover_item_u* item = mover();
    model_object_u* object = item->get_model_object();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->get_desc()->get_directory(), string("/model/fx/"));
    EXPECT_NE(object->get_packets(), nullptr) << "its own packet array";
    EXPECT_NE(object->get_model_packet(), nullptr);
    // An assertion and not an expectation, because the next line dereferences begin(), which is
    // not valid on an empty set.
    ASSERT_EQ(object->get_active_channels().get_count(), 1u);
    const uint32_t channel = *object->get_active_channels().begin();
    EXPECT_EQ(object->get_channel(channel)->flags & (MODEL_CHANNEL_AUTO_FREE | MODEL_CHANNEL_FADE_IN), 0u);
    EXPECT_TRUE(near(model_position(item), vec3_t(0, 0, 0)));

    // One second at speed 5 is 5 along x, half of the segment. Both the mover and the scene node
    // of its model have to be there.
    item->step(1.0);
    EXPECT_EQ(item->get_model_object(), object);
    EXPECT_TRUE(near(model_position(item), vec3_t(5, 0, 0))) << "the model follows the mover";
    // The channel number taken before these ten seconds must still name a running channel, as the
    // animation starts over instead of ending.
    item->step(10.0);
    EXPECT_FALSE(object->is_channel_finished(channel)) << "the animation loops on";
}

TEST_F(mover_model, the_step_runs_on_the_game_process_frame_time)
{
    mover_item_u* item = mover();
    // The process is not handed to the mover; it is found through the global state that its
    // construction sets up. The call below then takes last_delta as its time step: 0.5 s at speed
    // 5 gives x = 2.5.
    auto game = std::make_unique<game_proc_t>();
    game->last_delta = 0.5;
    item->build_segments(false);
    EXPECT_TRUE(near(item->placement.position, vec3_t(2.5f, 0, 0)));
    // With the process gone the same call still has to work, and leaves the mover where it was.
    game.reset();
    item->build_segments(false);
    EXPECT_TRUE(near(item->placement.position, vec3_t(2.5f, 0, 0))) << "no game process: no time";
}

TEST_F(mover_model, a_released_segment_drops_the_model_and_the_next_step_makes_it_again)
{
    mover_item_u* item = mover();
    item->step(1.0);
    // This drops the model but not the motion. The mover stays at x = 5, so the next half second
    // takes it to 7.5 and the new model has to appear there and not at node 0.
    item->on_segment_released();
    EXPECT_EQ(item->get_model_object(), nullptr);
    item->step(0.5);
    ASSERT_NE(item->get_model_object(), nullptr);
    EXPECT_TRUE(near(model_position(item), vec3_t(7.5f, 0, 0)));
}

TEST_F(mover_model, a_changed_definition_gives_a_new_model_object_at_the_next_refresh)
{
    mover_item_u* item = mover();
    const model_desc_u* before = item->get_model_object()->get_desc();
    item->refresh();
    EXPECT_EQ(item->get_model_object()->get_desc(), before) << "the same definition keeps its object";
    // Definition 1 names another file with the same contents, so the two descriptions can be told
    // apart only by their identity, which is why pointers are compared.
    item->mover_model = 1;
    item->refresh();
    ASSERT_NE(item->get_model_object(), nullptr);
    EXPECT_NE(item->get_model_object()->get_desc(), before);
    EXPECT_EQ(item->get_model_object()->get_active_channels().get_count(), 0u) << "definition 1 has no animation";

    // Two ways to have no model: definition 2 exists but its file does not, and index 7 is past
    // the three definitions.
    for (uint16_t index : {uint16_t(2), uint16_t(7)}) {
        SCOPED_TRACE(index);
        // A fresh log for each index, so that the count of one error below covers the refresh and
        // the step of this index alone. The step must not report again what the refresh already
        // has.
        capture_log_t log;
        item->mover_model = index;
        item->refresh();
        EXPECT_EQ(item->get_model_object(), nullptr) << "a definition without a model";
        item->step(0.5);
        EXPECT_EQ(item->get_model_object(), nullptr);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u) << "reported once";
        EXPECT_TRUE(log.contains("mover definition " + std::to_string(index) + " gives no model"));
    }
    // The loop made two steps of 0.5 s, 2.5 each. The refreshes between them did not send the
    // mover back to node 0.
    EXPECT_TRUE(near(item->placement.position, vec3_t(5, 0, 0))) << "the mover moves without a model";
}

}  // namespace
}  // namespace zelvo

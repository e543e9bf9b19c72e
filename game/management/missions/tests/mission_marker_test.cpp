// The mission marker over the model fixtures, the host's memory manager and graphics pools:
// its own packets with a red free light (a special model's left at its defaults) and the
// truck light, placed, and its animation running on.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/management/missions/mission_marker.h"
#include "game/model/model_anim.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/model/testing/model_fixtures.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/packets/pp_array.h"
#include "game/render/packets/scene_light.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

// The fixture stacks its state in layers: the render world, the host services, the unit system
// with its classes, then the global packets, each set up before what uses it. The model files are
// written last, into the mounted world, so the marker is built from small known files.
class mission_marker : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so the release
        // calls there must cope with a half-built fixture.
        ASSERT_TRUE(common_create_usystem());
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        ASSERT_TRUE(models_register_classes());
        ASSERT_TRUE(parameter_packet_register_classes(bank));
        ASSERT_TRUE(vek4_packet_classes_register(bank));
        ASSERT_TRUE(create_global_packets());
        write("/model/point/unload.pmg", model_fixture_pmg());
        write("/model/point/unload.pmd", model_fixture_pmd());
        write("/model/point/unload.pma", model_fixture_pma_wave());
    }
    void TearDown() override
    {
        // The marker is a member and outlives TearDown, so it is released by hand while the
        // packets and the unit system it refers to still exist.
        marker.release();
        destroy_global_packets();
        // Garbage is collected before the unit system goes, because units waiting for collection
        // belong to it.
        unit_system_t::clean_garbage();
        common_destroy_usystem();
        render_world::TearDown();
    }

    mission_marker_t marker;
};

TEST_F(mission_marker, the_marker_has_its_own_red_free_light_and_the_truck_light_and_its_animation_runs_on)
{
    marker.create(MISSION_UNLOAD_MARKER, MISSION_UNLOAD_MARKER_ANIM);
    model_object_u* object = marker.get_object();
    ASSERT_NE(object, nullptr);
    pp_scene_light_u* light = marker.get_light();
    ASSERT_NE(light, nullptr);
    // This compares pointers, not values: the object must draw with the very packet that get_light
    // returns, or changes to the light would not show on the marker.
    EXPECT_EQ(object->get_packets()->data[PP_SLOT_SCENE_LIGHT], light);
    EXPECT_EQ(object->get_packets()->data[PP_SLOT_TRUCK_LIGHT], pp_global_truck_light.get());
    EXPECT_NE(object->get_model_packet(), nullptr);
    // FF0000FF: red and alpha full; the ambient is half the colour.
    EXPECT_NEAR(light->ambient.x, 0.5f, 1e-6f);
    EXPECT_NEAR(light->ambient.y, 0.0f, 1e-6f);
    EXPECT_NEAR(light->ambient.z, 0.0f, 1e-6f);
    // Alpha is halved along with the colour: a full 1.0 gives 0.5 here, just as red does.
    EXPECT_NEAR(light->ambient.w, 0.5f, 1e-6f);

    marker.place(placement_t(vec3_t(5, 0, 7), quat_t()));
    // The absolute position is read straight after place, with no update between. Both numbers are
    // whole and exact in a float, so EXPECT_EQ needs no tolerance.
    const vec3_t at = object->get_node().get_absolute().position;
    EXPECT_EQ(at.x, 5.0f);
    EXPECT_EQ(at.z, 7.0f);

    // The animation loops: after many of its lengths it still runs.
    ASSERT_EQ(object->get_active_channels().get_count(), 1u);
    // Forty steps of 0.1 s advance the animation by about 4 s.
    for (int i = 0; i < 40; ++i) marker.update(0.1f);
    ASSERT_EQ(object->get_active_channels().get_count(), 1u);
    EXPECT_FALSE(object->is_channel_finished(0));
    EXPECT_EQ(object->get_channel(0)->target, MODEL_NO_TARGET);

    // TearDown releases the marker a second time, so release must also work on an empty marker.
    marker.release();
    EXPECT_EQ(marker.get_object(), nullptr);
    EXPECT_EQ(marker.get_light(), nullptr);
}

TEST_F(mission_marker, a_special_model_keeps_its_light_at_the_defaults_and_its_animation_loops)
{
    model_desc_u* desc = model_desc_obtain(string(MISSION_UNLOAD_MARKER));
    model_anim_u* anim = model_anim_obtain(string(MISSION_UNLOAD_MARKER_ANIM));
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(anim, nullptr);
    // This form takes a loaded model and animation instead of two paths, and unlike create it
    // leaves the light's colours alone.
    marker.create_special(desc, anim);
    model_object_u* object = marker.get_object();
    ASSERT_NE(object, nullptr);
    pp_scene_light_u* light = marker.get_light();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(object->get_packets()->data[PP_SLOT_SCENE_LIGHT], light);
    EXPECT_EQ(object->get_packets()->data[PP_SLOT_TRUCK_LIGHT], pp_global_truck_light.get());
    // A fresh packet of the same class supplies the expected values, so the test holds no copy of
    // the default numbers. It is attached to nothing and has to be discarded by hand.
    pp_scene_light_u* defaults = static_cast<pp_scene_light_u*>(pp_scene_light_u::create_instance(unit_system_t::get_default()));
    EXPECT_EQ(light->ambient.x, defaults->ambient.x);
    EXPECT_EQ(light->ambient.w, defaults->ambient.w);
    unit_base_t::discard(defaults);

    ASSERT_EQ(object->get_active_channels().get_count(), 1u);
    for (int i = 0; i < 40; ++i) marker.update(0.1f);
    EXPECT_FALSE(object->is_channel_finished(0));
    EXPECT_EQ(object->get_channel(0)->target, MODEL_NO_TARGET);

    // Without a model nothing is made.
    marker.create_special(nullptr, anim);
    // The marker held an object until this call, so the null also proves that a refused
    // create_special drops the earlier object and light.
    EXPECT_EQ(marker.get_object(), nullptr);
    EXPECT_EQ(marker.get_light(), nullptr);
}

TEST_F(mission_marker, a_missing_model_makes_no_marker_and_its_operations_do_nothing)
{
    capture_log_t log;
    marker.create("/model/point/missing.pmd", "/model/point/missing.pma");
    EXPECT_EQ(marker.get_object(), nullptr);
    // No expectation follows these three calls; the test passes if they return normally with no
    // object behind them.
    marker.place(placement_t());
    marker.update(0.1f);
    marker.render(true);
}

}  // namespace
}  // namespace zelvo

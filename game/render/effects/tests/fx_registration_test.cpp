// Registering the world effects: the variable, the classes in their order, the clones of
// the abstract and the concrete classes, and a refused class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/effects/fx_values.h"
#include "game/render/effects/tests/fx_world.h"
#include "game/render/effects/vek4_effects.h"
#include "game/render/effects/world/world_effects.h"
#include "host/cvar_registry.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

using registration = fx_world;

// Reads the bank as the fixture left it, then removes the variable as its last step, because the
// checks on its default value need it registered.
TEST_F(registration, registers_the_classes_in_order_and_the_variable)
{
    unit_bank_t& bank = *host_api::get_engine_ubank();
    // Each effect is followed directly by its pass, eight pairs in all.
    const std::vector<std::string> order = {
        "vek4_untextured",          "vek4_untextured_pass",          "vek4_single_textured",
        "vek4_single_textured_pass", "vek4_double_textured",          "vek4_double_textured_pass",
        "vek4_double_textured_env", "vek4_double_textured_env_pass", "vek4_triple_textured",
        "vek4_triple_textured_pass", "vek4_triple_textured_env",      "vek4_triple_textured_env_pass",
        "vek4_sky",                 "vek4_sky_pass",                 "vek4_water",
        "vek4_water_pass"};
    std::vector<std::string> registered;
    for (unsigned i = 0; i < bank.get_class_count(); ++i) {
        const std::string name = bank.get_class_name(i);
        // Drops classes without the prefix, so others in the bank do not disturb the comparison.
        // Equality of the two vectors then catches a missing, repeated or misplaced class.
        if (name.rfind("vek4_", 0) == 0) registered.push_back(name);
    }
    EXPECT_EQ(registered, order);
    EXPECT_EQ(bank.get_descriptor(string("vek4_effect")), nullptr);
    EXPECT_EQ(bank.get_descriptor(string("vek4_effect_pass")), nullptr);
    ASSERT_NE(cvar_get("fx_flat_factor"), nullptr);
    EXPECT_STREQ(cvar_get("fx_flat_factor")->get_string(), "0.4");
    fx_flat_factor_unregister();
    EXPECT_EQ(cvar_get("fx_flat_factor"), nullptr);
}

// Makes registration fail partway by occupying a name, then frees the name and expects a second
// attempt to succeed.
TEST_F(registration, a_refused_class_stops_the_registration_with_false)
{
    unit_bank_t& bank = *host_api::get_engine_ubank();
    // The sky's name has to be free for the impostor. The water classes come after the sky in the
    // order, so removing them lets their absence show that registration stopped.
    for (const unit_descriptor_t* d :
         {&vek4_sky_u::unit_descriptor, &vek4_water_u::unit_descriptor, &vek4_water_pass_u::unit_descriptor})
        ASSERT_TRUE(bank.unregister_class(*d));
    // Another class under the sky's name.
    static const string impostor_name("vek4_sky");
    // A copy of another class's descriptor that differs in its name alone. It points to
    // impostor_name, so both are static and stay valid beyond this block.
    static unit_descriptor_t impostor = vek4_untextured_u::unit_descriptor;
    impostor.name = &impostor_name;
    ASSERT_TRUE(bank.register_class(impostor));
    capture_log_t log;
    EXPECT_FALSE(vek4_effects_register());
    EXPECT_TRUE(log.contains("already taken", message_t::TYPE_ERROR));
    EXPECT_EQ(bank.get_descriptor(string("vek4_water")), nullptr) << "nothing after the refused class";
    // The retry can succeed only once the impostor has given up the name. It also puts the real
    // sky and water classes back in the bank.
    ASSERT_TRUE(bank.unregister_class(impostor));
    EXPECT_TRUE(vek4_effects_register());
    EXPECT_NE(bank.get_descriptor(string("vek4_water_pass")), nullptr);
}

TEST_F(registration, clones_of_the_abstract_classes_are_refused_and_of_a_pass_start_at_part_0)
{
    effect_u* effect = load_effect("vek4_triple_textured", 0, GFX_PATH_ARB, {"arb1_2"});
    ASSERT_NE(effect, nullptr);
    auto* pass = static_cast<vek4_triple_textured_pass_u*>(pass_of(effect));
    ASSERT_NE(pass, nullptr);
    // The source has to be at a part other than 0; otherwise the clone's 0 below could just as
    // well be a copied value.
    ASSERT_EQ(pass->part, 2);
    unit_base_t* copy = pass->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_descriptor(), &vek4_triple_textured_pass_u::unit_descriptor);
    EXPECT_EQ(static_cast<vek4_triple_textured_pass_u*>(copy)->part, 0);
    // The test owns the clones it makes and discards each one itself.
    unit_base_t::discard(copy);
    unit_base_t* effect_copy = effect->clone();
    ASSERT_NE(effect_copy, nullptr);
    EXPECT_EQ(effect_copy->get_descriptor(), &vek4_triple_textured_u::unit_descriptor);
    unit_base_t::discard(effect_copy);

    capture_log_t log;
    // The qualified name bypasses virtual dispatch and runs the abstract class's own clone. A
    // plain pass->clone() would reach the concrete class and succeed, as above.
    EXPECT_EQ(pass->vek4_effect_pass_u::clone(), nullptr);
    EXPECT_EQ(static_cast<vek4_effect_u*>(effect)->vek4_effect_u::clone(), nullptr);
    EXPECT_TRUE(log.contains("Can not clone instance of abstract class vek4_effect_pass_u."));
    EXPECT_TRUE(log.contains("Can not clone instance of abstract class vek4_effect_u."));
}

}  // namespace
}  // namespace zelvo

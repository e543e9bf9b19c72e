// The world effects the sample archive ships: every effect file loads on the "arb2" path
// with its one "default" pass, and every name a pass asks its programs for is declared in
// the program's "#var" table, so that no binding is skipped for a misspelt name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "game/render/effects/tests/fx_world.h"
#include "rendbase/r_param.h"
#include "zxcore/files/ufs.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

class shipped : public fx_world {
protected:
    void SetUp() override
    {
        // The base world comes first, as the archive is mounted into the file system it sets up,
        // and a failure there ends this SetUp too.
        fx_world::SetUp();
        if (HasFatalFailure()) return;
        const char* bin = std::getenv("ZX_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "ZX_BIN_DIR names the build's program folder";
        archive_ = ufs_mount(FS_DEVICE_ZIP, string((std::string(bin) + "/base.qar").c_str()), string::EMPTY, true, 300);
        ASSERT_NE(archive_, nullptr);
    }
    void TearDown() override
    {
        // The base shuts the effects down before the archive they were loaded from is unmounted.
        fx_world::TearDown();
        ufs_unmount(archive_);
    }

    // The names a program's "#var" lines declare.
    static std::set<std::string> declared(c_item_t* program)
    {
        r_param_info_t info;
        std::set<std::string> names;
        // A null or unreadable program gives an empty set, so that each name asked of it later
        // fails the lookup instead of passing unnoticed.
        if (!program || !r_param_parse_data(program, &info)) return names;
        for (const r_param_entry_t& entry : info) names.insert(entry.name.c_str());
        return names;
    }

    ufs_device_t* archive_ = nullptr;
};

TEST_F(shipped, every_effect_loads_on_arb2_and_its_programs_declare_every_name_its_pass_asks_for)
{
    const char* const effects[] = {"vek4_untextured",          "vek4_single_textured", "vek4_double_textured",
                                   "vek4_double_textured_env", "vek4_triple_textured", "vek4_triple_textured_env",
                                   "vek4_sky",                 "vek4_water"};
    r_effect_init(test::test_context(), GFX_PATH_ARB2);
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        // Cleared before each load, so that the uniform_address calls read below belong to this
        // effect alone.
        test::gfx_context().clear();
        effect_u* effect = r_effect_get(string(name));
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->passes.get_count(), 1u);
        vek4_effect_pass_u* pass = pass_of(effect);
        ASSERT_NE(pass, nullptr);
        // pass_of casts without a run-time check, so the descriptor's name confirms the class,
        // such as "vek4_sky_pass" for "vek4_sky".
        EXPECT_STREQ(pass->get_descriptor()->get_name(), (std::string(name) + "_pass").c_str());
        std::map<std::string, std::set<std::string>> tables;
        for (c_item_t* program : {pass->vertex_program, pass->fragment_program}) {
            ASSERT_NE(program, nullptr);
            tables[program->get_name()] = declared(program);
        }
        unsigned asked = 0;
        for (const fake_call_t& call : fake().calls.calls) {
            if (call.name != "uniform_address") continue;
            ++asked;
            const c_item_t* program = static_cast<const c_item_t*>(call.objects.empty() ? nullptr : call.objects[0]);
            ASSERT_NE(program, nullptr);
            // Indexing the map with a program that is not one of the pass's two makes an empty
            // set, so a name asked of a foreign program fails here as well.
            EXPECT_TRUE(tables[program->get_name()].count(call.text)) << call.text << " in " << program->get_name();
        }
        // Without this an effect that asked for nothing would pass the loop above and the sum
        // below.
        EXPECT_GT(asked, 0u);
        // Each name asked must end in one of the four binding lists. With 12 names asked and one
        // left unbound the sum is 11 and the test fails.
        EXPECT_EQ(pass->attributes.get_count() + pass->vertex_uniforms.get_count() +
                      pass->fragment_uniforms.get_count() + pass->samplers.get_count(),
                  asked)
            << "every name asked is bound";
    }
}

}  // namespace
}  // namespace zelvo

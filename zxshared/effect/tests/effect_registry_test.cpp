// The effect registry through the real neighbours: folders of ".rfx" and ".ts" files in a
// mounted ZIP archive, the host's memory manager with the library's loaders, the engine's
// unit system and the library's system process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/rfx_unit.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/effect/tests/effect_world.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/zxshared_proc.h"

namespace zelvo {
namespace {

using test::test_context;

// Checks the registry that finds effects by name, using files in a mounted archive: registering
// folders, looking effects up, giving them passes and letting them go. SetUp mounts the archive
// but registers nothing, so each test registers its folders first and then calls r_effect_get,
// where name clashes and failed loads are reported. description builds the file texts, while
// errors_of and description_file turn the outcome into strings to compare. The current path and
// context are shared by the effects, so tests that call r_effect_init end with r_effect_shutdown.
constexpr gfx_path_t PATH_ARB = gfx_path_t(1);  // "arb"

// Gives a one-line text with one technique for path arb and one pass, complete enough to parse
// whatever class is named, so a wrong class fails only when the effect is made. The vertex
// argument lets two files of the same name differ.
std::string description(const char* effect_class, const char* vertex = "/fx/base.vp")
{
    return std::string("effect \"e\" { render { class: \"") + effect_class +
           "\" technique_count: 1 technique { predicate { path: arb } pass_count: 1 pass { class: \"pass.plain\" "
           "state_setup: \"/fx/base.rs\" texture_setup: \"/fx/base.ts\" vertex_setup: \"" +
           vertex + "\" fragment_setup: \"/fx/base.fp\" } } } }";
}

std::vector<std::string> errors_of(const capture_log_t& log)
{
    std::vector<std::string> found;
    for (const auto& entry : log.entries) {
        if (entry.type == message_t::TYPE_ERROR) found.push_back(entry.text);
    }
    return found;
}

// Answers an empty string when a link between the effect and its description's item is null, so a
// failed lookup shows as a failed comparison and not as a crash.
const char* description_file(const effect_u* effect)
{
    return effect && effect->description && effect->description->item ? effect->description->item->get_name() : "";
}

class effect_registry : public effect_world {
protected:
    void SetUp() override
    {
        effect_world::SetUp();
        // Folders a and b share the name x, c holds its file one folder deeper, and bad holds two
        // classes that give no effect and one text without techniques.
        mount_archive({
            {"fx/base.rs", "render state"},
            {"fx/base.ts", "diffuse: material.texture[0]\n"},
            {"fx/base.vp", "vertex program"},
            {"fx/other.vp", "another vertex program"},
            {"fx/base.fp", "fragment program"},
            {"fx/a/x.rfx", description("test_effect")},
            {"fx/a/y.rfx", description("test_effect")},
            {"fx/b/x.rfx", description("test_effect", "/fx/other.vp")},
            {"fx/c/sub/z.rfx", description("test_effect")},
            {"fx/bad/material.rfx", description("test_material")},
            {"fx/bad/unknown.rfx", description("no_such_class")},
            {"fx/bad/broken.rfx", "effect \"e\" { render { class: \"test_effect\" } }"},
        });
    }
};

TEST_F(effect_registry, an_effect_is_found_by_its_base_name_and_by_the_name_with_fx)
{
    r_effect_register_directory("/fx/a");
    // Taken after the registration, so the rise checked below comes from the lookups alone.
    const int locks_before = zxshared_get_proc()->lock_count;
    effect_u* x = r_effect_get("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(r_effect_get("x.fx"), x);
    EXPECT_STREQ(description_file(x), "/fx/a/x.rfx");
    EXPECT_STREQ(x->get_descriptor()->get_name(), "test_effect");
    EXPECT_NE(r_effect_get("y"), x);
    // Bound descriptions keep the library loaded.
    EXPECT_GT(zxshared_get_proc()->lock_count, locks_before);
}

TEST_F(effect_registry, of_two_files_with_one_name_the_later_wins_after_one_error)
{
    r_effect_register_directory("/fx/a");
    r_effect_register_directory("/fx/b");
    // The log starts after both registrations, so the error it catches is raised by the lookup.
    capture_log_t log;
    effect_u* x = r_effect_get("x");
    EXPECT_EQ(errors_of(log), std::vector<std::string>{"[r_effect] The effect name 'x.fx' is not unique."});
    EXPECT_STREQ(description_file(x), "/fx/b/x.rfx");
}

TEST_F(effect_registry, the_same_folder_twice_reports_every_name_once_and_serves_all_the_same)
{
    r_effect_register_directory("/fx/a");
    r_effect_register_directory("/fx/a");
    capture_log_t log;
    EXPECT_NE(r_effect_get("y"), nullptr);
    EXPECT_NE(r_effect_get("x"), nullptr);
    std::vector<std::string> errors = errors_of(log);
    // Sorted because the order in which the two names are reported is not part of what is checked.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"[r_effect] The effect name 'x.fx' is not unique.",
                                                "[r_effect] The effect name 'y.fx' is not unique."}));
}

TEST_F(effect_registry, effects_get_their_passes_from_init_and_lose_them_at_shutdown)
{
    r_effect_register_directory("/fx/a");
    EXPECT_EQ(r_effect_get_path(), GFX_PATH_NONE);
    effect_u* x = r_effect_get("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->passes.count, 0u);
    r_effect_init(test_context(), PATH_ARB);
    EXPECT_EQ(r_effect_get_path(), PATH_ARB);
    EXPECT_EQ(x->passes.count, 1u);
    effect_u* y = r_effect_get("y");  // made while a context is current
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->passes.count, 1u);
    r_effect_shutdown();
    EXPECT_EQ(r_effect_get_path(), GFX_PATH_NONE);
    EXPECT_EQ(x->passes.count, 0u);
    EXPECT_EQ(y->passes.count, 0u);
    // The shutdown drops the passes but not the effects: the lookup still gives the same object.
    EXPECT_EQ(r_effect_get("x"), x);
}

TEST_F(effect_registry, a_folder_registered_after_a_load_keeps_the_loaded_effect)
{
    r_effect_register_directory("/fx/a");
    effect_u* x = r_effect_get("x");
    ASSERT_NE(x, nullptr);
    r_effect_init(test_context(), PATH_ARB);
    // Kept for comparison: the later registration and lookup must leave this very pass in place,
    // not make an equal one.
    effect_pass_u* pass = x->passes[0].get();
    r_effect_register_directory("/fx/c");
    capture_log_t log;
    // z.rfx lies in /fx/c/sub, so this also shows that a registered folder is searched below its
    // top level.
    EXPECT_NE(r_effect_get("z"), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(r_effect_get("x"), x);
    EXPECT_TRUE(x->is_alive());
    ASSERT_EQ(x->passes.count, 1u);
    EXPECT_EQ(x->passes[0].get(), pass);
    r_effect_shutdown();
}

TEST_F(effect_registry, descriptions_that_give_no_effect_say_why_and_are_tried_again)
{
    r_effect_register_directory("/fx/bad");
    const struct {
        const char* name;
        std::vector<std::string> errors;
    } cases[] = {
        {"material", {"[r_effect] The class 'test_material' named in '/fx/bad/material.rfx' is no effect."}},
        {"unknown", {"[r_effect] failed to create effect unit (no_such_class) from: /fx/bad/unknown.rfx"}},
        {"broken",
         {"[rfx parse] syntax error at line 1 - token [}]", "[r_effect] Can not load the file '/fx/bad/broken.rfx'."}},
        {"nope", {"[r_effect_man] Failed to create effect 'nope'"}},
    };
    // The second round expects the same messages as the first: a failed lookup is not remembered,
    // and the next request tries again.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            capture_log_t log;
            EXPECT_EQ(r_effect_get(c.name), nullptr);
            EXPECT_EQ(errors_of(log), c.errors);
        }
    }
}

TEST_F(effect_registry, an_evicted_description_loads_again)
{
    r_effect_register_directory("/fx/a");
    effect_u* x = r_effect_get("x");
    ASSERT_NE(x, nullptr);
    c_item_t* item = x->description->item;
    ASSERT_TRUE(item->is_resident());
    // Evicts the item while the effect still points to it, so the load below has to fill the same
    // item again and not make a new one.
    _mm_mem_free_all(-1, &rfx_u::unit_descriptor);
    ASSERT_FALSE(item->is_resident());
    EXPECT_EQ(x->description->description.techniques.count, 1u);  // the parsed description stays
    capture_log_t log;
    EXPECT_EQ(obtain_loaded_resource("/fx/a/x.rfx", nullptr, 0), item);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    // One, not two: the reload must not add its technique to the one parsed before.
    EXPECT_EQ(x->description->description.techniques.count, 1u);
    r_effect_init(test_context(), PATH_ARB);
    EXPECT_EQ(x->passes.count, 1u);
    r_effect_shutdown();
}

TEST_F(effect_registry, the_library_shutdown_lets_every_effect_and_description_go)
{
    r_effect_register_directory("/fx/a");
    r_effect_init(test_context(), PATH_ARB);
    ASSERT_NE(r_effect_get("x"), nullptr);
    ASSERT_NE(r_effect_get("y"), nullptr);
    capture_log_t log;
    run_to_the_end();
    EXPECT_FALSE(log.contains("still held"));
    // x was found before the shutdown, so null here shows that the registry no longer knows it;
    // the lookup fails with the same message as for a name that was never listed.
    EXPECT_EQ(r_effect_get("x"), nullptr);
    EXPECT_TRUE(log.contains("[r_effect_man] Failed to create effect 'x'"));
    r_effect_shutdown();
}

}  // namespace
}  // namespace zelvo

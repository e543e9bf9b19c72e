// The language pack: translations from the held pack, what loading and releasing leave in
// the memory manager, the size test of the pack file, and the change callback of "g_lang"
// with the names it refuses.
#include <gtest/gtest.h>

#include <string>

#include "game/lang_pack.h"
#include "game_world.h"
#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/console/cmd_queue.h"
#include "zxshared/console/cvar.h"

namespace zelvo {
namespace {

using lang_pack = game_world;

// Each fallback ends in the key itself: an empty value, an unknown key, a pack without a
// "translate" object, a missing file, a file that does not read, and no pack at all. The result of
// the load is left unchecked here, as only the translation matters.
TEST_F(lang_pack, keys_translate_from_the_held_pack_or_to_themselves)
{
    struct case_t {
        const char* pack;  // null: no pack held
        const char* key;
        const char* expected;
    };
    const case_t cases[] = {
        {"en", "game_name", "Sample Hauler"},  {"de", "game_name", "Beispiel-Spediteur"},
        {"en", "empty_key", "empty_key"},      {"en", "no_such_key", "no_such_key"},
        {"notr", "game_name", "game_name"},    {"missing", "game_name", "game_name"},
        {"bad", "game_name", "game_name"},     {nullptr, "game_name", "game_name"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.pack ? c.pack : "(none)") + " " + c.key);
        capture_log_t log;
        if (c.pack)
            lang_pack_load(c.pack);
        else
            lang_pack_release();
        EXPECT_STREQ(lang_pack_translate(c.key), c.expected);
        // Leaves no pack held, so a row cannot pass on the strength of the one before it.
        lang_pack_release();
    }
}

TEST_F(lang_pack, load_then_release_leaves_no_item_and_a_second_load_replaces_the_first)
{
    ASSERT_TRUE(lang_pack_load("en"));
    c_item_t* item = manager().find("/script/en/local.def");
    ASSERT_NE(item, nullptr);
    // The pack holds the single reference, and the flag has the item destroyed once that is
    // dropped. This is why the searches below find nothing after a replacement or a release.
    EXPECT_NE(item->flags & C_ITEM_DESTROY_UNREFERENCED, 0u);
    EXPECT_EQ(item->ref_count, 1u);
    EXPECT_NE(lang_pack_pool(), nullptr);

    ASSERT_TRUE(lang_pack_load("de"));
    EXPECT_EQ(manager().find("/script/en/local.def"), nullptr) << "the pack held before is let go";
    lang_pack_release();
    EXPECT_EQ(manager().find("/script/de/local.def"), nullptr);
    EXPECT_EQ(lang_pack_pool(), nullptr);
    EXPECT_STREQ(lang_pack_translate("game_name"), "game_name");
}

TEST_F(lang_pack, a_missing_pack_holds_no_data_and_leaves_nothing_behind)
{
    capture_log_t log;
    EXPECT_FALSE(lang_pack_load("missing"));
    EXPECT_EQ(lang_pack_pool(), nullptr);
    // Releasing after a failed load has to be harmless, as callers need not remember whether the
    // load succeeded.
    lang_pack_release();
    EXPECT_EQ(manager().find("/script/missing/local.def"), nullptr);
}

// The name becomes a folder in the pack's path, so "../x" and "en/.." fail on their dots and
// slashes, "EN" on its case and "e n" on its space. Null and the empty name are refused as well.
TEST_F(lang_pack, only_lower_case_letters_digits_and_underscores_name_a_language)
{
    struct case_t {
        const char* name;
        bool is_valid;
    };
    const case_t cases[] = {{"en", true},       {"pt_br", true}, {"x2", true},    {"", false},
                            {"../x", false},    {"en/..", false}, {"EN", false},  {"e n", false},
                            {"en\\..", false},  {nullptr, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(lang_pack_name_is_valid(c.name), c.is_valid);
    }
}

// A direct load lets go of the held pack even when it refuses the new name. A change through the
// variable behaves differently: there a refused name leaves the old pack in place.
TEST_F(lang_pack, an_invalid_name_is_refused_and_the_load_keeps_no_pack)
{
    ASSERT_TRUE(lang_pack_load("en"));
    capture_log_t log;
    EXPECT_FALSE(lang_pack_load("../en"));
    EXPECT_TRUE(log.contains("[game] Invalid language name '../en'.", message_t::TYPE_ERROR));
    EXPECT_EQ(lang_pack_pool(), nullptr);
    EXPECT_EQ(manager().find("/script/en/local.def"), nullptr);
}

// The game's queue and a "g_lang" variable with the pack's change callback, as the game
// process registers them.
class lang_variable : public game_world {
protected:
    void SetUp() override
    {
        game_world::SetUp();
        // The queue is registered before the variable because the variable's callback adds a line
        // to it. TearDown goes the other way round, so the callback never outlives its queue.
        ASSERT_TRUE(cmd_register_queue(&queue_, 1));
        _cvar_register_variable(&variable_, false);
    }
    void TearDown() override
    {
        cvar_unregister_variable(&variable_);
        cmd_unregister_queue(&queue_);
        game_world::TearDown();
    }

    cmd_queue_t queue_;
    cvar_t& variable_ = def({"g_lang", "en", cvar_t::TYPE_STRING, lang_pack_on_change, true, false});
};

TEST_F(lang_variable, a_change_loads_the_new_pack_and_queues_the_recache)
{
    ASSERT_TRUE(lang_pack_load("en"));
    EXPECT_TRUE(variable_.set("de"));
    EXPECT_STREQ(variable_.get_string(), "de");
    EXPECT_STREQ(lang_pack_translate("game_name"), "Beispiel-Spediteur");
    EXPECT_EQ(manager().find("/script/en/local.def"), nullptr);
    // Exactly one line: the direct load of "en" above queued nothing, and only the change through
    // the variable did. No frame has run, so the line is still waiting.
    ASSERT_EQ(queue_.line_count, 1u);
    EXPECT_STREQ(queue_.peek().c_str(), "g_ui_recache");

    // A language without a folder shows the keys.
    EXPECT_TRUE(variable_.set("fr"));
    EXPECT_STREQ(lang_pack_translate("game_name"), "game_name");
}

TEST_F(lang_variable, names_that_could_leave_the_language_folders_keep_the_old_pack)
{
    ASSERT_TRUE(variable_.set("de"));
    // Counted after the accepted change to "de", which queues a line of its own. The comparison at
    // the end then shows that the refused names queued none.
    const unsigned queued = queue_.line_count;
    for (const char* name : {"", "../x", "en/..", "EN"}) {
        SCOPED_TRACE(name);
        capture_log_t log;
        EXPECT_FALSE(variable_.set(name));
        EXPECT_TRUE(log.contains(std::string("[game] Invalid language name '") + name + "'."));
        EXPECT_STREQ(variable_.get_string(), "de");
        EXPECT_STREQ(lang_pack_translate("game_name"), "Beispiel-Spediteur");
    }
    EXPECT_EQ(queue_.line_count, queued);
}

// The "en" pack is 65 bytes of text and so fails a bound of 10, while the 54 bytes of "de" pass
// 1000. A missing pack has no size to compare and passes even with a bound of 10.
TEST_F(lang_variable, the_size_test_reports_a_pack_over_its_bound_and_passes_what_cannot_be_stated)
{
    struct case_t {
        const char* language;
        uint32_t bound;
        bool passes;
    };
    const case_t cases[] = {
        {"en", LANG_PACK_BOUND_FIRST, true}, {"en", 10, false}, {"missing", 10, true}, {"de", 1000, true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.bound));
        // The first two rows set "en" over "en", so setting the value already held has to succeed
        // too.
        ASSERT_TRUE(variable_.set(c.language));
        // Created after the change, so messages from loading the pack, such as the missing one,
        // stay out of the check.
        capture_log_t log;
        EXPECT_EQ(lang_pack_size_test(c.bound), c.passes);
        EXPECT_EQ(log.contains("Game data corrupted !", message_t::TYPE_ERROR), !c.passes);
    }
}

}  // namespace
}  // namespace zelvo

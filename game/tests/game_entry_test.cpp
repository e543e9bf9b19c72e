// The module's entry and its guard against the running host: the entry object, the modes
// of dl_execute, the refused unregistration, and the guard's life with its locks.
#include <gtest/gtest.h>

#include <vector>

#include "game/engine_api.h"
#include "game/game_classes.h"
#include "game/game_entry.h"
#include "game/game_guard.h"
#include "game/lang_pack.h"
#include "game/model/model_object.h"
#include "game/render/kdop/kdop_resource.h"
#include "game_world.h"
#include "host/process_list.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/pml/pml.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Stands for the module's own handle.
int module_tag = 0;
// Only the address matters: the tests compare it with the module the guard holds and reports, and
// nothing reads the int behind it.
void* const MODULE = &module_tag;

// Global because the hook is a plain function pointer and can carry no state of its own. SetUp
// empties it, so a test sees only the reports made since its own start.
std::vector<void*> reported_modules;

// The shared library's system process reports no module; the game's guard reports its own.
void record_ready_to_unload(void* module)
{
    if (module) reported_modules.push_back(module);
}

// The entry as the host drives it: dl_symbols and dl_register from this program, with the
// host's dll_ready_to_unload recorded instead of acted on.
class game_entry : public game_world {
protected:
    // The recorder goes in before dl_register, so no report from the guard can reach the host's
    // own function. The lock count is taken before dl_symbols, so it leaves out every lock the
    // module takes. If an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        game_world::SetUp();
        reported_modules.clear();
        saved_ready_to_unload_ = host_api::dll_ready_to_unload;
        host_api::dll_ready_to_unload = record_ready_to_unload;
        ops_ = game_get_dl_ops();
        ASSERT_NE(ops_, nullptr);
        mm_locks_before_ = mm_locks();
        ASSERT_TRUE(ops_->dl_symbols(os_library_open_program(), MODULE));
        ASSERT_TRUE(ops_->dl_register(os_library_open_program(), MODULE));
    }
    // The host's function comes back only after run_to_the_end, so a guard that dies in there
    // still reports to the recorder.
    void TearDown() override
    {
        run_to_the_end();
        host_api::dll_ready_to_unload = saved_ready_to_unload_;
        game_world::TearDown();
    }

    // Runs frames until the guard has died (at most 20).
    void run_until_the_guard_dies()
    {
        // Running out of frames is no failure here, so callers check afterwards that game_guard()
        // is null.
        for (int frame = 0; frame < 20 && game_guard(); ++frame) process_frame();
    }

    dl_ops_t* ops_ = nullptr;
    // The count before the module's entry ran; the tests expect it plus 2 while the guard lives
    // and exactly it after the guard's death.
    int mm_locks_before_ = 0;
    void (*saved_ready_to_unload_)(void*) = nullptr;
};

TEST_F(game_entry, the_entry_object_is_one_object)
{
    EXPECT_EQ(game_get_dl_ops(), ops_);
    EXPECT_EQ(game_get_dl_ops(), game_get_dl_ops());
}

TEST_F(game_entry, mode_1_loads_the_english_pack_whatever_language_is_configured)
{
    cvar_t& language = def({"g_lang", "de", cvar_t::TYPE_STRING, nullptr, true, false});
    _cvar_register_variable(&language, false);
    // With "de" in force, the English text below can't come from the configured language.
    ASSERT_TRUE(language.set("de"));
    EXPECT_TRUE(ops_->dl_execute(os_library_open_program(), MODULE, 1, nullptr));
    EXPECT_STREQ(lcl_translate("@@game_name@@", nullptr, 0), "Sample Hauler");
    cvar_unregister_variable(&language);
}

TEST_F(game_entry, other_modes_answer_false_and_change_nothing)
{
    for (unsigned mode : {2u, 3u, 1000u}) {
        SCOPED_TRACE(mode);
        // A new capture for each mode, so the count below covers that mode's call alone.
        capture_log_t log;
        const unsigned processes = process_count();
        EXPECT_FALSE(ops_->dl_execute(os_library_open_program(), MODULE, mode, nullptr));
        EXPECT_EQ(process_count(), processes);
        EXPECT_EQ(lang_pack_pool(), nullptr);
        EXPECT_EQ(log.count(), 0u);
    }
}

TEST_F(game_entry, unregistering_is_refused_and_keeps_the_unit_system)
{
    unit_system_t* units = unit_system_t::get_default();
    ASSERT_NE(units, nullptr);
    // Taken before the refusals, so one class lost over the hundred calls would show.
    const unsigned classes = units->get_bank().get_class_count();
    // However often it is asked: each refusal leaves the module's use of the unit system.
    for (int ask = 0; ask < 100; ++ask) EXPECT_FALSE(ops_->dl_unregister(os_library_open_program(), MODULE));
    EXPECT_EQ(unit_system_t::get_default(), units);
    EXPECT_TRUE(units->is_usable());
    EXPECT_EQ(units->get_bank().get_class_count(), classes);
    EXPECT_NE(units->get_bank().get_descriptor("pp_camera"), nullptr) << "the shared library's classes stay";
}

TEST_F(game_entry, the_model_classes_are_registered_in_the_default_bank)
{
    const unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // Compares addresses: the bank must hold the class's own descriptor, not just one of the same
    // name.
    EXPECT_EQ(bank.get_descriptor("model_object"), &model_object_u::unit_descriptor);
    EXPECT_EQ(bank.get_descriptor("model_template"), &model_template_u::unit_descriptor);
    EXPECT_EQ(bank.get_descriptor("model_hookup"), nullptr) << "the abstract base is not";
}

TEST_F(game_entry, the_guard_holds_the_module_and_the_second_lock_on_the_memory_manager)
{
    game_guard_proc_t* guard = game_guard();
    // No frame has run since dl_register, so registering alone must have created the guard.
    ASSERT_NE(guard, nullptr);
    EXPECT_STREQ(guard->get_name(), "__dl_guard");
    EXPECT_EQ(guard->priority, 1000);
    EXPECT_EQ(guard->get_module(), MODULE);
    EXPECT_EQ(guard->parent, nullptr);
    EXPECT_EQ(mm_locks(), mm_locks_before_ + 2) << "the game-support layer's lock and the guard's";
    EXPECT_TRUE(kdop_get_loader()->is_registered);
    ASSERT_NE(pml_shared_buffer(), nullptr) << "the guard sets the markup text up";
    EXPECT_EQ(pml_shared_buffer()->get_capacity(), PML_SHARED_BUFFER_SIZE);
    EXPECT_TRUE(pml_is_localized());

    game_guard_lock();
    EXPECT_EQ(guard->lock_count, 1);
    game_guard_unlock();
    EXPECT_EQ(guard->lock_count, 0);
}

TEST_F(game_entry, a_locked_guard_waits_and_reports_the_module_only_after_its_death)
{
    // Loaded first so that the null pool checked further down shows the pack being dropped, not
    // one that never was there.
    ASSERT_TRUE(lang_pack_load("en"));
    game_guard_proc_t* guard = game_guard();
    game_guard_lock();
    guard->shutdown(false);
    std::vector<int> states;
    for (int frame = 0; frame < 4; ++frame) {
        // Read before the frame runs: the first entry, 1, is the state the request itself sets,
        // and the first frame moves it to 2, where the lock keeps it.
        states.push_back(guard->life_state);
        process_frame();
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2})) << "held by its lock";
    EXPECT_EQ(game_guard(), guard);
    EXPECT_TRUE(reported_modules.empty());
    EXPECT_EQ(lang_pack_pool(), nullptr) << "the pack goes at the shutdown request";
    EXPECT_EQ(pml_shared_buffer(), nullptr) << "the markup text is shut down at the request";
    EXPECT_FALSE(pml_is_localized());

    game_guard_unlock();
    run_until_the_guard_dies();
    EXPECT_EQ(game_guard(), nullptr);
    // Comparing the whole vector also proves that the module was reported just once.
    EXPECT_EQ(reported_modules, std::vector<void*>{MODULE});
    EXPECT_EQ(mm_locks(), mm_locks_before_);
    EXPECT_FALSE(kdop_get_loader()->is_registered) << "the game-support layer is off";
}

TEST_F(game_entry, a_window_of_the_module_holds_the_guard_while_it_lives)
{
    // The row is picked by its index; the name check below stops the test if the table's order
    // changes.
    const entity_reg_t* record = game_entity_rows[27].record;
    ASSERT_NE(record, nullptr);
    ASSERT_STREQ(record->name, "ui.window");
    game_guard_proc_t* guard = game_guard();
    ASSERT_NE(guard, nullptr);
    const int locks = guard->lock_count;

    // Made in given memory and destroyed in place.
    alignas(ui_window_t) unsigned char memory[sizeof(ui_window_t)];
    // The factory builds into the buffer above, so a differing size has to stop the test before
    // that call.
    ASSERT_EQ(record->client_size, sizeof(ui_window_t));
    entity_base_t* placed = record->client_factory(memory);
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(memory));
    EXPECT_EQ(guard->lock_count, locks + 1);
    EXPECT_TRUE(placed->user_type_bits & 0x400) << "a window";
    // The second argument matches the one given to the factory: the buffer for an object built in
    // place, null below for one with its own memory.
    record->client_destroy(placed, memory);
    EXPECT_EQ(guard->lock_count, locks);

    // Made in memory of its own; while it lives the guard waits.
    entity_base_t* own = record->server_factory(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(guard->lock_count, locks + 1);
    guard->shutdown(false);
    std::vector<int> states;
    for (int frame = 0; frame < 3; ++frame) {
        // Here the frame runs before the state is read, so the list starts at 2 and not at the 1
        // that the request sets.
        process_frame();
        states.push_back(guard->life_state);
    }
    EXPECT_EQ(states, (std::vector<int>{2, 2, 2}));
    EXPECT_TRUE(reported_modules.empty());
    record->server_destroy(own, nullptr);
    // Read before the frames that let the guard die, since the pointer is not to be used after
    // them.
    EXPECT_EQ(guard->lock_count, locks);
    run_until_the_guard_dies();
    EXPECT_EQ(game_guard(), nullptr);
    EXPECT_EQ(reported_modules, std::vector<void*>{MODULE});
}

TEST_F(game_entry, after_the_guard_has_died_keys_translate_to_themselves)
{
    ASSERT_TRUE(lang_pack_load("en"));
    char text[64];
    EXPECT_STREQ(lcl_translate("@@game_name@@", text, sizeof text), "Sample Hauler");
    // Ends the guard by way of the process list instead of calling its shutdown directly.
    process_terminate_all();
    run_until_the_guard_dies();
    ASSERT_EQ(game_guard(), nullptr);
    // With no pack left, the key itself comes back without its @@ marks, though the buffer held
    // the translation from the call before.
    EXPECT_STREQ(lcl_translate("@@game_name@@", text, sizeof text), "game_name");
    // The pack's resource must be gone from the manager too, not merely unused by the translation.
    EXPECT_EQ(manager().find("/script/en/local.def"), nullptr);
}

}  // namespace
}  // namespace zelvo

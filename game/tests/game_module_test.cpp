// "game.so" as the host loads it: into this program, which exports the host's code, and
// into the real program with "-load game".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dll_registry.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "game/render/kdop/testing/btr_fixtures.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using game_module = console_test;

// The host's start-up is done by hand here, in this order: process list, mm process, shared
// library, then the module. The end of the test drains the processes before zxshared_shutdown, so
// what they still do on their way out can use the shared library.
TEST_F(game_module, loads_binds_every_export_exports_only_its_entry_and_stays_loaded)
{
    ASSERT_TRUE(process_list_init());
    mm_proc_start();
    zxshared_startup();
    capture_log_t log;
    dl_lib_t* library = dll_register("game");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_NE(dll_lookup_code(library, "game_get_dl_ops"), nullptr);
    // These are the mangled C++ names of engine_api_table, lang_pack_load(const char*) and
    // game_guard(). The lookup must give null for them, so a symbol that becomes visible outside
    // the module by accident fails here, while game_get_dl_ops above must be found.
    for (const char* inner :
         {"_ZN5zelvo16engine_api_tableE", "_ZN5zelvo14lang_pack_loadEPKc", "_ZN5zelvo10game_guardEv"})
        EXPECT_EQ(dll_lookup_code(library, inner), nullptr) << inner;

    // The processes are told to end and the scheduler then runs until they have. The refusal to
    // unload must be in the log after that, so the check cannot move above these two calls.
    process_terminate_all();
    process_run();
    EXPECT_TRUE(log.contains("[sys] Can not unload the library 'game.so' - it does not support unloading.",
                             message_t::TYPE_ERROR));
    // Slot 0 is a valid index, the first one, and not a sign of failure. The library keeps it even
    // after the refused unload.
    EXPECT_EQ(dll_slot_of(library), 0) << "the module stays registered";
    zxshared_shutdown();
}

// Here the game is only loaded and testplug is what runs, so the log shows whether the real host
// can bind the module without starting the game process.
TEST(game_program, load_game_then_exec_testplug_runs_and_quits)
{
    temp_folder_t work;
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "game", "-exec", "testplug"}, work.path(),
                         {{"XDG_DOCUMENTS_DIR", work.path()}, {"HOME", work.path()}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    // Both texts would report an entry that the module and the host do not agree on, so a single
    // one of either fails the test.
    EXPECT_EQ(count_texts(texts, "is missing"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "not exported by the host yet"), 0u);
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] unregistered"), 1u);
    EXPECT_EQ(count_texts(texts, "[sys] Can not unload the library 'game.so' - it does not support unloading."), 1u);
    EXPECT_EQ(count_texts(texts, "items are still held"), 0u);
}

// "zelvox -load testplug -exec game" on the sample archive, headless, with a mod archive of
// test data in the home tree and the test plug-in waiting two frames before it ends the
// program.
class game_run : public testing::Test {
protected:
    // The archive has to be on disk before the program starts, because mods are looked for during
    // start-up. Its path below the documents folder begins with the game's name.
    void SetUp() override
    {
        zip_writer_t zip;
        zip.add("test/marker.txt", "test data");
        documents_.write("Sample Hauler/mod/test.qar", zip.finish());
    }

    // Runs the program with the documents folder and home folder given, the plug-ins to
    // load and the further -lenv words; its exit status.
    int run(const std::string& documents, const std::string& home,
            const std::vector<std::string>& plugins = {"testplug"}, const std::vector<std::string>& variables = {})
    {
        // The lists after -load and -lenv have variable length, so the order of the inserts
        // matters. With plug-ins testgfx and testplug and the variable r_driver=testgfx the line
        // reads: -load testgfx testplug -exec game -lenv "tp_lines=tp_wait 2" r_driver=testgfx.
        // The variables must stay last, behind -lenv.
        std::vector<std::string> arguments = {"-log", log_path(), "-load"};
        arguments.insert(arguments.end(), plugins.begin(), plugins.end());
        arguments.insert(arguments.end(), {"-exec", "game", "-lenv", "tp_lines=tp_wait 2"});
        arguments.insert(arguments.end(), variables.begin(), variables.end());
        // The dummy SDL drivers let the program run on a machine without a display or a sound
        // device.
        return run_zelvox(arguments, work_.path(),
                          {{"XDG_DOCUMENTS_DIR", documents},
                           {"HOME", home},
                           {"SDL_VIDEODRIVER", "dummy"},
                           {"SDL_AUDIODRIVER", "dummy"}});
    }
    std::string log_path() const { return work_.path() + "/run.log"; }
    // The log file is read again on each call, so this is of use only after run() has returned.
    std::vector<std::string> texts() const { return log_texts(read_file(log_path())); }

    // The log lies in work_ and the game's own files in documents_, so a test can look at what the
    // game stored without meeting the files of the run itself.
    temp_folder_t work_;
    temp_folder_t documents_;
};

TEST_F(game_run, starts_the_game_mounts_the_mod_and_stores_the_variables_at_the_end)
{
    EXPECT_EQ(run(documents_.path(), work_.path()), 0);
    const std::vector<std::string> lines = texts();
    const std::string log = read_file(log_path());
    EXPECT_EQ(count_texts(lines, "[game] Sample Hauler init ver.1.02\t(rev. 14663)"), 1u) << log;
    EXPECT_EQ(count_texts(lines, "[game] Trying to mount MOD archive: test.qar"), 1u) << log;
    EXPECT_EQ(count_texts(lines, "[testplug] done"), 1u) << log;
    // The file is read only after the program has ended, since the variables are stored during
    // shutdown.
    const std::string config = documents_.read("Sample Hauler/config.cfg");
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the header line.
    EXPECT_EQ(config.rfind("# zelvox variable config data", 0), 0u) << config;
    EXPECT_NE(config.find("uset g_console "), std::string::npos) << config;
}

TEST_F(game_run, registers_its_packet_and_render_classes_beside_the_test_plugin_without_a_complaint)
{
    EXPECT_EQ(run(documents_.path(), work_.path()), 0) << "a clean end: every packet unit was freed";
    const std::string log = read_file(log_path());
    const std::vector<std::string> lines = texts();
    EXPECT_EQ(count_texts(lines, "[testplug] done"), 1u) << log;
    // Each of these texts would be a complaint from registration or from the packet code, so all
    // the counts must be zero. The "done" line above shows that the run got far enough for the
    // zeros to mean something.
    EXPECT_EQ(count_texts(lines, "is already taken"), 0u) << log;
    EXPECT_EQ(count_texts(lines, "ui_packet"), 0u) << log;
    EXPECT_EQ(count_texts(lines, "[r_effect]"), 0u) << log;
    EXPECT_EQ(count_texts(lines, "[array_t]"), 0u) << log;
    EXPECT_EQ(count_texts(lines, "There is no default unit system"), 0u) << log;
}

TEST_F(game_run, sets_its_video_up_from_the_graphics_variables_and_takes_it_down_at_the_end)
{
    EXPECT_EQ(run(documents_.path(), work_.path(), {"testgfx", "testplug"}, {"r_driver=testgfx", "r_device=testdev"}),
              0);
    const std::string log = read_file(log_path());
    std::vector<std::string> video;
    // The "[testplug] done" line is kept as a marker that divides the set-up from the take-down.
    // The "[vid]" lines are collected although none is expected, so one such message is enough to
    // fail the comparison.
    for (const std::string& text : texts())
        if (text.rfind("[testgfx]", 0) == 0 || text.rfind("[vid]", 0) == 0 || text == "[testplug] done")
            video.push_back(text);
    // The frame buffer goes before the mode and the mode before the driver's shutdown, the reverse
    // of the set-up.
    const std::vector<std::string> expected = {
        "[testgfx] driver init",          "[testgfx] init()",
        "[testgfx] mode_init(-1, 0, 0)",  "[testgfx] pixelformat_choose(32, 24)",
        "[testgfx] fbuffer_create(8216)", "[testplug] done",
        "[testgfx] fbuffer_destroy()",    "[testgfx] mode_shutdown()",
        "[testgfx] shutdown()",
    };
    EXPECT_EQ(video, expected) << log;
    EXPECT_EQ(count_texts(texts(), "message box"), 0u) << "no no-graphics box";
}

TEST_F(game_run, has_the_profile_variable_and_frees_a_loaded_hull_and_its_locks_on_quit)
{
    zip_writer_t zip;
    // The entry's name has no leading slash, but the mounted tree shows it as /hull/test.btr, the
    // name the script asks for.
    zip.add("hull/test.btr", btr_leaf({0, 0, 0}, {2, 4, 6}, {7, 9}));
    documents_.write("Sample Hauler/mod/hull.qar", zip.finish());
    const std::string lines = work_.path() + "/lines.txt";
    // The script is passed as a file, so each command stands on its own line. The wait leaves two
    // frames between obtaining the hull and the end of the program.
    work_.write("lines.txt", "tp_then p_profile_draws\ntp_then tp_obtain /hull/test.btr\ntp_wait 2\n");
    EXPECT_EQ(run(documents_.path(), work_.path(), {"testplug"}, {"tp_file=" + lines}), 0);
    const std::string log = read_file(log_path());
    const std::vector<std::string> texts_seen = texts();
    EXPECT_EQ(count_texts(texts_seen, "\"p_profile_draws\" is:\"0\" default:\"0\""), 1u) << log;
    EXPECT_EQ(count_texts(texts_seen, "[testplug] obtained /hull/test.btr as kdop"), 1u) << log;
    EXPECT_EQ(count_texts(texts_seen, "[testplug] done"), 1u) << log;
    EXPECT_EQ(count_texts(texts_seen, "[mem] Number of safe iterations exceeded, aborting..."), 0u)
        << "the memory manager's lock count went back: " << log;
    EXPECT_EQ(count_texts(texts_seen, "items are still held"), 0u) << log;
    EXPECT_EQ(count_texts(texts_seen, "[mem]"), 0u) << log;
}

// A missing documents folder is a normal end with status 0 and not a crash. SetUp has still
// written test.qar, so the zero count at the end shows that the mod step was not reached.
TEST_F(game_run, without_a_documents_folder_logs_why_and_ends)
{
    EXPECT_EQ(run("", ""), 0);
    const std::string log = read_file(log_path());
    EXPECT_EQ(count_texts(texts(), "No documents folder found: neither $XDG_DOCUMENTS_DIR nor $HOME names one"), 1u)
        << log;
    EXPECT_EQ(count_texts(texts(), "Trying to mount MOD archive"), 0u);
}

}  // namespace
}  // namespace zelvo

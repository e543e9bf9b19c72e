// The built zelvox with the built plug-in: "-load dsoundout", and the test plug-in plays a
// one-shot of the sample archive through it on SDL's silent audio driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"
#include "platform/os/os_library.h"
#include "program_runner.h"

namespace zelvo {
namespace {

// Gives the index of the first text at or after `from` that contains `part`. A miss gives
// `texts.size()`, so callers test for presence with "less than size" and for absence with "equal
// to size".
size_t find_text(const std::vector<std::string>& texts, const std::string& part, size_t from = 0)
{
    for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].find(part) != std::string::npos) return i;
    return texts.size();
}

struct run_t {
    int status;
    std::string log;
    std::vector<std::string> texts;
};

run_t run_with_audio_driver(const char* driver)
{
    temp_folder_t work;
    // The script goes to the test plug-in through the `tp_file` variable. `s_info` comes last,
    // through `tp_then`, and its report of contexts, playing sounds and streams is what the first
    // test expects at the end of its list.
    work.write("script.cfg",
               "tp_mount_base\n"
               "tp_wait 2\n"
               "tp_play /sound/ui/click.ogg\n"
               "tp_then s_info\n");
    const std::string log_path = work.path() + "/run.log";
    run_t run;
    run.status = run_zelvox({"-log", log_path, "-load", "dsoundout", "-exec", "testplug", "-lenv",
                             "tp_file=" + work.path() + "/script.cfg"},
                            work.path(), {{"HOME", work.path()}, {"SDL_AUDIODRIVER", driver}});
    run.log = read_file(log_path);
    run.texts = log_texts(run.log);
    return run;
}

TEST(dsoundout_program, a_one_shot_of_the_archive_plays_through_the_driver_to_its_end)
{
    ASSERT_TRUE(file_exists(bin_dir() + "/dsoundout.so"));
    ASSERT_TRUE(file_exists(bin_dir() + "/base.qar"));
    const run_t run = run_with_audio_driver("dummy");
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const expected[] = {
        "[testplug] tp_wait step 2",
        "[snd] select device (dsoundout)",
        "[dsoundout] Available device : ",
        "[testplug] playing /sound/ui/click.ogg",
        "[testplug] sound of /sound/ui/click.ogg destroyed",
        "[snd] device dsoundout, system \"DirectSound3D System\", hardware \"DirectSound hardware\"",
        "[snd] contexts 0, playing 0, streams 0",
    };
    // Each search starts at the previous hit, so the expected texts must appear in this order,
    // while other messages may lie between them. The hit itself is searched again: one message may
    // satisfy two neighbouring entries.
    size_t at = 0;
    for (const char* text : expected) {
        at = find_text(run.texts, text, at);
        ASSERT_LT(at, run.texts.size()) << text << "\n" << run.log;
    }
    EXPECT_EQ(run.log.find("[dsoundout] error"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("is missing"), std::string::npos) << run.log;  // every host function bound
    EXPECT_LT(find_text(run.texts, "[sys] Can not unload the library 'dsoundout.so' - it does not support unloading."),
              run.texts.size());
    EXPECT_EQ(run.log.find("failed to create context"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("contexts left"), std::string::npos) << run.log;
    // The assertions above have already found texts in the log, so `back()` has an element to
    // return.
    EXPECT_EQ(run.texts.back(), "[sys] process shutdown");
}

TEST(dsoundout_program, the_plug_in_exports_only_its_entry)
{
    os_library* library = os_library_open((bin_dir() + "/dsoundout.so").c_str());
    ASSERT_NE(library, nullptr) << os_library_last_error();
    EXPECT_NE(os_library_symbol(library, "dsoundout_get_dl_ops"), nullptr);
    // These are mangled C++ names, `zelvo::dsoundout_device()`, `zelvo::ds_volume_of(float)` and
    // `zelvo::ds_host::bind(void*)`. A changed name or signature makes the lookup null whether or
    // not the symbol is exported, so the strings have to follow the functions.
    for (const char* inner : {"_ZN5zelvo16dsoundout_deviceEv", "_ZN5zelvo12ds_volume_ofEf", "_ZN5zelvo7ds_host4bindEPv"})
        EXPECT_EQ(os_library_symbol(library, inner), nullptr) << inner;
    // Loaded but never registered: nothing of it runs, and it stays loaded.
}

TEST(dsoundout_program, without_an_audio_output_no_device_is_selected_and_the_run_ends_well)
{
    const run_t run = run_with_audio_driver("no-such-driver");
    EXPECT_EQ(run.status, 0) << run.log;
    const size_t detected = find_text(run.texts, "[dsoundout] error detecting DirectSound8 [DSERR_NODRIVER]");
    ASSERT_LT(detected, run.texts.size()) << run.log;
    // Searched from the detection error on, since the host's "not detected" message has to follow
    // the driver's own error.
    EXPECT_LT(find_text(run.texts, "[hw] device dsoundout not detected...", detected), run.texts.size()) << run.log;
    EXPECT_LT(find_text(run.texts, "[snd] select device = NULL"), run.texts.size()) << run.log;
    // Equality with the size means the text occurs nowhere in the log.
    EXPECT_EQ(find_text(run.texts, "[snd] select device (dsoundout)"), run.texts.size()) << run.log;
    EXPECT_EQ(run.texts.back(), "[sys] process shutdown");
}

}  // namespace
}  // namespace zelvo

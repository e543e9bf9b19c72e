// The plug-in and its device: registration through the host, detection, the output's
// format from the host's variables, the failures of init, shutdown and the guard's locks.
#include "dsoundout_fixture.h"
#include "drivers/dsoundout/ds_host.h"
#include "host/cvar_registry.h"
#include "host/dll_registry.h"
#include "host/hw_device_table.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "zxshared/console/cvar.h"

namespace zelvo {
namespace {

// Compares addresses and does not look inside the device, so it can also be asked about a device
// that has already been deleted, as the last test does.
bool is_listed(const hw_device_t* device)
{
    for (int i = 0; i < hw_device_count(); ++i)
        if (hw_device_get(i) == device) return true;
    return false;
}

// Goes through the host's own dll_register() instead of the fixture's load(), so finding, binding,
// registering and detecting are covered as one path.
TEST_F(dsoundout_test, the_host_loads_the_plug_in_detects_and_selects_its_device)
{
    ASSERT_NE(dll_register("dsoundout"), nullptr);
    device = dsoundout_device();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(is_listed(device));
    EXPECT_TRUE(device->detected);
    EXPECT_EQ(device->kind, hw_device_t::KIND_SOUND);
    EXPECT_STREQ(device->name, "dsoundout");
    EXPECT_STREQ(device->get_system_name().c_str(), "DirectSound3D System");
    EXPECT_STREQ(device->get_hardware_name().c_str(), "DirectSound hardware");
    for (const char* name : {"dsoundout_reverse_stereo", "dsoundout_mix_rate", "dsoundout_mix_depth",
                             "dsoundout_mix_channels"}) {
        ASSERT_NE(cvar_get(name), nullptr) << name;
        EXPECT_TRUE(cvar_get(name)->stored) << name;
    }
    // Locks are compared with the count before the start, so the test holds whatever else may have
    // locked the guard. The log is cleared as well, so that the first "[dsoundout]" line found
    // later belongs to the selection and not to loading.
    const int locks = guard_locks();
    log.clear();
    ASSERT_TRUE(select());
    EXPECT_EQ(snd_device_current(), device);
    EXPECT_EQ(device->state, hw_device_t::STATE_ACTIVE);
    EXPECT_TRUE(log.contains("[snd] select device (dsoundout)"));
    // The outputs are listed before anything else the device says.
    const std::vector<std::string> said = texts("[dsoundout]");
    ASSERT_FALSE(said.empty());
    // rfind() with position 0 can match at the very start alone, which makes it a prefix test.
    EXPECT_EQ(said.front().rfind("[dsoundout] Available device : ", 0), 0u) << said.front();
    EXPECT_EQ(guard_locks(), locks + 1);
    snd_device_shutdown();
    EXPECT_EQ(device->system, nullptr);
    EXPECT_EQ(device->owned_listener, nullptr);
    EXPECT_EQ(guard_locks(), locks);
    // The plug-in stays: the host's offer to unload it is refused.
    EXPECT_FALSE(dsoundout_get_dl_ops()->dl_unregister(nullptr, nullptr));
}

// The variables are read as C integers, with the base taken from the prefix: 0x5622 and octal
// 053042 are both 22050. The block alignment is channels * bits / 8, so 2 * 16 / 8 = 4, and the
// bytes per second are 44100 * 4 = 176400.
TEST_F(dsoundout_test, the_output_takes_the_format_of_the_host_mix_variables)
{
    load();
    const struct {
        const char* rate;
        const char* depth;
        const char* channels;
        uint32_t hertz;
        uint16_t bits, count, align;
        uint32_t bytes_per_second;
    } cases[] = {
        {"22050", "8", "1", 22050, 8, 1, 1, 22050},
        {"0x5622", "8", "1", 22050, 8, 1, 1, 22050},
        {"44100", "16", "2", 44100, 16, 2, 4, 176400},
        {"053042", "16", "1", 22050, 16, 1, 2, 44100},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(select(c.rate, c.depth, c.channels)) << c.rate;
        aud_format_t format;
        ASSERT_TRUE(aud_capture_get_format(capture, &format));
        EXPECT_EQ(format.frames_per_second, c.hertz) << c.rate;
        EXPECT_EQ(format.bits_per_sample, c.bits) << c.rate;
        EXPECT_EQ(format.channels, c.count) << c.rate;
        EXPECT_EQ(format.block_align, c.align) << c.rate;
        EXPECT_EQ(format.bytes_per_second, c.bytes_per_second) << c.rate;
        // The driver's variables read the host's.
        EXPECT_STREQ(cvar_get("dsoundout_mix_rate")->get_string(), c.rate);
        // Closes the output so that the next row opens a new one in its own format.
        snd_device_shutdown();
    }
}

// The capture must refuse to open before load(), because detection already runs while the device
// is being registered. A device that is not detected keeps its place in the host's table but
// cannot be chosen.
TEST_F(dsoundout_test, without_an_output_the_device_is_listed_but_never_selected)
{
    aud_capture_set_open_fails(capture, true);
    load();
    EXPECT_TRUE(log.contains("[dsoundout] error detecting DirectSound8 [DSERR_NODRIVER]", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[hw] device dsoundout not detected...", message_t::TYPE_WARNING));
    EXPECT_TRUE(is_listed(device));
    EXPECT_FALSE(device->detected);
    EXPECT_FALSE(select());
    EXPECT_EQ(snd_device_current(), nullptr);
    EXPECT_TRUE(log.contains("[snd] select device = NULL"));
}

// The two rows fail at different depths. In the first no output opens at all; in the second the
// output is open when its primary buffer refuses 12 bits, so init() has to take back what it had
// already made.
TEST_F(dsoundout_test, a_failed_init_leaves_no_output_and_takes_no_lock)
{
    load();
    const int locks = guard_locks();
    const struct {
        bool open_fails;
        const char* depth;
        const char* message;
    } cases[] = {
        {true, "16", "[dsoundout] error creating DS [DSERR_NODRIVER]"},
        {false, "12", "[dsoundout] error setting format of primary buffer [DSERR_BADFORMAT]"},
    };
    for (const auto& c : cases) {
        log.clear();
        aud_capture_set_open_fails(capture, c.open_fails);
        EXPECT_FALSE(select("22050", c.depth, "1")) << c.message;
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR)) << c.message;
        EXPECT_EQ(device->system, nullptr) << c.message;
        EXPECT_EQ(device->owned_listener, nullptr) << c.message;
        EXPECT_EQ(guard_locks(), locks) << c.message;
        // A shutdown after the failure neither releases nor unlocks anything twice.
        device->shutdown();
        EXPECT_EQ(guard_locks(), locks) << c.message;
    }
    // The same device object must start normally after both failures, with exactly one lock more
    // than before them.
    aud_capture_set_open_fails(capture, false);
    EXPECT_TRUE(select());
    EXPECT_EQ(guard_locks(), locks + 1);
}

// Sets the remaining variables by hand, because select() writes through cvar_get("s_mix_rate"),
// which has nothing to return once that variable is unregistered. One missing link must not stop
// the others: the depth is still tied to its host variable and the start succeeds.
TEST_F(dsoundout_test, a_host_variable_that_is_missing_is_not_linked)
{
    load();
    cvar_t* rate = cvar_get("s_mix_rate");
    ASSERT_NE(rate, nullptr);
    cvar_unregister_variable(rate);
    cvar_get("s_mix_depth")->set("16");
    cvar_get("s_mix_channels")->set("1");
    cvar_get("s_device")->set("dsoundout");
    ASSERT_TRUE(snd_init_devices());
    EXPECT_TRUE(log.contains("[dsoundout] no host variable s_mix_rate: dsoundout_mix_rate keeps its own value",
                             message_t::TYPE_WARNING));
    EXPECT_EQ(cvar_get("dsoundout_mix_rate")->master, nullptr);
    EXPECT_EQ(cvar_get("dsoundout_mix_depth")->master, cvar_get("s_mix_depth"));
    // Its own default rules.
    aud_format_t format;
    ASSERT_TRUE(aud_capture_get_format(capture, &format));
    EXPECT_EQ(format.frames_per_second, 44100u);
    // Puts the host's variable back into the registry before the fixture is torn down.
    _cvar_register_variable(rate, false);
}

// With a null module no name can be found, yet dl_symbols() still returns true and leaves stubs
// that can be called. Each stub answers with its failure value: null for a pointer, false for a
// question, -1 for an index.
TEST_F(dsoundout_test, host_functions_that_are_missing_are_logged_and_answer_failure)
{
    ASSERT_TRUE(dsoundout_get_dl_ops()->dl_symbols(nullptr, nullptr));
    for (const char* name : {"hw_device_insert", "hw_device_remove", "_cvar_register_variable",
                             "cvar_unregister_variable", "cvar_link", "cvar_get", "process_add",
                             "snd_is_accelerated", "snd_is_stereo_reversed", "oswindow_get_window"})
        EXPECT_TRUE(log.contains(std::string("host function '") + name + "'", message_t::TYPE_ERROR)) << name;
    EXPECT_EQ(ds_host::cvar_get("s_mix_rate"), nullptr);
    EXPECT_FALSE(ds_host::snd_is_accelerated());
    EXPECT_EQ(ds_host::hw_device_insert(nullptr), -1);
    log.clear();
    // Binding again with the running program replaces the stubs, so a failed binding does not
    // last.
    void* program = os_library_open_program();
    ASSERT_TRUE(dsoundout_get_dl_ops()->dl_symbols(program, program));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_NE(ds_host::cvar_get("s_mix_rate"), nullptr);
}

// The started device holds a lock on the guard, so a request to terminate leaves the guard waiting
// instead of dead. Shutting the device down gives the lock back, and the guard can then die and
// delete the device.
TEST_F(dsoundout_test, the_guard_keeps_the_device_until_it_is_shut_down)
{
    load();
    ASSERT_TRUE(select());
    process_terminate_all();
    for (int i = 0; i < 3; ++i) process_frame();
    // Started: the guard waits, and the device lives on.
    ASSERT_NE(dsoundout_guard(), nullptr);
    EXPECT_EQ(dsoundout_guard()->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(dsoundout_device(), device);
    snd_device_shutdown();
    // Limited to three frames, so a guard that refuses to die fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 3 && dsoundout_guard(); ++i) process_frame();
    EXPECT_EQ(dsoundout_guard(), nullptr);
    EXPECT_EQ(dsoundout_device(), nullptr);
    // The pointer is stale by now and serves as an address to compare.
    EXPECT_FALSE(is_listed(device));
}

}  // namespace
}  // namespace zelvo

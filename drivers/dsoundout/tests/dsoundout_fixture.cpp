/*
 * Builds a small host around the plug-in for each test: processes, memory manager, an archive of
 * encoded sounds, the sound front end and a capture in place of real outputs. SetUp() stops short
 * of loading the plug-in, so a test can change the surroundings first; load() then registers the
 * device, select() starts it and frame() moves time on. TearDown() undoes this in an order that
 * lets the guard die while the host it calls is still there.
 */
#include "dsoundout_fixture.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "host/cvar_registry.h"
#include "host/hw_device_table.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "platform/os/os_library.h"
#include "soundbase/snd_ogg.h"
#include "soundbase/snd_shared.h"
#include "tools/qar/zip_writer.h"
#include "tools/tonegen/tone_recipe.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

namespace {

// Reports the same 48 MiB for all four figures, so the memory manager's view does not depend on
// the machine running the tests.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

// The encoded sounds, made once per program.
const std::map<std::string, std::string>& sounds()
{
    // The three-second sound is longer than the one-second ring of a streamed voice, so playing it
    // through a ring takes refills.
    static const std::map<std::string, std::string> made = {
        {"/sound/tone.ogg", ogg_encode_sine(1, 22050, 0.25)},
        {"/sound/stereo.ogg", ogg_encode_sine(2, 22050, 0.25)},
        {"/sound/long.ogg", ogg_encode_sine(1, 22050, 3.0)},
    };
    return made;
}

}  // namespace

void dsoundout_test::SetUp()
{
    // The output list comes from SDL; the outputs themselves from the capture.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    console_test::SetUp();
    ASSERT_TRUE(process_list_init());
    mm_set_mem_info_source(machine_of_48_mib);
    zip_writer_t zip;
    // The archive entry drops the leading slash: "/sound/tone.ogg" is stored as "sound/tone.ogg".
    for (const auto& [name, bytes] : sounds()) zip.add(name.substr(1), bytes);
    folder_.write("data.qar", zip.finish());
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/data.qar").c_str(), "", true, 100);
    ASSERT_NE(archive_, nullptr);
    mm_proc_start();
    zxshared_startup();
    snd_shared_init(os_library_open_program());
    snd_register();
    capture = aud_capture_create();
    ASSERT_NE(capture, nullptr);
    aud_set_backend_factory(aud_capture_backend_create, capture);
}

void dsoundout_test::TearDown()
{
    // Comes first because a started device keeps a lock on the guard, which would then outlive the
    // termination below.
    snd_device_shutdown();
    snd_shutdown();
    cvar_unregister_variable(cvar_get("s_device"));
    unit_system_t::clean_garbage();
    process_terminate_all();
    process_run();
    // The guard has died and taken the device with it.
    EXPECT_EQ(dsoundout_guard(), nullptr);
    EXPECT_EQ(dsoundout_device(), nullptr);
    snd_shared_shutdown();
    zxshared_shutdown();
    ufs_unmount(archive_);
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    // The factory is cleared before the capture it was given is destroyed.
    aud_set_backend_factory(nullptr, nullptr);
    aud_capture_destroy(capture);
    console_test::TearDown();
}

void dsoundout_test::load()
{
    void* program = os_library_open_program();
    dl_ops_t* ops = dsoundout_get_dl_ops();
    ASSERT_NE(ops, nullptr);
    ASSERT_TRUE(ops->dl_symbols(program, program));
    ASSERT_TRUE(ops->dl_register(program, program));
    device = dsoundout_device();
    ASSERT_NE(device, nullptr);
}

// The variables are set before the devices are initialised, since the output takes its format from
// them as it opens.
bool dsoundout_test::select(const char* rate, const char* depth, const char* channels)
{
    cvar_get("s_mix_rate")->set(rate);
    cvar_get("s_mix_depth")->set(depth);
    cvar_get("s_mix_channels")->set(channels);
    cvar_get("s_device")->set("dsoundout");
    return snd_init_devices();
}

void dsoundout_test::frame(unsigned ms)
{
    // Time moves first, so the updates that follow see the cursors where this frame's playback
    // left them.
    aud_capture_advance_ms(capture, ms);
    hw_handle_devices();
    snd_update_state();
    unit_system_t::clean_garbage();
}

std::vector<int16_t> dsoundout_test::captured_16() const
{
    size_t size = 0;
    const uint8_t* data = aud_capture_data(capture, &size);
    // A capture without data gives an empty list. Each sample is joined low byte first: 0x34, 0x12
    // becomes 0x1234.
    std::vector<int16_t> samples(data ? size / 2 : 0);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return samples;
}

std::vector<int16_t> dsoundout_test::decoded(const std::string& name, size_t samples)
{
    const std::string& bytes = sounds().at(name);
    std::unique_ptr<snd_stream_t> stream(snd_open_ogg_stream(bytes.data(), bytes.size(), false, name.c_str()));
    // Starts as zeros, so a stream that cannot be opened yields silence of the requested length.
    std::vector<int16_t> out(samples);
    if (stream) stream->fill(out.data(), samples * 2);
    return out;
}

int dsoundout_test::guard_locks()
{
    // -1 tells a missing guard from one that nobody has locked.
    return dsoundout_guard() ? dsoundout_guard()->lock_count : -1;
}

std::vector<std::string> dsoundout_test::texts(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const capture_log_t::entry_t& entry : log.entries)
        if (entry.text.compare(0, prefix.size(), prefix) == 0) out.push_back(entry.text);
    return out;
}

}  // namespace zelvo

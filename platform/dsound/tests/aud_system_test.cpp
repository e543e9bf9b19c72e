// The system object and its backends: creation, descriptors and formats, the primary's
// format and listener, result names, a failing output and the WAV writer.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/aud_wav.h"
#include "platform/dsound/tests/aud_test_support.h"

namespace zelvo::aud_test {
namespace {

// The last two rows cast 11 and -1, which must give "Unknown" instead of reading outside the
// names. The number is printed on failure, as the text alone would not tell which row failed.
TEST(aud_result, every_result_has_its_name)
{
    const struct {
        aud_result_t result;
        const char* text;
    } cases[] = {
        {AUD_OK, "S_OK"},
        {AUD_FAILED, "E_FAIL"},
        {AUD_INVALID_PARAM, "DSERR_INVALIDPARAM"},
        {AUD_INVALID_CALL, "DSERR_INVALIDCALL"},
        {AUD_OUT_OF_MEMORY, "DSERR_OUTOFMEMORY"},
        {AUD_NO_OUTPUT, "DSERR_NODRIVER"},
        {AUD_BAD_FORMAT, "DSERR_BADFORMAT"},
        {AUD_CONTROL_UNAVAILABLE, "DSERR_CONTROLUNAVAIL"},
        {AUD_BUFFER_LOST, "DSERR_BUFFERLOST"},
        {AUD_UNINITIALISED, "DSERR_UNINITIALIZED"},
        {AUD_NO_INTERFACE, "E_NOINTERFACE"},
        {static_cast<aud_result_t>(11), "Unknown"},
        {static_cast<aud_result_t>(-1), "Unknown"},
    };
    for (const auto& c : cases) EXPECT_STREQ(aud_result_text(c.result), c.text) << int(c.result);
}

class aud_system_test : public capture_test {};

// Each refused row breaks one rule and keeps the others. A primary takes neither size nor format,
// a secondary needs both, and 3D sound must be mono.
TEST_F(aud_system_test, descriptors_are_checked_before_anything_is_made)
{
    const aud_format_t mono16 = aud_format_pcm(22050, 16, 1);
    const aud_format_t stereo16 = aud_format_pcm(22050, 16, 2);
    const struct {
        const char* what;
        uint32_t flags, bytes;
        const aud_format_t* format;
        aud_result_t result;
    } cases[] = {
        {"3D primary", AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D, 0, nullptr, AUD_OK},
        {"plain primary", AUD_BUFFER_PRIMARY, 0, nullptr, AUD_OK},
        {"primary with bytes", AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D, 100, nullptr, AUD_INVALID_PARAM},
        {"primary with a format", AUD_BUFFER_PRIMARY, 0, &mono16, AUD_INVALID_PARAM},
        {"primary with volume", AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_VOLUME, 0, nullptr, AUD_INVALID_PARAM},
        {"secondary with every control", 0xF8 | AUD_BUFFER_DEFER_PLACEMENT, 1000, &mono16, AUD_OK},
        {"stereo", AUD_BUFFER_CTRL_VOLUME, 1000, &stereo16, AUD_OK},
        {"smallest", 0, 4, &mono16, AUD_OK},
        {"too small", 0, 2, &mono16, AUD_INVALID_PARAM},
        {"too large", 0, (1u << 28) + 4, &stereo16, AUD_INVALID_PARAM},
        {"not whole frames", 0, 1002, &stereo16, AUD_INVALID_PARAM},
        {"no format", 0, 1000, nullptr, AUD_INVALID_PARAM},
        {"stereo 3D", AUD_BUFFER_CTRL_3D, 1000, &stereo16, AUD_INVALID_PARAM},
        {"unknown flag", 0x100, 1000, &mono16, AUD_INVALID_PARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        aud_buffer_desc_t desc;
        desc.flags = c.flags;
        desc.bytes = c.bytes;
        desc.format = c.format;
        // Starts as a non-null address that is not a buffer, so a refused creation must set it to
        // null. The release below depends on that, because it also runs for the refused rows.
        aud_buffer_t* made = reinterpret_cast<aud_buffer_t*>(&desc);
        ASSERT_EQ(aud_system_create_buffer(system.get(), &desc, &made), c.result);
        EXPECT_EQ(made != nullptr, c.result == AUD_OK);
        aud_buffer_release(made);
    }
    aud_buffer_t* made = nullptr;
    EXPECT_EQ(aud_system_create_buffer(system.get(), nullptr, &made), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_system_create_buffer(nullptr, nullptr, &made), AUD_INVALID_PARAM);
}

// A format that starts consistent and has one field changed.
aud_format_t changed(aud_format_t format, void (*change)(aud_format_t&))
{
    // The format came in by value, so the caller's `base` stays consistent for the other rows.
    change(format);
    return format;
}

// The same formats go to a secondary buffer and to the output, whose ranges differ: a buffer takes
// 100 to 200000 Hz and the output 8000 to 192000 Hz. Both need PCM with 8 or 16 bits, one or two
// channels, and derived fields that agree with the rest.
TEST_F(aud_system_test, buffer_and_output_formats_take_only_consistent_pcm_in_their_ranges)
{
    const aud_format_t base = aud_format_pcm(22050, 16, 2);
    const struct {
        const char* what;
        aud_format_t format;
        aud_result_t buffer_result;
        aud_result_t output_result;
    } cases[] = {
        {"22050 Hz 16-bit stereo", base, AUD_OK, AUD_OK},
        {"44100 Hz 8-bit mono", aud_format_pcm(44100, 8, 1), AUD_OK, AUD_OK},
        {"100 Hz", aud_format_pcm(100, 16, 1), AUD_OK, AUD_BAD_FORMAT},
        {"99 Hz", aud_format_pcm(99, 16, 1), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"7999 Hz", aud_format_pcm(7999, 16, 1), AUD_OK, AUD_BAD_FORMAT},
        {"8000 Hz", aud_format_pcm(8000, 16, 1), AUD_OK, AUD_OK},
        {"192000 Hz", aud_format_pcm(192000, 16, 2), AUD_OK, AUD_OK},
        {"192001 Hz", aud_format_pcm(192001, 16, 2), AUD_OK, AUD_BAD_FORMAT},
        {"200000 Hz", aud_format_pcm(200000, 8, 1), AUD_OK, AUD_BAD_FORMAT},
        {"200001 Hz", aud_format_pcm(200001, 8, 1), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"3 channels", aud_format_pcm(22050, 16, 3), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"no channels", aud_format_pcm(22050, 16, 0), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"24 bits", aud_format_pcm(22050, 24, 2), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"not PCM", changed(base, [](aud_format_t& f) { f.tag = 3; }), AUD_BAD_FORMAT, AUD_BAD_FORMAT},
        {"wrong block align", changed(base, [](aud_format_t& f) { f.block_align = 2; }), AUD_BAD_FORMAT,
         AUD_BAD_FORMAT},
        {"wrong bytes per second", changed(base, [](aud_format_t& f) { f.bytes_per_second += 4; }),
         AUD_BAD_FORMAT, AUD_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        aud_buffer_desc_t desc;
        // 400 bytes are whole frames at 1, 2 or 4 bytes a frame, so the size is not what refuses a
        // row.
        desc.bytes = 4 * 100;
        desc.format = &c.format;
        aud_buffer_t* made = nullptr;
        EXPECT_EQ(aud_system_create_buffer(system.get(), &desc, &made), c.buffer_result);
        aud_buffer_release(made);
        // The rows change the one shared output in turn. The read-back below runs only for
        // accepted formats and asks both the primary and the capture, so the two cannot disagree
        // about the rate or frame size unnoticed.
        EXPECT_EQ(aud_buffer_set_format(primary.get(), &c.format), c.output_result);
        if (c.output_result == AUD_OK) {
            aud_format_t got;
            ASSERT_EQ(aud_buffer_get_format(primary.get(), &got), AUD_OK);
            EXPECT_EQ(got.frames_per_second, c.format.frames_per_second);
            ASSERT_TRUE(aud_capture_get_format(capture.get(), &got));
            EXPECT_EQ(got.block_align, c.format.block_align);
        }
    }
    buffer_ptr secondary = make_buffer(base, 400);
    // The format itself is valid; what is refused is changing it on a secondary buffer, whose
    // format is given when it is made.
    EXPECT_EQ(aud_buffer_set_format(secondary.get(), &base), AUD_INVALID_CALL);
}

// Follows a sound through both conversions, from stereo to mono and from signed 16-bit to unsigned
// 8-bit, where silence is 128 and not 0.
TEST_F(aud_system_test, a_22050_hz_8_bit_mono_output_captures_unsigned_mono_bytes)
{
    const aud_format_t format = aud_format_pcm(22050, 8, 1);
    ASSERT_EQ(aud_buffer_set_format(primary.get(), &format), AUD_OK);
    aud_format_t got;
    ASSERT_TRUE(aud_capture_get_format(capture.get(), &got));
    EXPECT_EQ(got.channels, 1);
    EXPECT_EQ(got.bits_per_sample, 8);
    EXPECT_EQ(got.block_align, 1);
    EXPECT_EQ(got.bytes_per_second, 22050u);
    // Fills the queue while nothing plays, which gives the silence to check. It also means that
    // later only the frames that have run out are mixed.
    commit();
    // Silence first, then a 16-bit stereo sound at +0.5 / -0.25: their mean, +0.125.
    const std::vector<uint8_t> silence = captured();
    ASSERT_EQ(silence.size(), aud_backend_target_frames(22050));
    for (uint8_t byte : silence) ASSERT_EQ(byte, 128);
    // Empties the capture but not the queue, so the 100 ms below add exactly 2205 one-byte frames.
    aud_capture_clear(capture.get());
    buffer_ptr buffer = make_buffer(aud_format_pcm(22050, 16, 2), 4 * 22050);
    std::vector<int16_t> samples;
    for (int i = 0; i < 22050; ++i) {
        samples.push_back(16384);
        samples.push_back(-8192);
    }
    fill(buffer.get(), bytes_of(samples));
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    run_ms(100);
    const std::vector<uint8_t> sound = captured();
    ASSERT_EQ(sound.size(), 2205u);
    // 16384 and -8192 have the mean 4096, which is 4096 / 256 = 16 steps of 8 bits above the
    // middle.
    for (uint8_t byte : sound) ASSERT_EQ(byte, 128 + 16);
}

// Failing to open has different results in the two places: a second system does not come into
// being and leaves the first alone, while a format change loses the output the system already had.
TEST_F(aud_system_test, a_failing_open_gives_no_output)
{
    aud_capture_set_open_fails(capture.get(), true);
    // Any non-null address will do, as it is not followed; the failed creation has to replace it
    // with null.
    aud_system_t* second = reinterpret_cast<aud_system_t*>(this);
    EXPECT_EQ(aud_system_create(&second), AUD_NO_OUTPUT);
    EXPECT_EQ(second, nullptr);
    // The first system's output is open still: making the second only tried.
    EXPECT_TRUE(aud_capture_is_open(capture.get()));

    const aud_format_t format = aud_format_pcm(22050, 8, 1);
    // Every open fails now, including one in the former format, so the output ends up closed.
    EXPECT_EQ(aud_buffer_set_format(primary.get(), &format), AUD_NO_OUTPUT);
    EXPECT_FALSE(aud_capture_is_open(capture.get()));
    commit();  // nothing to mix into, nothing breaks
    aud_capture_set_open_fails(capture.get(), false);
    // A failed change is not final: once opening works again, setting the format brings the output
    // back.
    ASSERT_EQ(aud_buffer_set_format(primary.get(), &format), AUD_OK);
    EXPECT_TRUE(aud_capture_is_open(capture.get()));
}

// A backend that plays into a capture but will not open in 8 bits.
class no_8_bit_backend_t : public aud_backend_t {
public:
    // The wrapper makes its own capture backend on the given capture and passes the other calls
    // straight to it.
    explicit no_8_bit_backend_t(void* capture) : inner(aud_capture_backend_create(capture)) {}
    bool open(const aud_format_t& format) override
    {
        // Closes before looking at the format, so a refused open also leaves the output closed.
        // The system then has to open the former format again itself. For 8 bits the && below
        // stops before the inner open is tried.
        inner->close();
        return format.bits_per_sample != 8 && inner->open(format);
    }
    uint32_t frames_wanted() override { return inner->frames_wanted(); }
    bool submit(const void* data, size_t bytes) override { return inner->submit(data, bytes); }
    void close() override { inner->close(); }

private:
    // Owned here, so the capture backend goes away together with the wrapper.
    std::unique_ptr<aud_backend_t> inner;
};

// A refused format still reports AUD_NO_OUTPUT, but the output is opened again as it was, and the
// primary goes on reporting that former format.
TEST(aud_system, a_format_the_output_refuses_leaves_it_in_its_former_format)
{
    // Declared before the system so that it is destroyed after it: the system's backend plays into
    // this capture.
    capture_ptr capture(aud_capture_create());
    // The factory is a plain function pointer, so the lambda captures nothing and gets the capture
    // through its context argument.
    aud_set_backend_factory([](void* context) -> aud_backend_t* { return new no_8_bit_backend_t(context); },
                            capture.get());
    aud_system_t* made = nullptr;
    ASSERT_EQ(aud_system_create(&made), AUD_OK);
    system_ptr system(made);
    aud_buffer_desc_t desc;
    desc.flags = AUD_BUFFER_PRIMARY;
    aud_buffer_t* primary_made = nullptr;
    ASSERT_EQ(aud_system_create_buffer(system.get(), &desc, &primary_made), AUD_OK);
    buffer_ptr primary(primary_made);
    // 48000 Hz mono is not the format a system starts with, so finding it again shows a return to
    // the former format and not to the starting one.
    const aud_format_t wide = aud_format_pcm(48000, 16, 1);
    const aud_format_t narrow = aud_format_pcm(22050, 8, 1);
    ASSERT_EQ(aud_buffer_set_format(primary.get(), &wide), AUD_OK);
    EXPECT_EQ(aud_buffer_set_format(primary.get(), &narrow), AUD_NO_OUTPUT);
    aud_format_t got;
    ASSERT_TRUE(aud_capture_get_format(capture.get(), &got));
    EXPECT_EQ(got.frames_per_second, 48000u);
    EXPECT_EQ(got.channels, 1);
    ASSERT_EQ(aud_buffer_get_format(primary.get(), &got), AUD_OK);
    EXPECT_EQ(got.frames_per_second, 48000u);
    // The factory is a global setting whose context points to the local capture, so it is cleared
    // before that capture goes away.
    aud_set_backend_factory(nullptr, nullptr);
}

// The levels 1 to 3 are accepted and their neighbours 0 and 4 are refused, whatever the window.
// The address of a plain int is enough as a window here.
TEST_F(aud_system_test, cooperative_levels_one_to_three_succeed_with_or_without_a_window)
{
    int window = 0;
    const struct {
        int32_t level;
        void* window;
        aud_result_t result;
    } cases[] = {{1, nullptr, AUD_OK}, {2, nullptr, AUD_OK}, {3, &window, AUD_OK},
                 {0, nullptr, AUD_INVALID_PARAM}, {4, &window, AUD_INVALID_PARAM}};
    for (const auto& c : cases) {
        EXPECT_EQ(aud_system_set_cooperative_level(system.get(), c.window, c.level), c.result) << c.level;
    }
    EXPECT_EQ(aud_system_set_cooperative_level(nullptr, nullptr, 2), AUD_INVALID_PARAM);
}

// Primary handles all refer to one primary, and the sound does not depend on a handle being held.
// What a handle offers depends on its flags: without AUD_BUFFER_CTRL_3D it gives no listener.
TEST_F(aud_system_test, the_listener_keeps_the_primary_and_the_output_after_the_primary_is_released)
{
    buffer_ptr plain_primary;
    {
        aud_buffer_desc_t desc;
        desc.flags = AUD_BUFFER_PRIMARY;
        aud_buffer_t* made = nullptr;
        ASSERT_EQ(aud_system_create_buffer(system.get(), &desc, &made), AUD_OK);
        plain_primary.reset(made);
    }
    aud_listener_t* none = nullptr;
    EXPECT_EQ(aud_buffer_get_listener(plain_primary.get(), &none), AUD_NO_INTERFACE);
    aud_format_t format;
    ASSERT_EQ(aud_buffer_get_format(plain_primary.get(), &format), AUD_OK);
    EXPECT_EQ(format.frames_per_second, 44100u);  // one primary, whichever handle
    aud_buffer_3d_t* no_part = nullptr;
    // The 3D primary has a listener but no 3D part of its own.
    EXPECT_EQ(aud_buffer_get_3d(primary.get(), &no_part), AUD_NO_INTERFACE);

    buffer_ptr buffer = make_dc_mono(44100, 44100, 321);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    plain_primary.reset();
    // The last primary handle goes here, with the fixture's listener still held. The 50 ms that
    // follow must go on playing at the same value.
    primary.reset();
    run_ms(50);
    int left = 0, right = 0;
    last_frame(&left, &right);
    EXPECT_EQ(left, 321);
    EXPECT_EQ(right, 321);
    // Released before its buffers and listener: they stay safe to call and release.
    system.reset();
    EXPECT_EQ(aud_listener_commit(listener.get()), AUD_UNINITIALISED);
    listener.reset();
    buffer.reset();
}

// Two ways to get no backend: a factory that returns null, and the capture factory without a
// capture as its context. Both must end in AUD_NO_OUTPUT with the system pointer null.
TEST(aud_system, a_factory_that_makes_nothing_gives_no_output)
{
    aud_set_backend_factory([](void*) -> aud_backend_t* { return nullptr; }, nullptr);
    // Takes its own address as a non-null starting value, so the null afterwards must come from
    // the call.
    aud_system_t* system = reinterpret_cast<aud_system_t*>(&system);
    EXPECT_EQ(aud_system_create(&system), AUD_NO_OUTPUT);
    EXPECT_EQ(system, nullptr);
    aud_set_backend_factory(aud_capture_backend_create, nullptr);
    EXPECT_EQ(aud_system_create(&system), AUD_NO_OUTPUT);
    aud_set_backend_factory(nullptr, nullptr);
    EXPECT_EQ(aud_system_create(nullptr), AUD_INVALID_PARAM);
}

// A scratch folder for files, removed with what is in it.
class aud_wav_test : public capture_test {
protected:
    void SetUp() override
    {
        capture_test::SetUp();
        const char* base = std::getenv("TMPDIR");
        // The process id keeps runs at the same time apart. An empty TMPDIR counts as unset, and
        // mkdir fails if the folder already exists, so a test does not start among old files.
        folder = std::string(base && *base ? base : "/tmp") + "/zx_aud_wav_" + std::to_string(::getpid());
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files go first. entries() has finished
        // reading the folder before the first file is removed.
        for (const std::string& name : entries()) std::remove((folder + "/" + name).c_str());
        ::rmdir(folder.c_str());
        capture_test::TearDown();
    }
    // Lists the folder without "." and "..", in the order readdir gives them. A folder that cannot
    // be opened gives an empty list.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            }
            ::closedir(dir);
        }
        return names;
    }
    static std::string read_file(const std::string& path)
    {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads a little-endian number: 22 56 00 00 in hex is 0x5622 = 22050. The casts to uint8_t
    // stop a byte of 0x80 or more from being sign-extended, and the top byte is widened first
    // because shifting it by 24 as an int could overflow.
    static uint32_t u32(const std::string& s, size_t at)
    {
        return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
               static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
    }
    static uint32_t u16(const std::string& s, size_t at)
    {
        return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
    }

    std::string folder;
};

// Checks the header field by field against the captured bytes. An odd data length matters because
// RIFF chunks are padded to an even one.
TEST_F(aud_wav_test, the_capture_is_written_as_a_wav_file_of_its_format)
{
    const aud_format_t format = aud_format_pcm(22050, 8, 1);
    ASSERT_EQ(aud_buffer_set_format(primary.get(), &format), AUD_OK);
    buffer_ptr buffer = make_dc_mono(22050, 22050, 16384);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    commit();  // 2425 frames: an odd count, padded in the file
    const std::string path = folder + "/out.wav";
    ASSERT_EQ(aud_capture_write_wav(capture.get(), path.c_str()), AUD_OK);
    const std::string file = read_file(path);
    const std::vector<uint8_t> kept = captured();
    ASSERT_EQ(kept.size() % 2, 1u);
    // 44 header bytes, 2425 of sound and one of padding make 2470.
    ASSERT_EQ(file.size(), 44 + kept.size() + 1);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    // The RIFF size covers everything after its own 8 bytes, padding included: 2462. The data size
    // at offset 40 leaves the padding out and stays 2425.
    EXPECT_EQ(u32(file, 4), file.size() - 8);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(file, 16), 16u);
    EXPECT_EQ(u16(file, 20), 1u);
    EXPECT_EQ(u16(file, 22), 1u);
    EXPECT_EQ(u32(file, 24), 22050u);
    EXPECT_EQ(u32(file, 28), 22050u);
    EXPECT_EQ(u16(file, 32), 1u);
    EXPECT_EQ(u16(file, 34), 8u);
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(u32(file, 40), kept.size());
    EXPECT_EQ(file.substr(44, kept.size()), std::string(kept.begin(), kept.end()));
    // Nothing but the finished file may be left in the folder.
    EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});
}

// Makes the write fail part of the way and expects the file already there to be untouched, so the
// old contents may be replaced only once the new ones are complete.
TEST_F(aud_wav_test, a_failed_write_is_reported_and_keeps_the_old_file)
{
    const std::string path = folder + "/keep.wav";
    {
        std::ofstream(path, std::ios::binary) << "old contents";
    }
    buffer_ptr buffer = make_dc_mono(44100, 44100, 1000);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    // 100 ms at 44100 Hz are 4410 frames, more than 4096 bytes even at one byte a frame, so the
    // limit below is sure to be hit.
    run_ms(100);

    // Files may not grow past 4 KiB: the writes or the close fail.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead.
    void (*saved_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down, so the process may raise it again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also hit a log file that the test's messages go to.
    const aud_result_t result = aud_capture_write_wav(capture.get(), path.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);

    EXPECT_EQ(result, AUD_FAILED);
    EXPECT_EQ(read_file(path), "old contents");
    // The partly written file must be gone as well, whatever name it was written under.
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.wav"});

    EXPECT_EQ(aud_capture_write_wav(capture.get(), (folder + "/missing/out.wav").c_str()), AUD_FAILED);
    EXPECT_EQ(aud_capture_write_wav(capture.get(), nullptr), AUD_INVALID_PARAM);
    const aud_format_t format = aud_format_pcm(8000, 8, 1);
    // A null pointer with 10 bytes announced is refused before the file at this path is touched,
    // as the last check shows.
    EXPECT_EQ(aud_wav_write(path.c_str(), &format, nullptr, 10), AUD_INVALID_PARAM);
    // A capture that no output has opened has no format to write, so this is a wrong call and not
    // a failed write.
    capture_ptr never_opened(aud_capture_create());
    EXPECT_EQ(aud_capture_write_wav(never_opened.get(), path.c_str()), AUD_INVALID_CALL);
    EXPECT_EQ(read_file(path), "old contents");
}

}  // namespace
}  // namespace zelvo::aud_test

// Text conversion, message boxes, the clipboard, display modes and web links.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "os_desktop_test_util.h"
#include "platform/os/os_clipboard.h"
#include "platform/os/os_display.h"
#include "platform/os/os_latin1.h"
#include "platform/os/os_message_box.h"
#include "platform/os/os_web_link.h"
#include "platform/os/os_window_sdl.h"
#include "platform/os/testing/os_window_fake.h"

// The D-Bus connection that SDL's X11 driver opens leaks inside libdbus, which the test
// cannot free (platform/os/testing/lsan_system_libraries.supp lists it for the program).
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by name and drops the leaks whose stack matches the
    // pattern.
    return "leak:libdbus-1.so\n";
}

namespace zelvo {
namespace {

TEST(os_latin1, texts_convert_both_ways)
{
    struct convert_case_t {
        const char* utf8;
        char replacement;
        const char* latin1;
    };
    // Latin-1 holds the code points up to 255. The bytes c3 a9 give 3 * 64 + 41 = 233, which is e9
    // and fits; c4 80 gives 4 * 64 + 0 = 256, the first that does not. A character that does not
    // fit takes one replacement however many bytes it had, and a replacement of 0 leaves it out.
    const convert_case_t cases[] = {
        {"plain", '?', "plain"},
        {"caf\xc3\xa9 \xc3\xbf", '?', "caf\xe9 \xff"},
        {"1 \xe2\x82\xac", '?', "1 ?"},    // beyond Latin-1
        {"1 \xe2\x82\xac", 0, "1 "},       // dropped
        {"\xc4\x80", '?', "?"},            // 256
        {"\xf0\x9f\x98\x80!", '?', "?!"},  // four bytes
        {"a\xc3", '?', "a?"},              // cut sequence
        {"\x80x", '?', "?x"},              // stray continuation byte
        {"", '?', ""},
    };
    for (const convert_case_t& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(os_utf8_to_latin1(c.utf8, c.replacement), c.latin1);
    }
    // Byte 0 is left out because it would end the C string. The other 255 must survive the round
    // trip; those from 128 up take two bytes each in UTF-8, so the text in between is 127 + 256 =
    // 383 bytes long.
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    EXPECT_EQ(os_utf8_to_latin1(os_latin1_to_utf8(every_byte.c_str()).c_str(), '?'), every_byte);
    EXPECT_EQ(os_latin1_to_utf8(nullptr), "");
}

using os_message_box_headless = dummy_video_test;

// Nobody can press a button without a screen, so each call must return by itself: OK for the error
// and the exclamation, Yes for the question. The log is compared as a whole list, so an extra
// captured line fails the test just as a missing one does.
TEST_F(os_message_box_headless, a_box_is_logged_and_answers_its_first_button)
{
    EXPECT_EQ(os_message_box("No graphics.", "Zelvox", OS_MESSAGE_BOX_ERROR), OS_ANSWER_OK);
    EXPECT_EQ(os_message_box("Save the map?", "Editor", OS_MESSAGE_BOX_QUESTION), OS_ANSWER_YES);
    EXPECT_EQ(os_message_box("Careful", "Zelvox", OS_MESSAGE_BOX_EXCLAMATION), OS_ANSWER_OK);
    EXPECT_EQ(os_log_capture_t::texts(), (std::vector<std::string>{"[sys] message box 'Zelvox': No graphics.",
                                                                   "[sys] message box 'Editor': Save the map?",
                                                                   "[sys] message box 'Zelvox': Careful"}));
}

using os_clipboard_headless = dummy_video_test;

TEST_F(os_clipboard_headless, the_programs_own_clipboard_keeps_latin1_text)
{
    // The buffer starts with other text to show that a failed read empties it and does not leave
    // the caller with stale contents.
    char buffer[16] = "old";
    EXPECT_FALSE(os_clipboard_get_text(buffer, sizeof buffer));  // nothing there yet
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(os_clipboard_set_text("caf\xe9 au lait"));
    ASSERT_TRUE(os_clipboard_get_text(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "caf\xe9 au lait");
    // Five bytes have room for four characters and the terminator, so the text is cut after the
    // e9, and the cut read still counts as a success.
    char small[5];
    ASSERT_TRUE(os_clipboard_get_text(small, sizeof small));
    EXPECT_STREQ(small, "caf\xe9");
    // Storing an empty text succeeds, but reading it back answers false, just as when nothing was
    // ever stored.
    ASSERT_TRUE(os_clipboard_set_text(""));
    EXPECT_FALSE(os_clipboard_get_text(buffer, sizeof buffer));
}

using os_clipboard_x11 = xvfb_video_test;

TEST_F(os_clipboard_x11, text_goes_through_the_x_clipboard_as_utf8)
{
    // On a headless video the text would stay in the program's own clipboard, and the checks below
    // would say nothing about X.
    ASSERT_FALSE(os_video_is_headless());
    ASSERT_TRUE(os_clipboard_set_text("na\xefve"));
    // Reading through SDL skips the conversion of os_clipboard_get_text and shows the UTF-8 that
    // other programs would be given. The string belongs to the caller, who frees it with SDL_free.
    char* utf8 = SDL_GetClipboardText();
    EXPECT_STREQ(utf8, "na\xc3\xafve");
    SDL_free(utf8);
    char buffer[32];
    ASSERT_TRUE(os_clipboard_get_text(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "na\xefve");
    // The text is put there through SDL because the euro sign has no Latin-1 byte that
    // os_clipboard_set_text could take; on reading it turns into one ?.
    SDL_SetClipboardText("5 \xe2\x82\xac");
    ASSERT_TRUE(os_clipboard_get_text(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "5 ?");
}

using os_window_icon_x11 = xvfb_video_test;

// The width and height at the start of the window's _NET_WM_ICON property, or 0 x 0.
std::pair<long, long> x11_icon_size(os_window* window)
{
    SDL_SysWMinfo info;
    // SDL checks the version in the struct before filling it in, so it has to be set before the
    // call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(os_window_sdl_window(window), &info) || info.subsystem != SDL_SYSWM_X11) return {0, 0};
    Display* display = info.info.x11.display;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XSync(display, False);
    // The property is asked for from offset 0 and for two 32-bit items only, which are the width
    // and the height; the pixels after them stay on the server. A missing property is still a
    // Success, with no items, and the count check catches that.
    if (XGetWindowProperty(display, info.info.x11.window, icon, 0, 2, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success || !data || count < 2) {
        if (data) XFree(data);
        return {0, 0};
    }
    // Xlib hands out the items of a 32-bit property as an array of long, even where long has 64
    // bits, so reading them as 32-bit integers would take half of the first item for the second.
    const long* words = reinterpret_cast<const long*>(data);
    const std::pair<long, long> size{words[0], words[1]};
    XFree(data);
    return size;
}

TEST_F(os_window_icon_x11, the_icon_goes_to_the_open_windows_and_to_those_made_later)
{
    os_window* before = os_window_create("before", 64, 48, 0);
    ASSERT_NE(before, nullptr);
    // No icon has been set so far, so the sizes read further down can only come from the
    // os_video_set_icon call.
    EXPECT_EQ(x11_icon_size(before), (std::pair<long, long>{0, 0}));
    const std::vector<uint8_t> pixels(16 * 8 * 4, 0x80);
    ASSERT_TRUE(os_video_set_icon(pixels.data(), 16, 8));
    EXPECT_EQ(x11_icon_size(before), (std::pair<long, long>{16, 8}));
    os_window* after = os_window_create("after", 64, 48, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(x11_icon_size(after), (std::pair<long, long>{16, 8}));

    // Emptying the log here makes the count below cover the three refusals alone, one line for
    // each.
    os_log_capture_t::texts().clear();
    EXPECT_FALSE(os_video_set_icon(pixels.data(), 0, 8));
    EXPECT_FALSE(os_video_set_icon(nullptr, 16, 8));
    // The buffer holds 16 * 8 * 4 = 512 bytes, while 257 by 1 pixels would need 1028, so this size
    // has to be refused before any pixel is read.
    EXPECT_FALSE(os_video_set_icon(pixels.data(), 257, 1));
    EXPECT_EQ(os_log_capture_t::texts().size(), 3u);
    os_window_destroy(after);
    os_window_destroy(before);
}

using os_window_x11_id_x11 = xvfb_video_test;

TEST_F(os_window_x11_id_x11, a_shown_window_answers_the_id_that_x_knows_with_its_size)
{
    os_window* window = os_window_create("ids", 320, 240, 0);
    ASSERT_NE(window, nullptr);
    os_window_show(window);
    const uintptr_t id = os_window_x11_id(window);
    ASSERT_NE(id, 0u);
    // The id is tried out on a second connection to the same server. Window ids hold for the whole
    // server, so finding a window of the requested size there shows that the id means something
    // outside SDL's own connection.
    Display* x = XOpenDisplay(display_->display().c_str());
    ASSERT_NE(x, nullptr);
    XWindowAttributes attributes = {};
    ASSERT_NE(XGetWindowAttributes(x, static_cast<Window>(id), &attributes), 0);
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    XCloseDisplay(x);
    EXPECT_EQ(os_window_x11_id(nullptr), 0u);
    os_window_destroy(window);
}

using os_window_x11_id_dummy = dummy_video_test;

// The same steps as in the X11 test, but under the dummy driver, where the window exists for the
// layer and yet has no X11 window behind it.
TEST_F(os_window_x11_id_dummy, a_headless_window_answers_0)
{
    os_window* window = os_window_create("ids", 320, 240, 0);
    ASSERT_NE(window, nullptr);
    os_window_show(window);
    EXPECT_EQ(os_window_x11_id(window), 0u);
    os_window_destroy(window);
}

TEST(os_window_x11_id_fake, a_window_of_the_fake_backend_answers_0)
{
    // The fake has to exist before os_video_init, so that the layer starts the fake's video and
    // not SDL's. The video is shut down again before the fake leaves the scope and puts the SDL
    // backend back.
    os_window_fake_t fake;
    ASSERT_TRUE(os_video_init("zelvox"));
    os_window* window = os_window_create("fake", 320, 240, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(os_window_x11_id(window), 0u);
    os_window_destroy(window);
    os_video_shutdown();
}

using os_display_dummy = dummy_video_test;

TEST_F(os_display_dummy, the_desktop_mode_and_the_mode_list)
{
    os_display_mode_t desktop;
    ASSERT_TRUE(os_display_desktop_mode(&desktop));
    EXPECT_EQ(desktop.width, 1024u);
    EXPECT_EQ(desktop.height, 768u);
    EXPECT_EQ(desktop.bits_per_pixel, 32u);
    os_display_mode_t modes[8];
    const unsigned count = os_display_modes(modes, 8);
    ASSERT_GE(count, 1u);
    // The count may exceed the eight entries that the array has room for, so the loop stops at
    // whichever is smaller. Each mode is compared with those before it, which covers each pair
    // once: for three modes 1-0, 2-0 and 2-1.
    for (unsigned i = 0; i < count && i < 8; ++i) {
        for (unsigned j = 0; j < i; ++j) {
            EXPECT_FALSE(modes[i].width == modes[j].width && modes[i].height == modes[j].height &&
                         modes[i].bits_per_pixel == modes[j].bits_per_pixel &&
                         modes[i].refresh_hz == modes[j].refresh_hz)
                << i << " repeats " << j;
        }
    }
    // With no array the call only counts. Getting the same number shows that the count is not cut
    // to the room given.
    EXPECT_EQ(os_display_modes(nullptr, 0), count);
}

TEST(os_display, the_desktop_is_asked_without_started_video)
{
    // This test uses no fixture, so it picks the driver itself, and it does so before the first
    // call that may start SDL's video.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_FALSE(os_video_is_started());
    os_display_mode_t desktop;
    ASSERT_TRUE(os_display_desktop_mode(&desktop));
    EXPECT_EQ(desktop.width, 1024u);
    // The query must leave the video as it found it, even if it has to start something for a
    // moment to get its answer.
    EXPECT_FALSE(os_video_is_started());
}

TEST(os_web_link, only_plain_web_addresses_are_accepted)
{
    struct link_case_t {
        const char* url;
        bool is_acceptable;
    };
    // The scheme may be in either case and something must follow it. Blanks and control
    // characters, 7f among them, are refused anywhere in the address, and so is a leading dash,
    // which a command could take for an option.
    const link_case_t cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c&d=%20", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://example.org/a b", false},
        {"http://example.org/\x01", false},
        {"http://example.org/\t", false},
        {"http://example.org/\x7f", false},
        {"http://", false},
        {"-http://example.org", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const link_case_t& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(os_web_link_is_acceptable(c.url), c.is_acceptable);
    }
    EXPECT_FALSE(os_web_link_is_acceptable(nullptr));
}

using os_web_link_headless = dummy_video_test;

TEST_F(os_web_link_headless, links_are_refused_or_only_logged)
{
    // The bytes 01 and newline each come out as a ? in the log, so the text after the newline
    // cannot pass for a log line of its own.
    EXPECT_FALSE(os_web_link_open("http://example.org/\x01\n[sys] forged"));
    // This address is acceptable, but without a screen it is only logged, and the answer is false
    // as it is for a refused one.
    EXPECT_FALSE(os_web_link_open("https://example.org/"));
    EXPECT_EQ(
        os_log_capture_t::texts(),
        (std::vector<std::string>{
            "[sys] web link refused (only http:// and https:// without blanks): 'http://example.org/??[sys] forged'",
            "[sys] web link not opened, nothing is shown here: 'https://example.org/'"}));
}

// A stand-in opener first on PATH, which writes its arguments to a file.
class os_web_link_x11 : public xvfb_video_test {
protected:
    void SetUp() override
    {
        xvfb_video_test::SetUp();
        // A skip or a fatal failure in the base SetUp does not leave this function by itself.
        // Going on would change PATH for a test that will not run.
        if (IsSkipped() || HasFatalFailure()) return;
        char pattern[] = "/tmp/os_web_link_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::ofstream opener(folder_ + "/xdg-open");
        // The script writes the number of its arguments and then each one on its own line, so a
        // link split in two would show as a 2 and two lines. It appends, so a second run would add
        // to the record instead of replacing it.
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" << folder_ << "/calls\"\n";
        // The file is closed before anything runs it, since Linux refuses to execute a file that
        // is still open for writing.
        opener.close();
        ASSERT_EQ(chmod((folder_ + "/xdg-open").c_str(), 0755), 0);
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (folder_ + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override
    {
        // An empty folder_ means that SetUp stopped before making it, so there is no saved PATH to
        // put back and nothing to remove. The files go before the folder because rmdir takes only
        // an empty one.
        if (!folder_.empty()) {
            setenv("PATH", saved_path_.c_str(), 1);
            unlink((folder_ + "/xdg-open").c_str());
            unlink((folder_ + "/calls").c_str());
            rmdir(folder_.c_str());
        }
        xvfb_video_test::TearDown();
    }
    std::string read_calls()
    {
        // Before the opener has run there is no such file, and the result is then an empty string,
        // which wait_for_calls takes as not yet.
        std::ifstream in(folder_ + "/calls");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The opener's record once it has written it.
    std::string wait_for_calls()
    {
        // Up to 500 waits of 10 ms give the opener about five seconds; after that the empty record
        // is returned and the caller's comparison fails.
        for (int i = 0; i < 500 && read_calls().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read_calls();
    }
    // Whether a child of this process has ended without being collected.
    static bool has_zombie_child()
    {
        const std::string parent = std::to_string(getpid());
        DIR* proc = opendir("/proc");
        bool found = false;
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            // Entries that are not processes drop out here, having no stat file or, like the
            // system-wide one, no closing parenthesis in its first line.
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            // The process name stands in parentheses and may itself hold blanks or parentheses, so
            // the fields are counted from the last one. From "42 (sh) Z 7" the rest is "Z 7":
            // state Z, an ended process not yet waited for, and parent 7.
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string state, ppid;
            fields >> state >> ppid;
            found = found || (state == "Z" && ppid == parent);
        }
        if (proc) closedir(proc);
        return found;
    }

    std::string folder_;
    std::string saved_path_;
};

TEST_F(os_web_link_x11, an_accepted_link_runs_the_opener_once_with_the_link_alone)
{
    // The semicolon, the $(true), the & and the quotes all mean something to a shell. The link
    // must reach the opener unchanged and as a single argument, which it would not if it were
    // pasted into a command line.
    const char* const link = "https://example.org/a?b=c;d=$(true)&e='f'";
    ASSERT_TRUE(os_web_link_open(link));
    EXPECT_EQ(wait_for_calls(), std::string("1\n") + link + "\n");
    bool is_collected = false;
    for (int i = 0; i < 500 && !is_collected; ++i) {
        // The opener ends in its own time, so the pump is repeated until no zombie is seen or the
        // 500 turns are used up.
        os_events_pump(nullptr, nullptr);  // collects the ended opener
        is_collected = !has_zombie_child();
        if (!is_collected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(is_collected);
    EXPECT_FALSE(os_web_link_open("file:///etc/passwd"));
    EXPECT_EQ(read_calls(), std::string("1\n") + link + "\n");
}

}  // namespace
}  // namespace zelvo

// What the editor's program runs share: the test plug-in's lines for keys and clicks, the
// HUD's buttons, maps of a test's own in the native map folder, a headless run with a
// dialog script, a windowed run whose real dialogs are pictured, what a dialog showed when
// it opened, a run's first screenshot and the brightness of a part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zxcore/testing/png_read.h"

namespace zelvo {

class temp_folder_t;

// The keys "e" (New Item), "m" (Move Item) and "p" (Item Properties), by scan code.
constexpr int KEY_E = 18;
constexpr int KEY_M = 50;
constexpr int KEY_P = 25;

// The HUD's Save button in pointer units (its centre at 319, 746 of the 1024 x 768 screen).
inline const char* const SAVE_X = "-0.377";
inline const char* const BUTTON_Y = "0.943";
// The Quit button (its centre at 949, 746).
inline const char* const QUIT_X = "0.854";

// The mean colour value of a part of a screenshot given in reference units (1024 x 768,
// y up), 0 to 255.
inline double brightness(const test_png_t& shot, double left, double bottom, double right, double top)
{
    const uint32_t x0 = uint32_t(left / 1024.0 * shot.width), x1 = uint32_t(right / 1024.0 * shot.width);
    const uint32_t y0 = uint32_t((768.0 - top) / 768.0 * shot.height);
    const uint32_t y1 = uint32_t((768.0 - bottom) / 768.0 * shot.height);
    double sum = 0.0;
    size_t all = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x, ++all)
            for (unsigned c = 0; c < 3; ++c) sum += shot.pixels[(size_t(y) * shot.width + x) * shot.channels + c];
    return all ? sum / double(all * 3) : 0.0;
}

// The first screenshot a run saved in its documents folder, decoded; not ok ("cannot read
// <path>") when the run saved none.
inline test_png_t first_screenshot(const std::string& documents)
{
    return test_png_load(documents + "/Sample Hauler/screenshot/trekla_00000.png");
}

// The pointer to (x, y) (-1 to 1, y up) and a click there.
inline std::string click_at(const char* x, const char* y)
{
    return std::string("tp_pointer ") + x + " " + y + "\ntp_wait 2\ntp_button_down 0\ntp_wait 2\ntp_button_up 0\ntp_wait 2\n";
}

// The pointer first elsewhere, so that what lies at (x, y) is under it when it comes back,
// then a click there.
inline std::string click_on(const char* x, const char* y)
{
    return "tp_pointer 0.7 -0.7\ntp_wait 2\n" + click_at(x, y);
}

// A key pressed and let go, by scan code.
inline std::string key(int code)
{
    return "tp_key " + std::to_string(code) + "\ntp_wait 2\n";
}

// A click on the HUD's Quit button. The pointer comes onto the button twice: the move that
// leaves the view holding the mouse enters nothing, the next enters the button.
inline std::string quit_button_click()
{
    return "tp_pointer 0.84 " + std::string(BUTTON_Y) + "\ntp_wait 2\n" + click_at(QUIT_X, BUTTON_Y);
}

// Maps of a test's own in the native map folder beside the program, removed at the end with
// their backups, and the folders when no other run left a map there. One such object lives
// at a time among the test programs: a second waits for the first to go.
class native_maps_t {
public:
    explicit native_maps_t(const std::string& stem);
    ~native_maps_t();
    native_maps_t(const native_maps_t&) = delete;
    native_maps_t& operator=(const native_maps_t&) = delete;

    const std::string& name() const { return name_; }
    std::string file() const { return name_ + ".mbd"; }
    std::string path() const { return (folder_ / file()).string(); }

private:
    std::filesystem::path folder_;
    std::string name_;
    int lock_ = -1;  // the descriptor of the lock file beside the program, held for the object's life
};

// A headless editor run (the test renderer) with the events of the plug-in script and the
// dialogs played by the dialog script; answers the log.
std::string run_scripted_editor(temp_folder_t& work, const std::string& events, const std::string& dialogs,
                                const std::vector<std::string>& map_arguments = {});

// An editor run in a window under a private X display with the real dialogs, each pictured
// into the folder "pictures" of the work folder before the dialog script plays it; answers
// the log, empty when there is no X server. The run's documents folder, where its
// screenshots go, is documents when given, else one of the call's own.
std::string run_captured_editor(temp_folder_t& work, const std::string& events, const std::string& dialogs,
                                const temp_folder_t* documents = nullptr);

// The picture of a window the run saved as "<name>-1.png": of the window's size as the run
// logged it, larger than a stray speck, and not of one colour.
void expect_window_picture(const temp_folder_t& work, const std::string& log, const std::string& name);

// The texts a dialog of that template logged as shown when it opened the n-th time (from 1):
// its controls with their values.
std::vector<std::string> shown_at_opening(const std::vector<std::string>& texts, int id, int n);

// How many times the run asked whether to save the current map.
size_t count_save_questions(const std::vector<std::string>& texts);

}  // namespace zelvo

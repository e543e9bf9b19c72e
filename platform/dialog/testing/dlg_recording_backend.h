// A backend for tests: it records what the layer asks of it and answers as the test says.
//
// Installing it (install()) makes it the layer's backend until it is destroyed, which
// restores the automatic choice. A dialog run calls on_run with the window (the test
// plays the user there); without one the dialog is ended with end_result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_window.h"

namespace zelvo::test {

class dlg_recording_backend_t : public dlg_backend_t {
public:
    struct box_t {
        std::string text;
        std::string caption;
        dlg_box_style_t style;
    };

    dlg_recording_backend_t() { dlg_backend_install(this); }
    ~dlg_recording_backend_t() override { dlg_backend_install(nullptr); }

    void run_dialog(dlg_window_t* window) override
    {
        runs.push_back(dlg_window_template_id(window));
        if (on_run) on_run(window);
        else dlg_end(window, end_result);
    }
    void raise_dialog(dlg_window_t* window) override { raised.push_back(dlg_window_template_id(window)); }
    void control_changed(dlg_window_t*, int id) override { changed.push_back(id); }
    int message_box(const char* text, const char* caption, dlg_box_style_t style) override
    {
        boxes.push_back({text, caption, style});
        return box_answer;
    }
    bool choose_file(const dlg_file_request_t& request, std::string* chosen) override
    {
        file_requests.push_back(request);
        if (!file_answer) return false;
        *chosen = file_name;
        return true;
    }
    bool choose_colour(uint32_t initial, uint32_t* chosen) override
    {
        colour_requests.push_back(initial);
        if (!colour_answer) return false;
        *chosen = colour;
        return true;
    }

    std::function<void(dlg_window_t*)> on_run;
    intptr_t end_result = 0;
    int box_answer = DLG_ANSWER_YES;
    bool file_answer = false;
    std::string file_name;
    bool colour_answer = false;
    uint32_t colour = 0;

    std::vector<int> runs;
    std::vector<int> raised;
    std::vector<int> changed;
    std::vector<box_t> boxes;
    std::vector<dlg_file_request_t> file_requests;
    std::vector<uint32_t> colour_requests;
};

// Records what the operating-system layer logs (where the dialog layer reports) while it
// lives.
class dlg_log_capture_t {
public:
    struct line_t {
        int level;
        std::string text;
    };
    dlg_log_capture_t();
    ~dlg_log_capture_t();

    bool contains(const std::string& text, int level = -1) const;
    int errors() const;
    // Every line's text, one a line.
    std::string joined() const;

    std::vector<line_t> lines;
};

}  // namespace zelvo::test

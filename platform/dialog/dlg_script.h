// The scripted backend: a dialog script plays the user.
//
// A script is text, one action a line; blank lines and lines starting with '#' are
// skipped. Numbers are decimal; data values may also be 0x-hexadecimal or negative (-1
// is 0xFFFFFFFF).
//   expect <template>         the open dialog must be that template
//   type <id> <text>          types the text (the rest of the line, may be empty) into an edit
//   choose <id> <data>        chooses the entry carrying that data in a combo or list
//   click <id>                clicks a button, radio or check
//   press enter|escape|close  a key, or the close box
//   answer yes|no             answers the next question box
//   file <name>|cancel        answers the next file chooser (a name in its folder)
//   colour <0xBBGGRR>|cancel  answers the next colour chooser
// Lines are used in order as dialogs, boxes and choosers come. Warnings take no line:
// they are logged and acknowledged. Errors are logged with the script's name and line:
// an action refused (a missing or disabled control), no line left for a box or chooser
// (it gets the headless answer), a line that does not fit what is shown (left for what
// comes next; an open dialog is then cancelled), an unexpected template (the dialog is
// cancelled), and the script ending while a dialog is open (cancelled). A cancelled
// dialog ends with 0.
// Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dlg_backend.h"

namespace zelvo {

enum dlg_script_verb_t {
    DLG_SCRIPT_EXPECT,
    DLG_SCRIPT_TYPE,
    DLG_SCRIPT_CHOOSE,
    DLG_SCRIPT_CLICK,
    DLG_SCRIPT_PRESS,
    DLG_SCRIPT_ANSWER,
    DLG_SCRIPT_FILE,
    DLG_SCRIPT_COLOUR,
};

struct dlg_script_line_t {
    dlg_script_verb_t verb = DLG_SCRIPT_EXPECT;
    int line = 0;            // the line number in the script, from 1
    int id = 0;              // expect: the template; type, choose, click: the control
    std::string text;        // type: the text; file: the name
    uint32_t value = 0;      // choose: the data; colour: the colour; press: a dlg_key_t
    bool flag = false;       // answer: yes; file, colour: cancel
};

// Parses a script. False with the first malformed line's number and reason in error
// ("line 3: 'click' needs a control id"); lines then holds nothing.
bool dlg_script_parse(const char* text, std::vector<dlg_script_line_t>* lines, std::string* error);

// Plays a parsed script; install it with dlg_backend_install. The name appears in its
// messages.
class dlg_script_backend_t : public dlg_backend_t {
public:
    dlg_script_backend_t(std::vector<dlg_script_line_t> lines, std::string name);

    // Parses the text, or reads and parses the native file; null, logged, on failure.
    static std::unique_ptr<dlg_script_backend_t> from_text(const char* text, const char* name);
    static std::unique_ptr<dlg_script_backend_t> from_file(const char* path);

    // The lines not used yet, and the number of errors logged so far.
    size_t lines_left() const { return lines_.size() - next_; }
    int error_count() const { return errors_; }

    void run_dialog(dlg_window_t* window) override;
    void raise_dialog(dlg_window_t* window) override;
    void control_changed(dlg_window_t* window, int id) override;
    int message_box(const char* text, const char* caption, dlg_box_style_t style) override;
    bool choose_file(const dlg_file_request_t& request, std::string* chosen) override;
    bool choose_colour(uint32_t initial, uint32_t* chosen) override;

private:
    // The next line when it has that verb; null, logged as an error, when there is none
    // or it does not fit what is shown.
    const dlg_script_line_t* take(dlg_script_verb_t verb, const char* what);
    bool act(dlg_window_t* window, const dlg_script_line_t& line);
    void cancel(dlg_window_t* window);

    std::vector<dlg_script_line_t> lines_;
    size_t next_ = 0;
    std::string name_;
    int errors_ = 0;
};

}  // namespace zelvo

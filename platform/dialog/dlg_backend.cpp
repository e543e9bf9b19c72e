/*
 * Chooses the backend that shows dialogs, boxes and choosers, and wraps the box and chooser calls
 * in logging and checks of their answers. Each service asks dlg_backend_current anew, so an
 * installed or newly registered backend counts from the next call on. The choice rests on one
 * shared selection_t together with the environment and the state of the video. Whatever backend
 * answers, a chosen file passes through name_in_folder before the caller gets it.
 */
#include "platform/dialog/dlg_backend.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dialog/dlg_detail.h"
#include "platform/dialog/dlg_gtk.h"
#include "platform/dialog/dlg_script.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"

namespace zelvo {
namespace {

// Nothing is shown: dialogs end with 0, questions are answered Yes, choosers cancelled.
class headless_backend_t : public dlg_backend_t {
public:
    void run_dialog(dlg_window_t* window) override { dlg_end(window, 0); }
    void raise_dialog(dlg_window_t*) override {}
    void control_changed(dlg_window_t*, int) override {}
    int message_box(const char*, const char*, dlg_box_style_t style) override
    {
        return style == DLG_BOX_QUESTION ? DLG_ANSWER_YES : DLG_ANSWER_OK;
    }
    bool choose_file(const dlg_file_request_t&, std::string*) override { return false; }
    bool choose_colour(uint32_t, uint32_t*) override { return false; }
};

// The state behind the choice. The backends are borrowed pointers, while the script read from the
// environment is owned here. The two flags make the script be read, and the headless notice be
// logged, once until a null install resets them.
struct selection_t {
    dlg_backend_t* installed = nullptr;
    dlg_backend_t* native = dlg_backend_gtk();
    bool is_environment_read = false;
    bool is_headless_logged = false;
    std::unique_ptr<dlg_script_backend_t> environment_script;
};

selection_t& selection()
{
    static selection_t s;
    return s;
}

const char* answer_name(int answer)
{
    return answer == DLG_ANSWER_YES ? "yes" : answer == DLG_ANSWER_NO ? "no" : "ok";
}

// The size test keeps a lone "/" as it is, so the root folder does not turn into an empty string;
// "/a//" becomes "/a".
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The chosen file's name inside the request's folder, the default extension appended;
// "" (logged) when it lies elsewhere or names no file.
std::string name_in_folder(const dlg_file_request_t& request, const std::string& chosen)
{
    std::string name = chosen;
    const size_t slash = chosen.rfind('/');
    if (slash != std::string::npos) {
        // The slash stays in the part cut off, so "/x.mbd" gives the folder "/" and not "". The
        // comparison is by text: for the folder "/save/", "/save/x.mbd" passes as "x.mbd", while
        // "/save/../save/x.mbd" is refused.
        const std::string folder = without_trailing_slashes(chosen.substr(0, slash + 1));
        if (folder != without_trailing_slashes(request.folder)) {
            os_log(OS_LOG_ERROR, "[dlg] file \"%s\" lies outside the folder \"%s\"; refused", chosen.c_str(),
                   request.folder.c_str());
            return "";
        }
        name = chosen.substr(slash + 1);
    }
    if (name.empty() || name == "." || name == "..") {
        os_log(OS_LOG_ERROR, "[dlg] \"%s\" names no file; refused", chosen.c_str());
        return "";
    }
    // A dot anywhere counts as an extension: with the default "mbd", "level" becomes "level.mbd"
    // but "level.1" stays.
    if (name.find('.') == std::string::npos && !request.default_extension.empty()) {
        name += "." + request.default_extension;
    }
    return name;
}

}  // namespace

dlg_backend_t* dlg_backend_headless()
{
    static headless_backend_t backend;
    return &backend;
}

dlg_backend_t* dlg_backend_install(dlg_backend_t* backend)
{
    selection_t& s = selection();
    dlg_backend_t* previous = s.installed;
    s.installed = backend;
    if (!backend) {
        s.is_environment_read = false;
        s.is_headless_logged = false;
        // Destroys the script backend, so a pointer got earlier from dlg_environment_script must
        // not be used after a null install.
        s.environment_script.reset();
    }
    return previous;
}

dlg_script_backend_t* dlg_environment_script()
{
    selection_t& s = selection();
    if (!s.is_environment_read) {
        // Set before the attempt, so a script that fails to load is tried and logged once, not at
        // each dialog.
        s.is_environment_read = true;
        const char* path = getenv("ZELVOX_DIALOG_SCRIPT");
        if (path && *path) {
            s.environment_script = dlg_script_backend_t::from_file(path);
            if (s.environment_script) {
                os_log(OS_LOG_MESSAGE, "[dlg] dialogs play the script %s", path);
            } else {
                os_log(OS_LOG_ERROR, "[dlg] dialog script %s not used; dialogs get the headless answers", path);
            }
        }
    }
    return s.environment_script.get();
}

const char* dlg_capture_folder()
{
    const char* folder = getenv("ZELVOX_DIALOG_CAPTURE");
    return folder && *folder ? folder : nullptr;
}

void dlg_backend_set_native(dlg_backend_t* backend)
{
    selection().native = backend;
}

dlg_backend_t* dlg_backend_current()
{
    selection_t& s = selection();
    if (s.installed) return s.installed;
    const bool is_headless = os_video_is_headless();
    // Captured runs show the real dialogs, which play the script themselves.
    if (s.native && !is_headless && dlg_capture_folder()) return s.native;
    if (dlg_environment_script()) return s.environment_script.get();
    if (s.native && !is_headless) return s.native;
    if (s.native && !s.is_headless_logged) {
        s.is_headless_logged = true;
        os_log(OS_LOG_MESSAGE, "[dlg] no window system to show dialogs on; they get the headless answers");
    }
    return dlg_backend_headless();
}

int dlg_message_box(const char* text, const char* caption, dlg_box_style_t style)
{
    os_log(OS_LOG_MESSAGE, "[dlg] message box \"%s\" (%s): %s", caption ? caption : "",
           style == DLG_BOX_QUESTION ? "question" : "warning", text ? text : "");
    const int answer = dlg_backend_current()->message_box(text ? text : "", caption ? caption : "", style);
    os_log(OS_LOG_MESSAGE, "[dlg] message box answered %s", answer_name(answer));
    return answer;
}

bool dlg_choose_file(const dlg_file_request_t& request, char* name, size_t size)
{
    if (!name || size == 0) {
        os_log(OS_LOG_ERROR, "[dlg] file chooser without room for a name");
        return false;
    }
    // Emptied before anything can fail, so each false return below leaves an empty name.
    name[0] = '\0';
    os_log(OS_LOG_MESSAGE, "[dlg] %s file chooser in \"%s\"", request.is_open ? "open" : "save",
           request.folder.c_str());
    std::string chosen;
    if (!dlg_backend_current()->choose_file(request, &chosen)) {
        os_log(OS_LOG_MESSAGE, "[dlg] file chooser cancelled");
        return false;
    }
    const std::string file = name_in_folder(request, chosen);
    if (file.empty()) return false;
    // One byte is kept for the terminator: with size 6, "level.mbd" is cut to "level".
    const size_t n = file.size() < size - 1 ? file.size() : size - 1;
    memcpy(name, file.data(), n);
    name[n] = '\0';
    os_log(OS_LOG_MESSAGE, "[dlg] file chooser answered \"%s\"", name);
    return true;
}

bool dlg_choose_colour(uint32_t initial, uint32_t* chosen)
{
    os_log(OS_LOG_MESSAGE, "[dlg] colour chooser from 0x%06X", initial);
    // The backend writes to a local, so the caller's value stays untouched on a cancel.
    uint32_t colour = initial;
    if (!dlg_backend_current()->choose_colour(initial, &colour)) {
        os_log(OS_LOG_MESSAGE, "[dlg] colour chooser cancelled");
        return false;
    }
    // Keeps the three colour bytes: 0x12345678 becomes 0x345678.
    colour &= 0xFFFFFFu;
    if (chosen) *chosen = colour;
    os_log(OS_LOG_MESSAGE, "[dlg] colour chooser answered 0x%06X", colour);
    return true;
}

}  // namespace zelvo

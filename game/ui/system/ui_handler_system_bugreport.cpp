/*
 * Shows the report window's position and remark line, and appends the remark to a file when it is
 * sent. The position has to be stored before the window is shown, because on_wshow formats it once
 * for display; write_report reads the same field later. Actions arrive in handle, which writes the
 * report and then hides the window, or hides it without writing. Showing pauses the game's updates
 * and hiding resumes them, so the two callbacks must stay a pair.
 */
#include "game/ui/system/ui_handler_system_bugreport.h"

#include <cstdio>
#include <string>

#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_input.h"
#include "game/ui/components/ui_find_view.h"
#include "zxcore/files/fs.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The views of the window.
enum : int {
    VIEW_POSITION = 100,
    VIEW_REMARK = 110,
    VIEW_CANCEL = 120,
    VIEW_SEND = 130,
};

constexpr uint16_t KEY_ESCAPE = 1;
constexpr unsigned DATE_SIZE = 128;
constexpr unsigned POSITION_SIZE = 128;
constexpr int POINTER_MAIN = 0;
constexpr int POINTER_NONE = -1;

std::time_t system_clock()
{
    return std::time(nullptr);
}

// snprintf into a string of the exact length.
template <class... args_t>
std::string format(const char* pattern, args_t... args)
{
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0) return std::string();
    // The first snprintf only measures. The extra byte holds the terminator the second one writes,
    // and the resize drops it again: a length of 2 needs 3 bytes and ends as 2.
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(size_t(length));
    return text;
}

}  // namespace

std::time_t (*bugreport_clock)() = system_clock;

ui_handler_system_bugreport_t::ui_handler_system_bugreport_t() = default;

ui_handler_system_bugreport_t::~ui_handler_system_bugreport_t() = default;

void ui_handler_system_bugreport_t::set_position(const vec3_t& p)
{
    position = p;
}

void bugreport_window_set_position(c_item_t* window, const vec3_t& p)
{
    ui_hold_t held(window);
    ui_window_t* report_window = held.window();
    ui_hold_t handler(report_window ? report_window->get_handler() : nullptr);
    // The cast answers null for a window without a handler or with one of another type, and the
    // position is then dropped.
    if (auto* report = dynamic_cast<ui_handler_system_bugreport_t*>(handler.handler())) report->set_position(p);
}

void ui_handler_system_bugreport_t::hide()
{
    if (window_item()) ui_whide(window_item());
}

bool ui_handler_system_bugreport_t::write_report(const char* remark)
{
    file_t* file = fs_append(string(BUGREPORT_FILE), FS_TYPE_TREE);
    if (!file) {
        error("BUGREPORT: cannot open '%s' file", BUGREPORT_FILE);
        return false;
    }
    const std::time_t now = bugreport_clock();
    std::tm local = {};
    // The empty start value stands when the local time cannot be had; the report is then written
    // with "[]" as its date.
    char date[DATE_SIZE] = "";
    if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%d/%m/%Y  %H:%M", &local);
    // A remark "door stuck" at (1.5, 0, -20) begins " door stuck ; [" and ends ";1.5;0;-20" before
    // the line break.
    const std::string line = format(" %s ; [%s] ;%g;%g;%g\r\n", remark ? remark : "", date, double(position.x),
                                    double(position.y), double(position.z));
    const bool is_written = file->write(line.data(), uint32_t(line.size()));
    // The file is closed and deleted before either result is tested, so a failed write does not
    // leave it open. A failed close counts as a failed report too.
    const bool is_closed = file->close();
    delete file;
    if (!is_written || !is_closed) {
        error("BUGREPORT: cannot write the report to '%s' file", BUGREPORT_FILE);
        return false;
    }
    return true;
}

bool ui_handler_system_bugreport_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (!source) return false;
    if (type == UI_ACTION_ACTIVATED && (source->id == VIEW_SEND || source->id == VIEW_REMARK)) {
        const char* remark = "";
        {
            // The remark points at text obtained from the input view, so the report is written
            // while both holds are in place; they end before the window is hidden.
            ui_hold_t window(window_item());
            ui_hold_t line(ui_find_view(window.window(), VIEW_REMARK, true));
            if (auto* input = dynamic_cast<ui_comp_inputline_t*>(line.view())) remark = input->get_text();
            // The remark stays in the line, which the window keeps, when the report fails.
            if (!write_report(remark)) return true;
        }
        hide();
        return true;
    }
    if (type == UI_ACTION_ACTIVATED && source->id == VIEW_CANCEL) {
        hide();
        return true;
    }
    // Escape counts only from a source owned by this window, and param is tested before its key is
    // read.
    const bool is_own = window_item() && source->own_item == window_item();
    if (is_own && param && type == UI_ACTION_KEY_RELEASED && param->key.code == KEY_ESCAPE) {
        hide();
        return true;
    }
    return false;
}

void ui_handler_system_bugreport_t::on_wshow()
{
    ui_handler_t::on_wshow();
    ui_pshow(POINTER_MAIN);
    if (game_proc_t* game = game_proc()) game->set_update_paused(true);
    ui_hold_t window(window_item());
    // A %g number takes at most 13 characters, so three of them and the fixed text stay well below
    // the 128 bytes.
    char text[POSITION_SIZE];
    std::snprintf(text, sizeof text, "Position : < %g %g %g >", double(position.x), double(position.y),
                  double(position.z));
    {
        ui_hold_t view(ui_find_view(window.window(), VIEW_POSITION, true));
        if (entity_t* entity = view.entity()) entity->set_value("value", text);
    }
    ui_hold_t line(ui_find_view(window.window(), VIEW_REMARK, true));
    if (auto* input = dynamic_cast<ui_comp_inputline_t*>(line.view())) {
        // Emptying the line on showing gives each opening a blank remark, while a failed report,
        // which does not hide the window, keeps its text.
        input->set_text("", false);
        input->focus(true);
    }
}

void ui_handler_system_bugreport_t::on_whide()
{
    ui_pshow(POINTER_NONE);
    ui_handler_t::on_whide();
    // Send, cancel and Escape all end here through hide, so the pause set in on_wshow is lifted
    // whichever way the window was closed.
    if (game_proc_t* game = game_proc()) game->set_update_paused(false);
}

}  // namespace zelvo

/*
 * Keeps confirmed lines in a fixed ring and offers them, or completed names, as the text of the
 * input line it extends. The base's event handling calls action on confirmation, which stores the
 * text with add_history and empties the line. Key repeats from the base's handler come back
 * through handle_event here, so a held Tab completes again.
 */
#include "game/ui/components/ui_comp_history.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/console/cvar.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// Whether name begins with the prefix, letters compared without regard to case.
bool begins_with(const char* name, const char* prefix, size_t length)
{
    return name && strncasecmp(name, prefix, length) == 0;
}

}  // namespace

ui_comp_historyline_t::ui_comp_historyline_t() = default;

ui_comp_historyline_t::~ui_comp_historyline_t() = default;

void ui_comp_historyline_t::add_history(const char* line)
{
    if (!line) line = "";
    uint32_t slot;
    if (count == HISTORY_SIZE) {
        // While filling, oldest equals count and the modulo below makes it 0, so one step back
        // from browse gives count - 1, the newest. Once full, writing slot 24 takes oldest from 25
        // to 0, and one step back gives 24 again.
        slot = oldest++;
    } else {
        slot = count++;
        oldest = count;
    }
    std::strncpy(history[slot], line, ENTRY_LENGTH);
    history[slot][ENTRY_LENGTH] = '\0';
    oldest %= count;
    browse = oldest;
}

const char* ui_comp_historyline_t::history_prev()
{
    if (count == 0) return "";
    // Adding count before subtracting keeps the unsigned sum from wrapping below zero at entry 0.
    browse = (browse + count - 1) % count;
    return history[browse];
}

const char* ui_comp_historyline_t::history_next()
{
    if (count == 0) return "";
    browse = (browse + 1) % count;
    return history[browse];
}

void ui_comp_historyline_t::complete()
{
    const char* typed = get_text();
    const size_t length = std::strlen(typed);
    std::vector<std::string> candidates;
    for (const cmd_record_t* command = engine_api_table.cmd_get_list(); command; command = command->next) {
        // An empty line has length 0 and so matches every name. A name found in both lists counts
        // as two candidates and is logged, not taken.
        if (begins_with(command->name, typed, length)) candidates.push_back(command->name);
    }
    for (const cvar_t* variable = engine_api_table.cvar_get_list(); variable; variable = variable->next) {
        if (begins_with(variable->name, typed, length)) candidates.push_back(variable->name);
    }
    if (candidates.size() == 1) {
        set_text(candidates[0].c_str(), false);
        insert_text(get_length(), " ");
        set_caret(0, true);
        return;
    }
    if (candidates.empty()) return;
    // Byte by byte as unsigned characters: upper case first, a prefix before its longer names.
    std::sort(candidates.begin(), candidates.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    verbose("%s", " ");
    for (const std::string& candidate : candidates) verbose("%s", candidate.c_str());
}

void ui_comp_historyline_t::handle_event(ui_event_t* event)
{
    if (!event || event->kind == UI_EVENT_NONE) {
        ui_comp_inputline_t::handle_event(event);
        return;
    }
    ui_ctrlcallback_fn callback = ui_get_ctrlcallback();
    const int controls = callback ? callback(event) : 0;
    bool is_consumed = false;
    if (controls & (UI_CONTROL_UP | UI_CONTROL_DOWN)) {
        set_text((controls & UI_CONTROL_UP) ? history_prev() : history_next(), false);
        set_caret(0, true);
        is_consumed = true;
    } else if (event->kind == UI_EVENT_KEY && event->key.pressed && event->key.code == UI_KEY_TAB) {
        complete();
    }
    // The base sees the event before it is consumed, since it passes over one of kind
    // UI_EVENT_NONE.
    ui_comp_inputline_t::handle_event(event);
    if (is_consumed) event->consume();
}

bool ui_comp_historyline_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // The base runs first so that its handling still finds the text that clear removes below.
    const bool answer = ui_comp_inputline_t::action(source, type, param);
    if (type != UI_ACTION_ACTIVATED || source != this) return answer;
    add_history(get_text());
    clear();
    return true;
}

}  // namespace zelvo

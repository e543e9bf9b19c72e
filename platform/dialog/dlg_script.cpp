/*
 * Turns a script's text into parsed lines and plays them in order as the user of the dialogs. The
 * two static makers feed dlg_script_parse, and the backend keeps the resulting lines unchanged.
 * One cursor, next_, walks them for dialogs, question boxes and choosers alike. run_dialog passes
 * actions to the dlg_user_ functions until the window has ended, while message_box and the
 * choosers draw their single line through take. Because an action can open a nested dialog or box
 * on the same backend, the cursor has to move before the action is carried out.
 */
#include "platform/dialog/dlg_script.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dialog/dlg_run.h"
#include "platform/os/os_log.h"

namespace zelvo {
namespace {

// Indexed by dlg_script_verb_t: parse_line casts the index found here to the enum, and the log
// looks names up by verb. Both lists must keep the same order, and the loop bound of 8 in
// parse_line must grow with them.
const char* const verb_names[] = {"expect", "type", "choose", "click", "press", "answer", "file", "colour"};

// Splits off the next word (up to a blank); rest is what follows the single blank.
std::string next_word(const std::string& line, size_t* pos)
{
    const size_t start = *pos;
    // Only one blank is consumed, so further blanks stay in the remainder: in "type 5  hi" the
    // words "type" and "5" leave pos at 7 and the text " hi" with its leading blank. At the end of
    // the line the word comes back empty.
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    *pos = end < line.size() ? end + 1 : end;
    return line.substr(start, end - start);
}

bool parse_int(const std::string& word, int* value)
{
    // Eleven characters hold the longest int, -2147483648.
    if (word.empty() || word.size() > 11) return false;
    const char* begin = word.c_str();
    // strtoll would skip leading blanks and accept a plus sign; testing the first character
    // refuses both, so "expect  5" with two blanks fails.
    if (!(*begin == '-' || (*begin >= '0' && *begin <= '9'))) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(begin, &end, 10);
    // A lone minus converts nothing and "12a" stops at the a, so neither reaches the terminator.
    // The range is tested before the narrowing cast, since 2147483648 passes the length limit but
    // does not fit an int.
    if (errno != 0 || *end != '\0' || end == begin || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

// Decimal, 0x-hexadecimal or negative down to -2147483648, as a 32-bit word.
bool parse_data(const std::string& word, uint32_t* value)
{
    if (word.empty() || word.size() > 12) return false;
    const char* begin = word.c_str();
    const bool is_negative = *begin == '-';
    const char* digits = is_negative ? begin + 1 : begin;
    if (!(*digits >= '0' && *digits <= '9')) return false;
    // Hexadecimal is taken only without a sign: "-0x1" is read in base 10, stops at the x and is
    // refused. A leading zero does not mean octal, so 010 is ten.
    const bool is_hex = !is_negative && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (is_hex && digits[2] == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(begin, &end, is_hex ? 16 : 10);
    // The range joins signed and unsigned 32-bit values: -1 and 4294967295 both become 0xFFFFFFFF
    // and so name the same entry data.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool parse_colour(const std::string& word, uint32_t* value)
{
    // Eight characters are the prefix and at most six digits, which caps the value at 0xFFFFFF
    // without a range test; 0x0000FF gives 255.
    if (word.size() < 3 || word.size() > 8 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    for (size_t i = 2; i < word.size(); ++i) {
        if (!isxdigit(static_cast<unsigned char>(word[i]))) return false;
    }
    *value = static_cast<uint32_t>(strtoul(word.c_str() + 2, nullptr, 16));
    return true;
}

// One line into out; false with the reason.
bool parse_line(const std::string& text, dlg_script_line_t* out, std::string* reason)
{
    size_t pos = 0;
    const std::string verb = next_word(text, &pos);
    int found = -1;
    for (int i = 0; i < 8; ++i) {
        if (verb == verb_names[i]) found = i;
    }
    if (found < 0) {
        *reason = "unknown action '" + verb + "'";
        return false;
    }
    out->verb = static_cast<dlg_script_verb_t>(found);
    const std::string name = "'" + verb + "'";
    // pos never exceeds the length, so a verb without an argument gives an empty rest, which the
    // checks below refuse.
    const std::string rest = text.substr(pos);
    switch (out->verb) {
    case DLG_SCRIPT_EXPECT:
    case DLG_SCRIPT_CLICK: {
        if (!parse_int(rest, &out->id)) {
            *reason = name + (out->verb == DLG_SCRIPT_EXPECT ? " needs a template number" : " needs a control id");
            return false;
        }
        return true;
    }
    case DLG_SCRIPT_TYPE: {
        size_t after = pos;
        const std::string id = next_word(text, &after);
        if (!parse_int(id, &out->id)) {
            *reason = name + " needs a control id";
            return false;
        }
        // No check is needed here: "type 5" gives an empty text, which empties the edit.
        out->text = text.substr(after);
        return true;
    }
    case DLG_SCRIPT_CHOOSE: {
        size_t after = pos;
        const std::string id = next_word(text, &after);
        const std::string data = text.substr(after);
        if (!parse_int(id, &out->id) || !parse_data(data, &out->value)) {
            *reason = name + " needs a control id and a data value";
            return false;
        }
        return true;
    }
    case DLG_SCRIPT_PRESS:
        if (rest == "enter") out->value = DLG_KEY_ENTER;
        else if (rest == "escape") out->value = DLG_KEY_ESCAPE;
        else if (rest == "close") out->value = DLG_KEY_CLOSE;
        else {
            *reason = name + " takes enter, escape or close";
            return false;
        }
        return true;
    case DLG_SCRIPT_ANSWER:
        if (rest != "yes" && rest != "no") {
            *reason = name + " takes yes or no";
            return false;
        }
        out->flag = rest == "yes";
        return true;
    case DLG_SCRIPT_FILE:
        if (rest.empty()) {
            *reason = name + " needs a file name or cancel";
            return false;
        }
        // The word cancel is reserved, so a file of exactly that name cannot be chosen from a
        // script.
        out->flag = rest == "cancel";
        out->text = out->flag ? "" : rest;
        return true;
    case DLG_SCRIPT_COLOUR:
        out->flag = rest == "cancel";
        if (!out->flag && !parse_colour(rest, &out->value)) {
            *reason = name + " takes a colour from 0x0 to 0xFFFFFF or cancel";
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

bool dlg_script_parse(const char* text, std::vector<dlg_script_line_t>* lines, std::string* error)
{
    lines->clear();
    error->clear();
    const std::string all = text ? text : "";
    size_t start = 0;
    int number = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        // When the last line has no newline, end is the size and start becomes one more, which
        // ends the loop.
        start = end + 1;
        // Skipped lines are counted too, so the number in a message matches the line's place in
        // the file.
        ++number;
        // from_file reads in binary, so a line ending in \r\n arrives with its \r, which would
        // otherwise join the last argument and make "click 1" fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.find('\0') != std::string::npos) {
            *error = "line " + std::to_string(number) + ": holds a zero byte";
            lines->clear();
            return false;
        }
        // A fresh record for each line keeps an id, text or flag from carrying over to the next.
        dlg_script_line_t parsed;
        parsed.line = number;
        std::string reason;
        if (!parse_line(line, &parsed, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            lines->clear();
            return false;
        }
        lines->push_back(parsed);
    }
    return true;
}

dlg_script_backend_t::dlg_script_backend_t(std::vector<dlg_script_line_t> lines, std::string name)
    : lines_(std::move(lines)), name_(std::move(name))
{
}

std::unique_ptr<dlg_script_backend_t> dlg_script_backend_t::from_text(const char* text, const char* name)
{
    std::vector<dlg_script_line_t> lines;
    std::string error;
    if (!dlg_script_parse(text, &lines, &error)) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s: %s", name, error.c_str());
        return nullptr;
    }
    return std::make_unique<dlg_script_backend_t>(std::move(lines), name);
}

std::unique_ptr<dlg_script_backend_t> dlg_script_backend_t::from_file(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s cannot be read: %s", path, strerror(errno));
        return nullptr;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread returns 0 for an error as well as for the end of the file. ferror tells them apart and
    // must be asked before fclose, after which the stream may not be used.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s cannot be read", path);
        return nullptr;
    }
    // from_text takes a C string, which would end at the first zero byte and silently drop the
    // rest of the script.
    if (text.find('\0') != std::string::npos) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s holds a zero byte", path);
        return nullptr;
    }
    return from_text(text.c_str(), path);
}

// Advances only on a match. If "click 1" is next when a question comes, the caller gets null and
// uses its fallback answer, while the click stays for the dialog. The returned pointer refers into
// lines_, so lines_ must not change while a caller holds it.
const dlg_script_line_t* dlg_script_backend_t::take(dlg_script_verb_t verb, const char* what)
{
    if (next_ >= lines_.size()) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s: no line left for the %s", name_.c_str(), what);
        ++errors_;
        return nullptr;
    }
    const dlg_script_line_t& line = lines_[next_];
    if (line.verb != verb) {
        os_log(OS_LOG_ERROR, "[dlg] dialog script %s line %d: '%s' does not answer the %s", name_.c_str(), line.line,
               verb_names[line.verb], what);
        ++errors_;
        return nullptr;
    }
    ++next_;
    return &line;
}

// Ends the run directly with 0; no cancel command is sent to the procedure, unlike a scripted
// press of escape.
void dlg_script_backend_t::cancel(dlg_window_t* window)
{
    os_log(OS_LOG_MESSAGE, "[dlg] dialog %d cancelled", dlg_window_template_id(window));
    dlg_end(window, 0);
}

bool dlg_script_backend_t::act(dlg_window_t* window, const dlg_script_line_t& line)
{
    switch (line.verb) {
    case DLG_SCRIPT_TYPE: return dlg_user_type(window, line.id, line.text.c_str());
    case DLG_SCRIPT_CHOOSE: return dlg_user_choose(window, line.id, line.value);
    case DLG_SCRIPT_CLICK: return dlg_user_click(window, line.id);
    case DLG_SCRIPT_PRESS: return dlg_user_key(window, static_cast<dlg_key_t>(line.value));
    // run_dialog deals with the remaining verbs itself and does not pass them on.
    default: return false;
    }
}

void dlg_script_backend_t::run_dialog(dlg_window_t* window)
{
    const int id = dlg_window_template_id(window);
    // A procedure may call dlg_end during an action, so the state is tested before each line.
    // Lines after the one that ended the dialog stay for whatever comes next.
    while (!dlg_is_ended(window)) {
        if (next_ >= lines_.size()) {
            os_log(OS_LOG_ERROR, "[dlg] dialog script %s ended while dialog %d is open", name_.c_str(), id);
            ++errors_;
            cancel(window);
            return;
        }
        const dlg_script_line_t& line = lines_[next_];
        switch (line.verb) {
        case DLG_SCRIPT_EXPECT:
            // Used up even on a mismatch, so an outer or later dialog does not meet the same
            // expectation again.
            ++next_;
            if (line.id != id) {
                os_log(OS_LOG_ERROR, "[dlg] dialog script %s line %d: expected dialog %d, dialog %d is open",
                       name_.c_str(), line.line, line.id, id);
                ++errors_;
                cancel(window);
                return;
            }
            break;
        // next_ stays put here: the dialog is cancelled, but the line can still answer a box or
        // chooser that comes afterwards.
        case DLG_SCRIPT_ANSWER:
        case DLG_SCRIPT_FILE:
        case DLG_SCRIPT_COLOUR:
            os_log(OS_LOG_ERROR, "[dlg] dialog script %s line %d: '%s' while dialog %d is open", name_.c_str(),
                   line.line, verb_names[line.verb], id);
            ++errors_;
            cancel(window);
            return;
        default:
            // Must precede act. If "click 5" opens a nested dialog, that dialog's own run_dialog
            // starts at the following line; with the old cursor it would play the click again.
            ++next_;
            os_log(OS_LOG_MESSAGE, "[dlg] script line %d: %s", line.line, verb_names[line.verb]);
            // A refusal is counted but leaves the dialog open, and the loop goes on with the next
            // line.
            if (!act(window, line)) {
                os_log(OS_LOG_ERROR, "[dlg] dialog script %s line %d: the action was refused", name_.c_str(),
                       line.line);
                ++errors_;
            }
            break;
        }
    }
}

// Nothing is drawn, so there is no window to bring forward.
void dlg_script_backend_t::raise_dialog(dlg_window_t*) {}

// This backend holds no copy of the controls that a change would have to refresh.
void dlg_script_backend_t::control_changed(dlg_window_t*, int) {}

int dlg_script_backend_t::message_box(const char*, const char*, dlg_box_style_t style)
{
    // Returning before take means that a warning neither uses a line nor counts as an error.
    if (style == DLG_BOX_WARNING) return DLG_ANSWER_OK;
    const dlg_script_line_t* line = take(DLG_SCRIPT_ANSWER, "question");
    // A missing or unfitting line means yes; take has already logged and counted it.
    if (!line) return DLG_ANSWER_YES;
    return line->flag ? DLG_ANSWER_YES : DLG_ANSWER_NO;
}

// False stands for a scripted cancel and for a missing or unfitting line alike; only the latter
// raises error_count. chosen is written only on success.
bool dlg_script_backend_t::choose_file(const dlg_file_request_t&, std::string* chosen)
{
    const dlg_script_line_t* line = take(DLG_SCRIPT_FILE, "file chooser");
    if (!line || line->flag) return false;
    *chosen = line->text;
    return true;
}

// The initial colour is ignored, and chosen is left untouched when the answer is false.
bool dlg_script_backend_t::choose_colour(uint32_t, uint32_t* chosen)
{
    const dlg_script_line_t* line = take(DLG_SCRIPT_COLOUR, "colour chooser");
    if (!line || line->flag) return false;
    *chosen = line->value;
    return true;
}

}  // namespace zelvo

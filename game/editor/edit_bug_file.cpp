/*
 * Finds reports in the bug file's text and keeps nothing between calls. edit_bug_file_find walks
 * the text twice: the first walk counts the reports, the second stops at the wanted one and copies
 * it. walk_reports cuts the text into lines and numbers those that parse_report accepts, so both
 * walks agree on which lines count.
 */
#include "game/editor/edit_bug_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace zelvo {

namespace {

constexpr unsigned BUG_FIELDS = 5;

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A whole finite decimal number with blanks around it.
bool parse_number(std::string_view field, float* out)
{
    // strtof needs a terminated string, which a view into the file's text is not.
    const std::string text(trimmed(field));
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// The line as a report; false for any other line.
bool parse_report(std::string_view line, edit_bug_report_t* out)
{
    std::string_view fields[BUG_FIELDS];
    unsigned count = 0;
    for (size_t from = 0;;) {
        const size_t cut = line.find(';', from);
        // The test comes before the store, so a sixth field ends the parse instead of writing past
        // the array. A ';' inside the player's text therefore makes the line no report.
        if (count == BUG_FIELDS) return false;
        fields[count++] = line.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    edit_bug_report_t report;
    if (count != BUG_FIELDS || !parse_number(fields[2], &report.position.x) ||
        !parse_number(fields[3], &report.position.y) || !parse_number(fields[4], &report.position.z))
        return false;
    const std::string_view text = trimmed(fields[0]);
    const size_t length = std::min(text.size(), size_t(EDIT_BUG_TEXT_SIZE - 1));
    // An empty view may hold a null pointer, which memcpy must not get even for 0 bytes.
    if (length) std::memcpy(report.text, text.data(), length);
    report.text[length] = '\0';
    *out = report;
    return true;
}

// Calls visit(report, number) for each report in order until it answers false.
template <class Visit>
void walk_reports(std::string_view text, Visit visit)
{
    uint32_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        edit_bug_report_t report;
        // number++ runs only for a parsed report, so a rejected line takes no number.
        if (parse_report(text.substr(start, end - start), &report) && !visit(report, number++)) return;
        start = end + 1;
    }
}

}  // namespace

uint32_t edit_bug_file_find(const char* text, size_t size, uint32_t index, edit_bug_report_t* out)
{
    if (!text) return 0;
    const std::string_view all(text, size);
    uint32_t count = 0;
    walk_reports(all, [&count](const edit_bug_report_t&, uint32_t) {
        ++count;
        return true;
    });
    if (count == 0 || !out) return count;
    // The modulo wraps an index past the end: with 3 reports, index 4 gives number 1. count is not
    // 0 here.
    const uint32_t wanted = index % count;
    walk_reports(all, [out, wanted](const edit_bug_report_t& report, uint32_t number) {
        if (number != wanted) return true;
        *out = report;
        return false;
    });
    return count;
}

}  // namespace zelvo

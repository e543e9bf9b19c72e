/*
 * Builds the list of recorded calls and turns it into text for comparison. Entries are appended by
 * add() and searched by exact name.
 */
#include "rendbase/testing/fake_call.h"

#include <cstdio>

namespace zelvo {

std::string fake_call_t::to_string() const
{
    std::string out = name + "(";
    const char* separator = "";
    for (double value : values) {
        // "%g" keeps six significant digits: a float 0.1 shows as "0.1", while 1234567 shows as
        // "1.23457e+06".
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        out += separator;
        out += number;
        separator = ", ";
    }
    if (!text.empty()) {
        out += separator;
        out += "\"" + text + "\"";
        separator = ", ";
    }
    // The null comes last whatever its place among the arguments, as in "light(0, null)".
    if (takes_record && !has_record) {
        out += separator;
        out += "null";
    }
    return out + ")";
}

fake_call_t& fake_call_log_t::add(const char* name)
{
    calls.emplace_back();
    calls.back().name = name;
    // The reference holds only until the next add(), which may move the vector's elements.
    return calls.back();
}

std::vector<std::string> fake_call_log_t::strings() const
{
    std::vector<std::string> out;
    for (const fake_call_t& call : calls) out.push_back(call.to_string());
    return out;
}

unsigned fake_call_log_t::count(const std::string& name) const
{
    unsigned n = 0;
    for (const fake_call_t& call : calls) n += call.name == name;
    return n;
}

const fake_call_t* fake_call_log_t::last(const std::string& name) const
{
    // Searches from the newest call back; the pointer is good only while calls is not changed.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

}  // namespace zelvo

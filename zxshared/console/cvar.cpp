#include "zxshared/console/cvar.h"

#include <cstdio>
#include <cstring>

#include "zxcore/files/file.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

void copy_text(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

// Whether following the master chain from v reaches target (v itself included).
bool chain_reaches(const cvar_t* v, const cvar_t* target)
{
    for (unsigned depth = 0; v && depth <= cvar_t::MAX_LINK_DEPTH; ++depth, v = v->master) {
        if (v == target) return true;
    }
    return v != nullptr;  // a chain too long to follow counts as a loop
}

}  // namespace

int cvar_name_hash(const char* name)
{
    int hash = 0;
    for (const char* c = name; c && *c; ++c) hash += static_cast<signed char>(*c);
    return hash;
}

void cvar_t::reset()
{
    name[0] = '\0';
    default_text[0] = '\0';
    value_text[0] = '\0';
    on_change = nullptr;
    stored = true;
    read_only = false;
    flag = false;
    hash = 0;
    modified = false;
    dynamic = false;
    value = value_text;
    default_value = default_text;
    master = nullptr;
    shadow = nullptr;
    next = nullptr;
    previous = nullptr;
    module = nullptr;
}

bool cvar_t::link(cvar_t* new_master)
{
    if (!new_master) {
        unlink();
        return true;
    }
    if (chain_reaches(new_master, this)) {
        error("[cvar] %s can not shadow %s - the link would make a loop", name, new_master->name);
        return false;
    }
    unlink();
    if (new_master->shadow && new_master->shadow != this) new_master->shadow->unlink();
    master = new_master;
    new_master->shadow = this;
    return true;
}

void cvar_t::unlink()
{
    if (master && master->shadow == this) master->shadow = nullptr;
    master = nullptr;
}

bool cvar_t::is_read_only() const
{
    return get_effective()->read_only;
}

bool cvar_t::set(const char* text)
{
    if (!text) text = "";
    if (is_read_only()) {
        error("[cvar] %s is read only", name);
        return false;
    }
    if (on_change && !on_change(this, text)) return false;
    // The master's own copy of the text first: the caller's text may be this variable's
    // own value, which must not change before the master has it.
    if (master && !master->set(text)) return false;
    modified = true;
    if (text != value_text) copy_text(value_text, sizeof value_text, text);
    return true;
}

bool cvar_t::set_default()
{
    char text[TEXT_SIZE];
    copy_text(text, sizeof text, get_effective()->default_text);
    return set(text);
}

void cvar_t::print() const
{
    const cvar_t* effective = get_effective();
    if (effective->read_only)
        message("\"%s\" is:\"%s\"", name, get_string());
    else
        message("\"%s\" is:\"%s\" default:\"%s\"", name, get_string(), effective->default_text);
}

bool cvar_t::store(file_t& file) const
{
    string_fixed_t<2 * TEXT_SIZE> quoted;
    // A shadow whose master was set directly holds an older own text: the file gets the
    // text the variable reads, so the setting is not lost. A read-only variable keeps its
    // own text, which it never reads.
    arg_t::quote(&quoted, get_effective()->read_only ? value_text : get_string());
    string_fixed_t<NAME_SIZE + 2 * TEXT_SIZE + 16> line;
    line.printf("uset %s \"%s\"\r\n", name, quoted.c_str());
    return file.write(line.c_str(), static_cast<uint32_t>(line.length()));
}

}  // namespace zelvo

#include "host/cvar_registry.h"

#include <cstdio>
#include <cstring>

#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

cvar_t* list_head = nullptr;

bool is_listed(const cvar_t* v)
{
    return v && (v == list_head || v->previous);
}

void list_insert(cvar_t* v)
{
    v->hash = cvar_name_hash(v->name);
    v->previous = nullptr;
    v->next = list_head;
    if (list_head) list_head->previous = v;
    list_head = v;
}

void list_remove(cvar_t* v)
{
    if (!is_listed(v)) return;
    if (v->previous) v->previous->next = v->next;
    if (v->next) v->next->previous = v->previous;
    if (list_head == v) list_head = v->next;
    v->next = nullptr;
    v->previous = nullptr;
}

void delete_dynamic(cvar_t* v)
{
    cvar_unregister_variable(v);
    zx_destroy(v);
}

}  // namespace

cvar_t* cvar_get(const char* name)
{
    if (!name) return nullptr;
    const int hash = cvar_name_hash(name);
    for (cvar_t* v = list_head; v; v = v->next) {
        if (v->hash == hash && std::strcmp(v->name, name) == 0) return v;
    }
    return nullptr;
}

cvar_t* cvar_get_list() { return list_head; }

void _cvar_register_variable(cvar_t* v, bool dynamic)
{
    if (!v) return;
    // A listed variable registered again keeps its value and its kind.
    cvar_t* holder = cvar_get(v->name);
    if (holder == v) return;
    v->dynamic = dynamic;
    v->value = v->value_text;
    v->default_value = v->default_text;
    if (!v->read_only) std::snprintf(v->value_text, sizeof v->value_text, "%s", v->default_text);

    if (holder && dynamic) {
        error("[cvar] error registering shadow variable '%s'", v->name);
        return;
    }
    if (holder && !holder->dynamic) {
        cvar_link(holder, v);
        return;
    }
    if (holder) {
        if (v->read_only) return;
        char text[cvar_t::TEXT_SIZE];
        std::snprintf(text, sizeof text, "%s", holder->get_string());
        v->set(text);
        delete_dynamic(holder);
    }
    list_insert(v);
}

void cvar_unregister_variable(cvar_t* v)
{
    if (!v) return;
    list_remove(v);
    if (v->shadow) v->shadow->unlink();
    v->unlink();
}

void cvar_link(cvar_t* shadow, cvar_t* master)
{
    if (shadow) shadow->link(master);  // drops the former master unless refused
}

bool cvar_run_line(const string& line)
{
    arg_t args;
    args.separate(line.c_str(), ' ', -1, true, false);
    if (args.argc < 1) return false;
    cvar_t* v = cvar_get(args.argv[0]);
    if (!v) return false;
    if (args.argc == 1)
        v->print();
    else
        v->set(args.argv[1]);
    return true;
}

cvar_t* cvar_create_dynamic(const char* name, const char* default_text)
{
    cvar_t* v = zx_create<cvar_t>();
    if (!v) {
        error("[cvar] no memory for the variable '%s'", name);
        return nullptr;
    }
    v->reset();
    v->type = cvar_t::TYPE_STRING;
    std::snprintf(v->name, sizeof v->name, "%s", name ? name : "");
    std::snprintf(v->default_text, sizeof v->default_text, "%s", default_text ? default_text : "");
    _cvar_register_variable(v, true);
    if (!is_listed(v)) {
        zx_destroy(v);
        return nullptr;
    }
    return v;
}

void cvar_delete_dynamic()
{
    cvar_t* v = list_head;
    while (v) {
        cvar_t* next = v->next;
        if (v->dynamic) delete_dynamic(v);
        v = next;
    }
}

}  // namespace zelvo

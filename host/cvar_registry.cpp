/*
 * Keeps the console variables in a doubly linked list threaded through the variables themselves,
 * and answers lookups, registrations and console lines from it. add decides what happens when a
 * name is already held: it links the two variables, refuses the new one or hands the old value
 * over, so that a name has one listed holder. A variable that is not listed can still be reached
 * through the links of a listed one, which is why withdrawal by module walks the links as well as
 * the list. init has to run before the first registration, because it drops the list.
 */
#include "host/cvar_registry.h"

#include <cstdio>
#include <cstring>

#include "host/dll_registry.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

cvar_registry_t registry;

// Takes v out of every link: its shadow reads its own value again, v drops its master.
void detach(cvar_t* v)
{
    // If a follows v and v follows b, the two cuts leave three separate variables; a is not joined
    // to b.
    if (v->shadow) v->shadow->unlink();
    v->unlink();
}

// Splits a variable line: blank separator, escapes on, no expansion.
bool split_unexpanded(arg_t* args, const string& line)
{
    return args->separate(line.c_str(), ' ', -1, true, false);
}

}  // namespace

void cvar_registry_t::init()
{
    variables_ = nullptr;
}

void cvar_registry_t::shutdown()
{
    // Dynamic variables go first, because the loop below only unlists: one left to it would never
    // be freed.
    delete_dynamic();
    while (variables_) remove(variables_);
}

cvar_t* cvar_registry_t::find(const char* name) const
{
    const int hash = cvar_name_hash(name);
    for (cvar_t* v = variables_; v; v = v->next) {
        // The hash was stored when v was listed, so a name must not change while its variable is
        // in the list. strcmp settles names that share a hash.
        if (v->hash == hash && std::strcmp(v->name, name) == 0) return v;
    }
    return nullptr;
}

void cvar_registry_t::list_insert(cvar_t* v)
{
    v->hash = cvar_name_hash(v->name);
    v->previous = nullptr;
    v->next = variables_;
    if (variables_) variables_->previous = v;
    variables_ = v;
}

void cvar_registry_t::list_remove(cvar_t* v)
{
    if (!is_listed(v)) return;
    if (v->previous) v->previous->next = v->next;
    if (v->next) v->next->previous = v->previous;
    if (variables_ == v) variables_ = v->next;
    // Clearing previous is what makes is_listed answer false from now on; a stale pointer would
    // pass v off as listed.
    v->next = nullptr;
    v->previous = nullptr;
}

void cvar_registry_t::delete_variable(cvar_t* v)
{
    remove(v);
    zx_destroy(v);
}

void cvar_registry_t::add(cvar_t* v, bool dynamic, void* module)
{
    // A listed variable registered again keeps its value, its kind and its module.
    cvar_t* holder = find(v->name);
    if (holder == v) return;
    v->dynamic = dynamic;
    v->module = module;
    v->value = v->value_text;
    v->default_value = v->default_text;
    if (!v->read_only) std::snprintf(v->value_text, sizeof v->value_text, "%s", v->default_text);

    if (holder && dynamic) {
        error("[cvar] error registering shadow variable '%s'", v->name);
        return;
    }
    if (holder && !holder->dynamic) {
        holder->link(v);
        return;
    }
    if (holder) {
        if (v->read_only) return;
        char text[cvar_t::TEXT_SIZE];
        std::snprintf(text, sizeof text, "%s", holder->get_string());
        v->set(text);
        // Deleted before v is inserted, so the name never has two listed holders; the value has
        // already been taken over.
        delete_variable(holder);
    }
    list_insert(v);
}

void cvar_registry_t::remove(cvar_t* v)
{
    list_remove(v);
    detach(v);
}

// The variables linked with a listed one form a line: its shadows above it, its masters
// below. Every variable of the module on that line is taken out of its links, so nothing
// the host can reach reads or writes through it.
unsigned cvar_registry_t::withdraw_links(cvar_t* listed, void* module)
{
    cvar_t* top = listed;
    for (unsigned depth = 0; top->shadow && depth < cvar_t::MAX_LINK_DEPTH; ++depth) top = top->shadow;
    unsigned count = 0;
    cvar_t* v = top;
    // Up to MAX_LINK_DEPTH shadows, the listed variable and as many masters make 2 *
    // MAX_LINK_DEPTH + 1 steps, which the <= allows.
    for (unsigned depth = 0; v && depth <= 2 * cvar_t::MAX_LINK_DEPTH; ++depth) {
        // Read before detach, which makes v drop its master and would end the walk early.
        cvar_t* below = v->master;
        if (v->module == module && !is_listed(v)) {
            warning("[cvar] the variable registry withdrew '%s' - its library is unloaded", v->name);
            detach(v);
            ++count;
        }
        v = below;
    }
    return count;
}

unsigned cvar_registry_t::remove_by_module(void* module)
{
    // Dynamic variables carry a null module, so a null argument would match and withdraw them.
    if (!module) return 0;
    unsigned count = 0;
    // Links are walked while the list is still whole: removing a listed variable cuts its links,
    // and unlisted ones behind it could no longer be found. Listed variables are skipped here and
    // counted in the second loop.
    for (cvar_t* v = variables_; v; v = v->next) count += withdraw_links(v, module);
    for (cvar_t* v = variables_; v;) {
        cvar_t* next = v->next;
        if (v->module == module) {
            warning("[cvar] the variable registry withdrew '%s' - its library is unloaded", v->name);
            remove(v);
            ++count;
        }
        v = next;
    }
    return count;
}

cvar_t* cvar_registry_t::create_dynamic(const char* name, const char* default_text)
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
    add(v, true, nullptr);
    // add returns nothing, so being listed is the only sign of success. A refused variable is
    // still ours to free.
    if (!is_listed(v)) {
        zx_destroy(v);
        return nullptr;
    }
    return v;
}

void cvar_registry_t::delete_dynamic()
{
    cvar_t* v = variables_;
    while (v) {
        cvar_t* next = v->next;
        if (v->dynamic) delete_variable(v);
        v = next;
    }
}

bool cvar_registry_t::run_line(const arg_t& args)
{
    if (args.argc < 1) return false;
    cvar_t* v = find(args.argv[0]);
    if (!v) return false;
    if (args.argc == 1)
        v->print();
    else
        v->set(args.argv[1]);
    return true;
}

cvar_registry_t& cvar_registry() { return registry; }

cvar_t* cvar_get(const char* name)
{
    if (!name) return nullptr;
    return registry.find(name);
}

cvar_t* cvar_get_list() { return registry.get_list(); }

void _cvar_register_variable(cvar_t* v, bool dynamic)
{
    if (!v) return;
    // The return address has to be taken in this function itself; inside a helper it would point
    // back into the host instead of the registering module.
    void* module = dynamic ? nullptr
                           : dll_module_of({v, reinterpret_cast<const void*>(v->on_change),
                                            __builtin_return_address(0)});
    registry.add(v, dynamic, module);
}

void cvar_unregister_variable(cvar_t* v)
{
    if (!v) return;
    registry.remove(v);
}

void cvar_link(cvar_t* shadow, cvar_t* master)
{
    if (shadow) shadow->link(master);  // drops the former master unless refused
}

bool cvar_run_line(const arg_t& args, const string& line)
{
    // Without a reference the words are already literal and need no second split. With one, a line
    // such as "title $name" stores the text $name itself.
    if (!args.has_reference) return registry.run_line(args);
    arg_t unexpanded;
    split_unexpanded(&unexpanded, line);
    return registry.run_line(unexpanded);
}

bool cvar_run_line(const string& line)
{
    arg_t args;
    split_unexpanded(&args, line);
    return registry.run_line(args);
}

cvar_t* cvar_create_dynamic(const char* name, const char* default_text)
{
    return registry.create_dynamic(name, default_text);
}

void cvar_delete_dynamic() { registry.delete_dynamic(); }

}  // namespace zelvo

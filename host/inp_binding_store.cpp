// The bindings stored into a definition pool and restored from up to three of them.
//
// A pool holds two objects, "commands" and "impulses", with one child per bound trigger,
// named after it: "command" (the text), "privileged" (true, only when set) and "id" (only
// when not 0) in "commands"; "impulse" (the impulse's name) and "id" in "impulses".
//
// Restoring merges the layers system, user and modal so that for each binding the last
// layer that names it decides. Every binding gets a mark: undecided while it is bound and
// no layer has named it, kept while it is unbound or named exactly as it is bound, else
// the number of the deciding layer. Undecided bindings are removed, decided ones applied
// by their layer; kept ones are not touched, so a held key goes on feeding its impulse.
#include <cstdint>
#include <cstring>

#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {

namespace {

enum mark_t : uint8_t {
    MARK_UNDECIDED = 0,  // bound, and no layer has named it yet
    MARK_KEPT = 1,       // unbound, or named exactly as it is bound
    MARK_SYSTEM = 2,     // the layers deciding a binding
    MARK_USER = 3,
    MARK_MODAL = 4,
};

struct marks_t {
    uint8_t command[INP_TRIGGER_COUNT];
    uint8_t impulse[INP_TRIGGER_COUNT];
};

struct layer_t {
    def_pool_t* pool;
    mark_t number;
    const char* name;
};

enum pass_t {
    PASS_MARK,   // marks what the layer names
    PASS_APPLY,  // applies what the layer decides
};

bool has_command(const inp_trigger_t& trigger)
{
    return trigger.command && trigger.command[0];
}

void reset_marks(marks_t* marks)
{
    for (const inp_trigger_t& t : inp_state().triggers) {
        marks->command[t.code] = has_command(t) ? MARK_UNDECIDED : MARK_KEPT;
        marks->impulse[t.code] = t.impulse ? MARK_UNDECIDED : MARK_KEPT;
    }
}

// The trigger an object of a layer names; null, with the warning, for an unknown name.
inp_trigger_t* trigger_of(const def_obj_t* object, pass_t pass)
{
    inp_trigger_t* trigger = _inp_get_trigger_name(object->get_name());
    if (!trigger && pass == PASS_MARK) warning("[inp] Unknown trigger name '%s'", object->get_name());
    return trigger;
}

// A held trigger whose binding changes no longer feeds its impulse until it is let go.
void note_rebinding(inp_trigger_t* trigger)
{
    if (trigger->is_down) trigger->is_rebound = true;
}

bool walk_commands(const def_obj_t* commands, const layer_t& layer, pass_t pass, marks_t* marks)
{
    const def_pool_t* children = commands->get_children();
    if (!children) return true;
    bool is_well_formed = true;
    def_pool_t::iterator_t at = nullptr;
    for (const def_obj_t* o = children->get_object_first(&at); o; o = children->get_object_next(&at)) {
        if (!o->find("command")) continue;
        const char* text = o->get_value("command");
        const bool is_privileged = o->get_bool("privileged");
        inp_trigger_t* trigger = trigger_of(o, pass);
        if (!trigger) {
            is_well_formed = false;
            continue;
        }
        uint8_t& mark = marks->command[trigger->code];
        if (pass == PASS_MARK) {
            const bool is_same = std::strcmp(trigger->command ? trigger->command : "", text) == 0 &&
                                 trigger->is_privileged == is_privileged;
            mark = is_same ? MARK_KEPT : layer.number;
        } else if (mark == layer.number) {
            note_rebinding(trigger);
            _inp_bind_command(trigger, text, is_privileged, o->get_int("id"));
        }
    }
    return is_well_formed;
}

bool walk_impulses(const def_obj_t* impulses, const layer_t& layer, pass_t pass, marks_t* marks)
{
    const def_pool_t* children = impulses->get_children();
    if (!children) return true;
    bool is_well_formed = true;
    def_pool_t::iterator_t at = nullptr;
    for (const def_obj_t* o = children->get_object_first(&at); o; o = children->get_object_next(&at)) {
        const char* name = o->get_value("impulse");
        if (!name[0]) continue;
        const int id = o->get_int("id");
        inp_trigger_t* trigger = trigger_of(o, pass);
        inp_impulse_t* impulse = _inp_get_impulse_name(name);
        if (trigger && !impulse && pass == PASS_MARK) warning("[inp] Unknown impulse name '%s'", name);
        if (!trigger || !impulse) {
            is_well_formed = false;
            continue;
        }
        uint8_t& mark = marks->impulse[trigger->code];
        if (pass == PASS_MARK) {
            mark = trigger->impulse == impulse && trigger->binding_id == id ? MARK_KEPT : layer.number;
        } else if (mark == layer.number) {
            note_rebinding(trigger);
            _inp_bind_impulse(trigger, impulse, id);
            impulse->is_activated = false;
        }
    }
    return is_well_formed;
}

// One pass over a layer; false when its pool is malformed. A missing pool passes.
bool walk(const layer_t& layer, pass_t pass, marks_t* marks)
{
    if (!layer.pool) return true;
    const def_obj_t* commands = layer.pool->find("commands");
    const def_obj_t* impulses = layer.pool->find("impulses");
    if (!commands || !impulses) return false;
    const bool are_commands_well_formed = walk_commands(commands, layer, pass, marks);
    return walk_impulses(impulses, layer, pass, marks) && are_commands_well_formed;
}

// Removes every binding that no layer decided.
void remove_undecided(const marks_t& marks)
{
    for (inp_trigger_t& t : inp_state().triggers) {
        if (marks.command[t.code] == MARK_UNDECIDED) _inp_bind_command(&t, nullptr, false, 0);
        if (marks.impulse[t.code] == MARK_UNDECIDED) _inp_bind_impulse(&t, nullptr, 0);
    }
}

// A new object of the name, added to the pool; null when it cannot be made.
def_obj_t* add_child(def_pool_t* pool, const char* name)
{
    if (!pool) return nullptr;
    def_obj_t* object = pool->new_object(name);
    if (!object) return nullptr;
    if (pool->add_object(object)) return object;
    delete object;
    return nullptr;
}

bool store_impulse(def_obj_t* impulses, const inp_trigger_t& trigger)
{
    if (!trigger.impulse->name[0]) {
        warning("[inp] the impulse %u bound to '%s' has no name and is not stored",
                static_cast<unsigned>(trigger.impulse - inp_state().impulses), trigger.name);
        return true;
    }
    def_obj_t* object = add_child(impulses->get_children(), trigger.name);
    if (!object || !object->add("impulse", trigger.impulse->name, nullptr)) return false;
    if (trigger.binding_id) object->set_int("id", trigger.binding_id);
    return true;
}

bool store_command(def_obj_t* commands, const inp_trigger_t& trigger)
{
    def_obj_t* object = add_child(commands->get_children(), trigger.name);
    if (!object || !object->add("command", trigger.command, nullptr)) return false;
    if (trigger.is_privileged) object->set_bool("privileged", true);
    if (trigger.binding_id) object->set_int("id", trigger.binding_id);
    return true;
}

}  // namespace

extern "C" {

bool inp_store_bindings(def_pool_t* pool)
{
    if (!pool) {
        error("[inp] inp_store_bindings: no pool");
        return false;
    }
    pool->clear();
    def_obj_t* commands = add_child(pool, "commands");
    def_obj_t* impulses = add_child(pool, "impulses");
    bool is_stored = commands && impulses;
    for (const inp_trigger_t& t : inp_state().triggers) {
        if (!is_stored) break;
        if (!t.name[0]) continue;
        if (t.impulse) is_stored = store_impulse(impulses, t);
        if (is_stored && has_command(t)) is_stored = store_command(commands, t);
    }
    if (is_stored) return true;
    pool->clear();
    error("[inp] the bindings could not be stored");
    return false;
}

bool _inp_restore_bindings(def_pool_t* system, def_pool_t* user, def_pool_t* modal)
{
    const layer_t layers[] = {{system, MARK_SYSTEM, "system"}, {user, MARK_USER, "user"}, {modal, MARK_MODAL, "modal"}};
    marks_t marks;
    bool is_well_formed[3];
    reset_marks(&marks);
    for (unsigned i = 0; i < 3; ++i) is_well_formed[i] = walk(layers[i], PASS_MARK, &marks);
    if (!is_well_formed[0]) {
        error("[inp] Malformed system trigger bindings compiled in the application!");
        return false;
    }
    // Marked again by the layers that count: a malformed user or modal layer is ignored
    // as a whole.
    reset_marks(&marks);
    for (unsigned i = 0; i < 3; ++i) {
        if (is_well_formed[i]) walk(layers[i], PASS_MARK, &marks);
    }
    remove_undecided(marks);
    bool is_restored = true;
    for (unsigned i = 0; i < 3; ++i) {
        if (!is_well_formed[i]) continue;
        if (walk(layers[i], PASS_APPLY, &marks)) continue;
        error("[inp] Could not restore %s bindings.", layers[i].name);
        is_restored = false;
    }
    return is_restored;
}

}  // extern "C"

}  // namespace zelvo

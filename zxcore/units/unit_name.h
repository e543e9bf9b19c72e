// Unit names: the process-wide name tree of named units.
//
// Named units (unit_t) are found by a dotted name such as "world.trucks.t01": namespaces
// for the leading components and a list of units under the last namespace for the final
// one. Components are name tokens (zxcore/text/name_token.h), so names are short,
// case-folded identifiers; runs of "." separate them and make no empty components. All
// unit systems share one tree; it lives while some unit system exists or some name is
// still in it. A nameless unit is written and read under a name made from its address
// below the reserved first component "_nameless".
//
// Each namespace keeps its lists in the order names were given (the newest first) and,
// once a list is long, an index of it, so that finding or giving a name takes the same
// time however many units share the namespace.
//
// The tree holds no locks; it is used from the main thread only.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"
#include "zxcore/strings/string.h"

namespace zelvo {

class unit_base_t;
class unit_t;
struct unit_name_node_t;

// The name record inside every unit_t. The unit owns it; the tree links records of the
// units under one namespace into a circular list.
class unit_name_t {
public:
    static constexpr uint64_t DEAD_BIT = uint64_t(1) << 63;  // set by unit_t::destroy

    unit_name_t() = default;
    // Leaves the tree (see remove_name).
    ~unit_name_t() { remove_name(); }

    // Gives the unit the name. False, with nothing changed, for a name that fails
    // unit_name_is_valid or that another unit holds; true, with nothing changed, for the
    // unit's own name. Otherwise the current name goes first; a failure to get a namespace
    // node then leaves the unit nameless (false). No message.
    bool set_name(const string& name, bool refuse_reserved);
    // The unit of that name, or null (also for a malformed name). Case is ignored.
    static unit_t* find_unit(const string& name);
    // Writes the dotted name into out (emptied first). False when out cannot hold it or a
    // token has no text; the empty text for a nameless record.
    bool compose_name(mstring_t* out) const;
    // out = "_nameless" and the unit's address in upper-case hexadecimal (16 digits here),
    // each group of 4 digits preceded by "."; false when out cannot hold it.
    static bool compose_nameless(mstring_t* out, const unit_base_t* unit);
    // This record takes source's name and its place in the tree; this record's own name goes
    // first. A nameless source leaves this record nameless. Nothing when source is this.
    void take_name(unit_name_t& source);
    // Leaves the tree: out of its list, the record cleared, and the namespaces that became
    // empty removed upwards.
    void remove_name();
    // The name no longer finds the unit; compose_name still gives it.
    void mark_dead();

    bool is_nameless() const { return next == nullptr; }
    // Whether the name's first component is the reserved "_nameless" (the form in which
    // nameless units are written); false for a nameless record.
    bool is_reserved_name() const;

    unit_name_node_t* parent = nullptr;  // the namespace; null at the root
    unit_name_t* next = nullptr;         // circular list of the units under parent
    unit_name_t* prev = nullptr;
    uint64_t token = 0;                  // the last component

    unit_name_t(const unit_name_t&) = delete;
    unit_name_t& operator=(const unit_name_t&) = delete;
};

// Whether text is a well-formed unit name: at least one component, each a valid token,
// and, when refuse_reserved is set, a first component other than "_nameless" (case
// ignored).
bool unit_name_is_valid(const string& text, bool refuse_reserved);

// The tree's life, driven by unit_system_t: the first unit system prepares an empty tree
// (a tree still holding names is kept as it is); the last one frees the node storage
// when no name is left in it.
void unit_name_tree_begin();
void unit_name_tree_end();
// True when no namespace and no named unit is in the tree.
bool unit_name_tree_is_empty();

}  // namespace zelvo

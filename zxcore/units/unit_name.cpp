#include "zxcore/units/unit_name.h"

#include <cstdint>
#include <cstring>

#include "zxcore/collections/vptrhash.h"
#include "zxcore/system/alloc.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit.h"

namespace zelvo {

// The namespaces or the unit records under one namespace: a circular list, its length,
// and, once the list is long, an index from each live token to its entry, so that finding
// a name does not compare the siblings one by one. Dead tokens are not in the index; the
// list keeps its order, the index only finds.
template <class T>
struct unit_name_list_t {
    T* head;
    unsigned count;
    vptrhash_t* index;  // null while the list is short (or an index could not be had)
};

// A namespace of the name tree.
struct unit_name_node_t {
    unit_name_node_t* parent;                    // null at the root
    unit_name_node_t* next;                      // circular list of sibling namespaces
    unit_name_node_t* prev;
    uint64_t token;                              // the component
    unit_name_list_t<unit_name_node_t> children;  // the child namespaces
    unit_name_list_t<unit_name_t> units;          // the units under this namespace
};

namespace {

constexpr unsigned nodes_per_block = 256;

// A list gets its index when it reaches this length, and tries again at every power of two
// after a failed attempt. Shorter lists are searched faster one by one.
constexpr unsigned index_threshold = 8;

struct node_block_t {
    node_block_t* next;
    unit_name_node_t nodes[nodes_per_block];
};

// The one name tree of the process.
struct name_tree_t {
    unit_name_list_t<unit_name_node_t> root_namespaces{};
    unit_name_list_t<unit_name_t> root_units{};
    node_block_t* blocks = nullptr;
    unit_name_node_t* free_nodes = nullptr;  // linked through next
};

name_tree_t tree;

unit_name_node_t* take_node()
{
    if (!tree.free_nodes) {
        node_block_t* block = static_cast<node_block_t*>(zx_alloc_vector(sizeof(node_block_t)));
        if (!block) return nullptr;
        block->next = tree.blocks;
        tree.blocks = block;
        for (unsigned i = 0; i < nodes_per_block; ++i) {
            block->nodes[i].next = tree.free_nodes;
            tree.free_nodes = &block->nodes[i];
        }
    }
    unit_name_node_t* node = tree.free_nodes;
    tree.free_nodes = node->next;
    *node = unit_name_node_t{};
    return node;
}

void give_node(unit_name_node_t* node)
{
    node->next = tree.free_nodes;
    tree.free_nodes = node;
}

void free_blocks()
{
    while (tree.blocks) {
        node_block_t* next = tree.blocks->next;
        zx_free_vector(tree.blocks);
        tree.blocks = next;
    }
    tree = name_tree_t{};
}

bool is_live(uint64_t token)
{
    return (token & unit_name_t::DEAD_BIT) == 0;
}

template <class T>
void drop_index(unit_name_list_t<T>& list)
{
    zx_destroy(list.index);
    list.index = nullptr;
}

// Puts item under its token; a failed put drops the index, so that it never misses a name.
template <class T>
void index_put(unit_name_list_t<T>& list, T* item)
{
    if (!list.index || !is_live(item->token)) return;
    if (!list.index->put(&item->token, sizeof item->token, item)) drop_index(list);
}

// Takes item's token out of the index when the index holds item under it.
template <class T>
void index_remove(unit_name_list_t<T>& list, const T* item)
{
    if (!list.index || !is_live(item->token)) return;
    void* removed = list.index->remove_key(&item->token, sizeof item->token);
    if (removed && removed != item && !list.index->put(&item->token, sizeof item->token, removed)) drop_index(list);
}

// Indexes every live entry of a list that has none.
template <class T>
void build_index(unit_name_list_t<T>& list)
{
    list.index = zx_create<vptrhash_t>();
    T* item = list.head;
    do {
        index_put(list, item);
        item = item->next;
    } while (list.index && item != list.head);
}

template <class T>
void link_as_head(unit_name_list_t<T>& list, T* item)
{
    T*& head = list.head;
    if (!head) {
        item->next = item->prev = item;
    } else {
        item->next = head;
        item->prev = head->prev;
        head->prev->next = item;
        head->prev = item;
    }
    head = item;
    ++list.count;
    if (list.index)
        index_put(list, item);
    else if (list.count >= index_threshold && (list.count & (list.count - 1)) == 0)
        build_index(list);
}

template <class T>
void unlink(unit_name_list_t<T>& list, T* item)
{
    index_remove(list, item);
    T*& head = list.head;
    if (item->next == item) {
        head = nullptr;
    } else {
        item->prev->next = item->next;
        item->next->prev = item->prev;
        if (head == item) head = item->next;
    }
    item->next = item->prev = nullptr;
    --list.count;
    if (list.count == 0) drop_index(list);
}

// The entry of a live token, or null.
template <class T>
T* find_in(const unit_name_list_t<T>& list, uint64_t token)
{
    if (list.index) return static_cast<T*>(list.index->find(&token, sizeof token));
    T* const head = list.head;
    if (!head) return nullptr;
    T* item = head;
    do {
        if (item->token == token) return item;
        item = item->next;
    } while (item != head);
    return nullptr;
}

// Walks the components of a dotted name; runs of "." make no empty components.
class name_cursor_t {
public:
    explicit name_cursor_t(const string& text) : p_(text.c_str()) { skip_separators(); }

    bool at_end() const { return *p_ == '\0'; }
    // The next component as a token; false when it is no valid token.
    bool next(uint64_t* token)
    {
        const char* start = p_;
        while (*p_ != '\0' && *p_ != '.') ++p_;
        const size_t length = static_cast<size_t>(p_ - start);
        skip_separators();
        if (length > token_max_length) return false;
        char component[token_max_length + 1];
        std::memcpy(component, start, length);
        component[length] = '\0';
        return string_to_token(token, string(component));
    }

private:
    void skip_separators()
    {
        while (*p_ == '.') ++p_;
    }

    const char* p_;
};

uint64_t reserved_token()
{
    static const uint64_t token = [] {
        uint64_t packed = 0;
        string_to_token(&packed, "_nameless");
        return packed;
    }();
    return token;
}

// The namespace list below parent (the root list for null).
unit_name_list_t<unit_name_node_t>& namespaces_of(unit_name_node_t* parent)
{
    return parent ? parent->children : tree.root_namespaces;
}

unit_name_list_t<unit_name_t>& units_of(unit_name_node_t* parent)
{
    return parent ? parent->units : tree.root_units;
}

// Removes empty namespaces from node upwards.
void prune(unit_name_node_t* node)
{
    while (node && !node->children.head && !node->units.head) {
        unit_name_node_t* parent = node->parent;
        unlink(namespaces_of(parent), node);
        give_node(node);
        node = parent;
    }
}

// The record named text, or null.
unit_name_t* find_record(const string& text)
{
    name_cursor_t cursor(text);
    if (cursor.at_end()) return nullptr;
    unit_name_node_t* level = nullptr;
    for (;;) {
        uint64_t token;
        if (!cursor.next(&token)) return nullptr;
        if (cursor.at_end()) return find_in(units_of(level), token);
        level = find_in(namespaces_of(level), token);
        if (!level) return nullptr;
    }
}

// Appends the path of node (root first), each component followed by ".".
bool append_path(mstring_t* out, const unit_name_node_t* node)
{
    if (!node) return true;
    if (!append_path(out, node->parent)) return false;
    string_fixed_t<token_max_length + 1> component;
    return token_to_string(&component, node->token) && out->append(component) && out->append(".");
}

}  // namespace

bool unit_name_is_valid(const string& text, bool refuse_reserved)
{
    name_cursor_t cursor(text);
    if (cursor.at_end()) return false;
    bool first = true;
    while (!cursor.at_end()) {
        uint64_t token;
        if (!cursor.next(&token)) return false;
        if (first && refuse_reserved && token == reserved_token()) return false;
        first = false;
    }
    return true;
}

bool unit_name_t::set_name(const string& name, bool refuse_reserved)
{
    if (!unit_name_is_valid(name, refuse_reserved)) return false;
    // A named unit looks first: giving up its own name may remove namespaces of the path.
    if (!is_nameless()) {
        if (unit_name_t* holder = find_record(name)) return holder == this;
        remove_name();
    }

    name_cursor_t cursor(name);
    unit_name_node_t* level = nullptr;
    uint64_t component = 0;
    for (;;) {
        if (!cursor.next(&component)) {
            prune(level);
            return false;
        }
        if (cursor.at_end()) break;
        unit_name_node_t* node = find_in(namespaces_of(level), component);
        if (!node) {
            node = take_node();
            if (!node) {
                prune(level);
                return false;
            }
            node->parent = level;
            node->token = component;
            link_as_head(namespaces_of(level), node);
        }
        level = node;
    }
    if (find_in(units_of(level), component)) {
        prune(level);
        return false;  // another unit holds the name
    }
    token = component;
    parent = level;
    link_as_head(units_of(level), this);
    return true;
}

unit_t* unit_name_t::find_unit(const string& name)
{
    unit_name_t* record = find_record(name);
    return record ? unit_t::from_name_record(record) : nullptr;
}

bool unit_name_t::compose_name(mstring_t* out) const
{
    out->assign(string::EMPTY);
    if (is_nameless()) return true;
    string_fixed_t<token_max_length + 1> last;
    return append_path(out, parent) && token_to_string(&last, token) && out->append(last);
}

bool unit_name_t::is_reserved_name() const
{
    if (is_nameless()) return false;
    if (!parent) return (token & ~DEAD_BIT) == reserved_token();
    const unit_name_node_t* node = parent;
    while (node->parent) node = node->parent;
    return node->token == reserved_token();
}

bool unit_name_t::compose_nameless(mstring_t* out, const unit_base_t* unit)
{
    constexpr unsigned digits = sizeof(uintptr_t) * 2;
    const uintptr_t address = reinterpret_cast<uintptr_t>(unit);
    char text[9 + digits + digits / 4 + 2];
    size_t length = 0;
    for (const char* p = "_nameless"; *p; ++p) text[length++] = *p;
    for (unsigned i = 0; i < digits; ++i) {
        // The first group is the shorter one when the digits do not split into fours.
        if ((digits - i) % 4 == 0 || i == 0) text[length++] = '.';
        const unsigned digit = (address >> (4 * (digits - 1 - i))) & 0xF;
        text[length++] = "0123456789ABCDEF"[digit];
    }
    text[length] = '\0';
    return out->assign(string(text));
}

void unit_name_t::take_name(unit_name_t& source)
{
    if (&source == this) return;
    remove_name();
    if (source.is_nameless()) return;
    token = source.token;
    parent = source.parent;
    unit_name_list_t<unit_name_t>& list = units_of(parent);
    if (source.next == &source) {
        next = prev = this;
    } else {
        next = source.next;
        prev = source.prev;
        prev->next = this;
        next->prev = this;
    }
    list.head = this;
    index_put(list, this);
    source.next = source.prev = nullptr;
    source.parent = nullptr;
    source.token = 0;
}

void unit_name_t::mark_dead()
{
    if (!is_nameless()) index_remove(units_of(parent), this);
    token |= DEAD_BIT;
}

void unit_name_t::remove_name()
{
    if (is_nameless()) {
        parent = nullptr;
        token = 0;
        return;
    }
    unit_name_node_t* level = parent;
    unlink(units_of(level), this);
    parent = nullptr;
    token = 0;
    prune(level);
}

void unit_name_tree_begin()
{
    if (unit_name_tree_is_empty()) free_blocks();
}

void unit_name_tree_end()
{
    if (unit_name_tree_is_empty()) free_blocks();
}

bool unit_name_tree_is_empty()
{
    return !tree.root_namespaces.head && !tree.root_units.head;
}

}  // namespace zelvo

/*
 * Keeps a call tree in module-wide state and records calls and times per frame slot. A sample's
 * constructor runs enter, which finds or creates a child of the current node and opens a call; its
 * destructor runs leave, which closes the call and moves back to the parent. A frame request only
 * sets a flag, which leave acts on once the current node is the root again, because switching
 * slots resets the open-call data of the whole tree. Creation must come before sampling, and
 * without it current is null and samples do nothing.
 */
#include "zxcore/timing/profiler.h"

#include "zxcore/log/message.h"
#include "zxcore/timing/timer.h"

namespace zelvo {

namespace {

const char root_name[] = "PROFILED_CODE";
const char default_zone_name[] = "?";

profiler_node_t* root = nullptr;
// The innermost open node, under which the next sample is placed. Null turns enter and leave into
// no-ops.
profiler_node_t* current = nullptr;
// The head is the default zone for as long as the profiler exists; find_zone relies on that.
profiler_zone_t* zones = nullptr;
uint64_t frame_start_cycles = 0;
bool advance_requested = false;
bool paused = false;
profiler_frame_iterator_t frame_position;
unsigned active_frame = 0;
unsigned creations = 0;

unsigned slot(unsigned frame_index)
{
    return frame_index % PROFILER_FRAMES;
}

// Only the outermost call stores the start and the slot. Recursive calls add to the count, so five
// nested calls give calls 5 but one span of time.
void open_call(profiler_node_t* node, uint64_t now_cycles)
{
    if (node->depth++ == 0) {
        node->start_cycles = now_cycles;
        node->frame = active_frame;
    }
    ++node->calls[node->frame];
}

// Closes one call of the node; the outermost call adds its time and returns to the parent.
void close_call(profiler_node_t* node)
{
    if (--node->depth > 0) return;
    const uint64_t elapsed = tmr_cycles_to_usec(tmr_get_cycles() - node->start_cycles);
    // The slot stored when the call opened is used, so the time lands beside the call count it
    // belongs to.
    node->total_time[node->frame] += elapsed;
    if (node->parent) node->parent->child_time[node->frame] += elapsed;
    // The root has no parent, so closing it leaves current null until switch_frame sets it again.
    current = node->parent;
}

profiler_node_t* find_child(const profiler_node_t* node, const char* name)
{
    for (profiler_node_t* child = node->first_child; child; child = child->next_sibling)
        if (child->name == name) return child;
    return nullptr;
}

// The zone of that name, created after the default zone when absent; the default zone for
// a null name or when there is no memory for a new zone.
profiler_zone_t* find_zone(const char* name)
{
    if (!name) return zones;
    for (profiler_zone_t* zone = zones; zone; zone = zone->next)
        if (zone->name == name) return zone;
    profiler_zone_t* zone = new profiler_zone_t;
    if (!zone) {
        error("[profiler] no memory for zone '%s'; its samples join the default zone", name);
        return zones;
    }
    zone->name = name;
    // Linking behind the head keeps the default zone first.
    zone->next = zones->next;
    zones->next = zone;
    return zone;
}

void link_into_zone(profiler_node_t* node, profiler_zone_t* zone)
{
    for (profiler_node_t* chain = zone->first_chain; chain; chain = chain->next_chain) {
        if (chain->name != node->name) continue;
        // The new node goes second in its chain. The first node carries next_chain, so putting
        // another node in front would cut off the zone's other chains.
        node->next_in_chain = chain->next_in_chain;
        chain->next_in_chain = node;
        return;
    }
    node->next_chain = zone->first_chain;
    zone->first_chain = node;
}

profiler_node_t* create_child(profiler_node_t* parent, const char* name, const char* zone_name)
{
    profiler_node_t* node = new profiler_node_t;
    if (!node) {
        error("[profiler] no memory for sample '%s'", name);
        return nullptr;
    }
    node->name = name;
    node->parent = parent;
    node->next_sibling = parent->first_child;
    parent->first_child = node;
    link_into_zone(node, find_zone(zone_name));
    return node;
}

profiler_node_t* enter(const char* name, const char* zone_name)
{
    if (!current || !name) return nullptr;
    profiler_node_t* node = current;
    // A sample with the current node's own name is recursion and reuses that node instead of
    // growing a child.
    if (name != current->name) {
        node = find_child(current, name);
        if (!node) node = create_child(current, name, zone_name);
        if (!node) return nullptr;
        current = node;
    }
    open_call(node, tmr_get_cycles());
    return node;
}

// Clears one slot in this node, its later siblings and everything below them. It also zeroes
// depth, so no call may be open when it runs.
void clear_frame(profiler_node_t* node, unsigned frame_index)
{
    for (; node; node = node->next_sibling) {
        node->total_time[frame_index] = 0;
        node->child_time[frame_index] = 0;
        node->calls[frame_index] = 0;
        node->start_cycles = 0;
        node->frame = 0;
        node->depth = 0;
        clear_frame(node->first_child, frame_index);
    }
}

void switch_frame()
{
    // The root is closed first so that its time reaches the old slot; while paused, clear_frame
    // then wipes that same slot before it is refilled.
    close_call(root);
    if (!paused) {
        // The position wraps, so 63 is followed by 0.
        frame_position.position = slot(frame_position.position + 1);
        active_frame = frame_position.position;
    }
    clear_frame(root, active_frame);
    current = root;
    frame_start_cycles = tmr_get_cycles();
    open_call(root, frame_start_cycles);
    advance_requested = false;
}

void leave(profiler_node_t* node)
{
    // The node is only compared, never read, until it is known to be the current one: the
    // profiler may have been taken down and rebuilt while the sample was open.
    if (!current) return;
    // A new root may be allocated at the address of a freed node, so a match with the root is
    // refused too. Closing the root here would set current to null and stop all sampling.
    if (node != current || node == root) {
        error("[profiler] a sample ended out of order; ignored");
        return;
    }
    close_call(node);
    // In a recursive top-level sample, current stays on the node until its last call closes, so
    // the switch waits for the outermost one.
    if (advance_requested && current == root) switch_frame();
}

void delete_tree(profiler_node_t* node)
{
    while (node) {
        // The sibling link is read before its node is freed.
        profiler_node_t* next = node->next_sibling;
        delete_tree(node->first_child);
        delete node;
        node = next;
    }
}

}  // namespace

uint64_t profiler_node_t::self_time(unsigned frame_index) const
{
    const unsigned f = slot(frame_index);
    return total_time[f] > child_time[f] ? total_time[f] - child_time[f] : 0;
}

unsigned profiler_node_t::tree_calls(unsigned frame_index) const
{
    unsigned sum = calls[slot(frame_index)];
    for (const profiler_node_t* child = first_child; child; child = child->next_sibling)
        sum += child->tree_calls(frame_index);
    return sum;
}

unsigned profiler_node_t::chain_calls(unsigned frame_index) const
{
    unsigned sum = 0;
    // The sum starts at this node, so a total for the whole chain needs a call on the chain's
    // first node.
    for (const profiler_node_t* node = this; node; node = node->next_in_chain) sum += node->calls[slot(frame_index)];
    return sum;
}

uint64_t profiler_node_t::chain_self_time(unsigned frame_index) const
{
    const unsigned f = slot(frame_index);
    uint64_t sum = 0;
    for (const profiler_node_t* node = this; node; node = node->next_in_chain) sum += node->self_time(f);
    return sum;
}

uint64_t profiler_node_t::chain_total_time(unsigned frame_index) const
{
    uint64_t sum = 0;
    for (const profiler_node_t* node = this; node; node = node->next_in_chain) sum += node->total_time[slot(frame_index)];
    return sum;
}

unsigned profiler_zone_t::subtree_calls(unsigned frame_index) const
{
    unsigned sum = 0;
    for (const profiler_node_t* chain = first_chain; chain; chain = chain->next_chain) sum += chain->chain_calls(frame_index);
    return sum;
}

uint64_t profiler_zone_t::self_time(unsigned frame_index) const
{
    uint64_t sum = 0;
    for (const profiler_node_t* chain = first_chain; chain; chain = chain->next_chain)
        sum += chain->chain_self_time(frame_index);
    return sum;
}

profiler_sample_t::profiler_sample_t(const char* name, const char* zone_name) : node(enter(name, zone_name)) {}

profiler_sample_t::~profiler_sample_t()
{
    if (node) leave(node);
}

void profiler_advance_frame()
{
    advance_requested = true;
}

const profiler_frame_iterator_t& profiler_pause()
{
    paused = true;
    // The caller gets a reference to live state: position moves on after profiler_unpause, while
    // shown stays until the next pause.
    frame_position.shown = frame_position.position;
    return frame_position;
}

void profiler_unpause()
{
    paused = false;
}

uint64_t profiler_elapsed_time()
{
    if (!root) return 0;
    return tmr_cycles_to_usec(tmr_get_cycles() - frame_start_cycles);
}

profiler_node_t* profiler_tree()
{
    return root;
}

profiler_zone_t* profiler_zones()
{
    return zones;
}

void profiler_root_create()
{
    if (creations > 0) {
        ++creations;
        return;
    }
    root = new profiler_node_t;
    zones = new profiler_zone_t;
    if (!root || !zones) {
        error("[profiler] no memory for the profiler");
        // One of the two may have been allocated, and deleting null does nothing. The count stays
        // 0, so a later call can try again.
        delete root;
        delete zones;
        root = nullptr;
        zones = nullptr;
        return;
    }
    root->name = root_name;
    zones->name = default_zone_name;
    current = root;
    advance_requested = false;
    paused = false;
    frame_position = profiler_frame_iterator_t();
    active_frame = 0;
    frame_start_cycles = tmr_get_cycles();
    open_call(root, frame_start_cycles);
    creations = 1;
}

void profiler_root_destroy()
{
    // Testing for 0 first keeps the unsigned count from wrapping on a surplus call.
    if (creations == 0 || --creations > 0) return;
    // The tree owns the nodes and zones merely point at them, so each node is freed once here and
    // the zones are freed on their own.
    delete_tree(root);
    while (zones) {
        profiler_zone_t* next = zones->next;
        delete zones;
        zones = next;
    }
    root = nullptr;
    current = nullptr;
}

}  // namespace zelvo

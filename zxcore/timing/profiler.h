// The hierarchical profiler.
//
// Code marks a region with a profiler_sample_t on the stack; samples nest as the scopes that
// hold them, and each distinct path of names becomes a node of one call tree under the root
// "PROFILED_CODE". Every node records, for each of the last PROFILER_FRAMES frames, its calls,
// its time including its children and its children's time (microseconds, measured with the
// cycle counter). The host calls profiler_advance_frame once a frame; the switch to the next
// slot of the ring happens when the next top-level sample ends, and clears that slot.
//
// Nodes are also grouped by zone: a zone is a named group of samples, and within it the
// nodes of one name (under different parents) form a chain, so that a name's totals can be
// summed wherever it was called from. Names of samples and zones are compared by pointer:
// every sample site uses one constant string per name.
//
// While paused the profiler keeps recording into one slot again and again, so that the
// earlier frames stay as they were for a viewer. The tree only grows until shutdown. One
// thread only: the profiler is module-wide state.
#pragma once

#include <cstdint>

#include "zxcore/system/alloc.h"

namespace zelvo {

constexpr unsigned PROFILER_FRAMES = 64;  // frames in the ring; frame indices are taken modulo it

// One place in the call tree. Created by the profiler at the first pass through a sample
// site and owned by the profiler until shutdown; readers must not change it.
struct profiler_node_t : zx_object_t {
    const char* name = nullptr;
    uint64_t total_time[PROFILER_FRAMES] = {};  // µs, including the children
    uint64_t child_time[PROFILER_FRAMES] = {};  // µs of the children
    uint32_t calls[PROFILER_FRAMES] = {};
    profiler_node_t* parent = nullptr;
    profiler_node_t* first_child = nullptr;
    profiler_node_t* next_sibling = nullptr;
    profiler_node_t* next_in_chain = nullptr;  // the next node of this name in this zone
    profiler_node_t* next_chain = nullptr;     // on a chain's first node: the zone's next chain
    uint64_t start_cycles = 0;                 // cycle counter at the open call's start
    unsigned frame = 0;                        // frame slot of the open call
    unsigned depth = 0;                        // nesting of open calls

    // The time without children, µs: the time minus the children's time, 0 when the
    // children's recorded time exceeds it (a frame cut short by a pause).
    uint64_t self_time(unsigned frame_index) const;
    // The calls of this node and of every node below it.
    unsigned tree_calls(unsigned frame_index) const;
    // The calls of this node and of the nodes after it in its chain.
    unsigned chain_calls(unsigned frame_index) const;
    // The time without children, µs, of this node and of the nodes after it in its chain.
    uint64_t chain_self_time(unsigned frame_index) const;
    // The time with children, µs, of this node and of the nodes after it in its chain.
    uint64_t chain_total_time(unsigned frame_index) const;
};

// A named group of samples. Zones are created by the profiler when a sample first names
// them and owned by it until shutdown; the first zone is the default zone "?".
struct profiler_zone_t : zx_object_t {
    const char* name = nullptr;
    profiler_zone_t* next = nullptr;
    profiler_node_t* first_chain = nullptr;  // first node of the zone's first chain

    // The chain calls of every chain of the zone.
    unsigned subtree_calls(unsigned frame_index) const;
    // The chain self time of every chain of the zone, µs.
    uint64_t self_time(unsigned frame_index) const;
};

// A position in the frame ring: the slot being recorded and the slot a viewer shows, both
// 0..PROFILER_FRAMES-1.
struct profiler_frame_iterator_t {
    unsigned position = 0;
    unsigned shown = 0;
};

// A sample of the region that lives as long as the object. Enters the node of name under
// the current node (creating it in the zone of that name, or in the default zone for a null
// zone name) and leaves it again on destruction. Without a profiler, or when no node could
// be created, the sample records nothing.
class profiler_sample_t {
public:
    explicit profiler_sample_t(const char* name, const char* zone_name = nullptr);
    ~profiler_sample_t();

    profiler_sample_t(const profiler_sample_t&) = delete;
    profiler_sample_t& operator=(const profiler_sample_t&) = delete;

private:
    profiler_node_t* node;
};

// Requests the switch to the next frame at the end of the next top-level sample.
void profiler_advance_frame();

// Stops moving through the ring (the current slot is recorded again and again) and returns
// the frame position, with the shown slot set to the slot being recorded.
const profiler_frame_iterator_t& profiler_pause();
// Moves through the ring again from the next frame switch on.
void profiler_unpause();

// µs since the current frame started; 0 without a profiler.
uint64_t profiler_elapsed_time();

// The root node "PROFILED_CODE"; null without a profiler.
profiler_node_t* profiler_tree();
// The default zone, the head of the zone list; null without a profiler.
profiler_zone_t* profiler_zones();

// Creates the profiler: the root node "PROFILED_CODE", entered once in frame 0, and the
// default zone. Called by the library's start-up. Creations nest with
// profiler_root_destroy: while one is in force another keeps the existing profiler. An
// allocation failure is logged and leaves no profiler.
void profiler_root_create();
// Withdraws one profiler_root_create; the last one frees every node and zone.
void profiler_root_destroy();

}  // namespace zelvo

// Pre-built markup: laid-out text turned once into vertex packets and protos.
//
// Static text (a window's captions) need not go through the fonts' batches every frame: a
// pml_bin_buffer_t records item buffers at their positions (precache), turns them into
// triangles of its own work memory, one run of vertices per material, and makes a proto
// for every batch of at most PML_BIN_BATCH_VERTICES vertices into its own render queue
// (build). Later frames only copy those protos into the frame's queue (copy). Its vertex
// packets are kept and reused from build to build; clear releases the protos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zxshared/ui/ui_rect.h"

namespace zelvo {

class c_item_t;
class pml_buffer_t;
class r_packet_t;
class r_queue_t;

inline constexpr unsigned PML_BIN_BATCH_VERTICES = 3000;  // vertices a proto draws at most
inline constexpr unsigned PML_BIN_ITEM_BYTES = 120;       // positions, texture coordinates, colours of an item

// One run of vertices of one material in the work memory.
struct pml_bin_entry_t {
    c_item_t* material;  // one reference while building; null when none was found
    uint32_t vertex_count;
    float* positions;     // x, y of the run's first vertex
    float* texcoords;     // u, v of it
    uint32_t* colours;    // its packed colour
    float tex_offset[2];  // added to every texture coordinate; zero
};

// One proto's share of an entry, hung on its packet.
struct pml_bin_batch_t {
    unsigned entry;  // the entry's index in the work memory
    unsigned first;  // the first vertex within the entry
    unsigned count;  // vertices
};

// Owned by its user (a window). Not copyable. The recorded item buffers must live until
// the next build.
class pml_bin_buffer_t {
public:
    // Empty, with a work memory holding only the entry count and a render queue of its own
    // (gfx_queue_alloc).
    pml_bin_buffer_t();
    // Gives every packet back, releases the protos and frees the queue and the work memory.
    ~pml_bin_buffer_t();

    // Records the buffer at (x, y) for the next build, and counts a material entry for
    // every item that carries a name or whose kind differs from the previous item's and a
    // visible item for every item that is not culled.
    void precache(pml_buffer_t* buffer, float x, float y);
    // Empties its queue, then turns the recorded buffers that meet clip into protos of it
    // (those across it clipped, texture coordinates in proportion) and forgets the records.
    // When the work memory cannot grow, "<pml_bin_buffer> cannot allocate enough memory to
    // operate [%d bytes]" is logged and nothing is built.
    void build(const ui_rect_t& clip);
    // Puts a new proto for each of its own, with the same vertex packet, material,
    // parameter packets and draw value, into queue, which then holds its only reference.
    void copy(r_queue_t* queue);
    // Releases its protos and forgets the counts; recorded buffers stay for the next build.
    void clear();

    r_queue_t* get_queue() const { return queue_; }
    // The entries of the work memory (as many as the last build made).
    unsigned get_entry_count() const;
    const pml_bin_entry_t* get_entry(unsigned index) const;
    // The bytes of the work memories of all bin buffers.
    static long get_total_bytes();

    pml_bin_buffer_t(const pml_bin_buffer_t&) = delete;
    pml_bin_buffer_t& operator=(const pml_bin_buffer_t&) = delete;

private:
    struct record_t {
        pml_buffer_t* buffer;
        float x, y;
    };
    // The work memory: the entry count, then the entries.
    struct work_t {
        uint32_t entry_count;
        pml_bin_entry_t entries[1];
    };

    bool reserve(size_t size);
    void fill(const record_t& record, const ui_rect_t& clip, unsigned entry_capacity, float** positions,
              float** texcoords, uint32_t** colours, unsigned* vertices_left);
    void make_protos();
    r_packet_t* packet_for(unsigned batch);

    std::vector<record_t> records_;
    std::vector<r_packet_t*> packets_;  // each with its pml_bin_batch_t
    r_queue_t* queue_ = nullptr;
    work_t* work_ = nullptr;
    size_t work_size_ = 0;
    unsigned visible_count_ = 0;
    unsigned entry_count_ = 0;  // entries counted by precache
};

}  // namespace zelvo

// The spatial hash.
//
// `spatialhash_t` finds the objects whose axis-aligned boxes overlap a query box without
// testing every object. It keeps up to four uniform grids of growing cell size (level 0
// the coarsest); an object is entered into the cells of the finest level whose cells are
// large compared with the object's box, and into the cells of every coarser level, so that
// a query of any size can start at the level that suits it and need only look at the
// objects that live at coarser levels above it. Objects are opaque pointers: the hash
// never touches what they point at.
//
// Grid cells are hashed into prime-sized bucket arrays per level; the entries of a bucket
// stay sorted by object pointer, so the results come out sorted and without duplicates.
// Queries are clamped to the bounds of everything stored first. Boxes are given by any
// two opposite corners.
#pragma once

#include <cstdint>

#include "zxcore/collections/vdatalist.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/geometry/aabox.h"
#include "zxcore/math/vec.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// A box index over opaque object pointers. Whoever creates it owns it; it owns its records
// and grids (nodes from block pools shared by all spatial hashes), not the objects.
class spatialhash_t : public zx_object_t {
public:
    // The most levels a hash has.
    static constexpr unsigned MAX_LEVELS = 4;
    // The number of object buckets that find an object again by its pointer.
    static constexpr unsigned OBJECT_BUCKETS = 4096;
    // The most cells a box is entered into at one level. A box that covers more at the
    // level its size chooses lives at the first coarser level where it covers no more
    // (with a warning), and is refused (with an error) when even level 0 is too fine.
    static constexpr unsigned MAX_CELLS_PER_BOX = 65536;

    // Cell size 200, ratio 8, 4 levels, threshold 3: levels of 102400, 12800, 1600 and 200.
    spatialhash_t();
    // The finest level gets cell_size, each coarser one ratio times the size of the next
    // finer one. level_count is taken modulo 5 (5 gives a hash without levels). An object
    // lives at the finest level where its largest extent is at most threshold cells.
    spatialhash_t(float cell_size, float ratio, unsigned level_count, float threshold);
    // The cell sizes of the levels, coarsest first, ended by a value that is not above 0;
    // the number of levels is the number of sizes modulo 5.
    spatialhash_t(const float* cell_sizes, float threshold);
    ~spatialhash_t();

    // Stores the object with the box between corners a and b. An object already stored is
    // entered anew with the new box. A box too large for every level (MAX_CELLS_PER_BOX) is
    // logged and not stored.
    void insert(const vec3_t& a, const vec3_t& b, void* object);
    // Gives the stored object the box between a and b (it keeps its level); false when the
    // object is not stored, and with an error when the new box covers more than
    // MAX_CELLS_PER_BOX cells at the object's level (the object keeps its old box).
    bool update(void* object, const vec3_t& a, const vec3_t& b);
    // Takes the object out; false when it is not stored. The bounds are not shrunk.
    bool remove(void* object);
    // The objects whose boxes overlap the box between a and b (touching counts), by
    // increasing pointer. The list belongs to the hash and is valid until the next query.
    const vptrlist_t& query(const vec3_t& a, const vec3_t& b);
    // Recomputes the bounds from the stored boxes (empty when nothing is stored).
    void recompute();
    // Takes every object out; the bounds stay.
    void clear();

    unsigned get_level_count() const { return level_count_; }
    unsigned get_object_count() const { return records_.get_count(); }
    // The box that holds every box stored since the last recompute (reversed when empty).
    const aabox_t& get_bounds() const { return bounds_; }
    // The level the object lives at, or -1 when it is not stored.
    int get_object_level(const void* object) const;

    spatialhash_t(const spatialhash_t&) = delete;
    spatialhash_t& operator=(const spatialhash_t&) = delete;

private:
    struct object_record_t;
    struct level_t;
    struct cell_range_t;

    void build_levels(const float* sizes_coarsest_first, unsigned count, float threshold);
    void free_levels();
    vdatalist_node_t* find(const void* object) const;
    void unlink_object_bucket(vdatalist_node_t* node);
    unsigned choose_level(const aabox_t& box) const;
    // The cells of the box at the level, counted up to MAX_CELLS_PER_BOX + 1.
    uint64_t count_cells(const level_t& level, const aabox_t& box) const;
    // The level the box's size chooses, or the first coarser one where it covers at most
    // MAX_CELLS_PER_BOX cells; -1 (logged) when there is none.
    int choose_bounded_level(const aabox_t& box, const void* object) const;
    void enter_levels(object_record_t* record);
    void leave_levels(object_record_t* record);
    void move_in_level(level_t& level, object_record_t* record, const aabox_t& new_box);
    bool enter_bucket(level_t& level, unsigned bucket, object_record_t* record);
    void leave_bucket(level_t& level, unsigned bucket, object_record_t* record);
    void collect(level_t& level, unsigned bucket, const aabox_t& box, bool living_here_only);

    struct level_t {
        float threshold = 0;          // in cells
        int origin[3] = {0, 0, 0};
        int cell_size[3] = {1, 1, 1};  // the cell size rounded, at least 1
        float reciprocal = 0;          // 1 / the cell size
        vptrlist_t cells;              // bucket runs of object_record_t*, each ended by a null marker
        unsigned bucket_count = 0;
        vptrlist_node_t** buckets = nullptr;  // the first node of each run, or null
        unsigned index = 0;
        unsigned size_index = 0;       // 0 for the finest level
    };

    level_t levels_[MAX_LEVELS];
    unsigned level_count_ = 0;
    vdatalist_t records_;
    vdatalist_node_t* object_buckets_[OBJECT_BUCKETS] = {};
    vptrlist_t results_;
    aabox_t bounds_;
};

}  // namespace zelvo

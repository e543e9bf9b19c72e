/*
 * Stores objects by their boxes in a stack of uniform grids, level 0 being the coarsest, and finds
 * the objects that meet a query box. insert picks a level from the box's longest side and enters
 * the record into the cells of that level and of every coarser one. query starts at the level that
 * suits its own box and works down to level 0, merging bucket entries into one list sorted by
 * address. The object buckets lead from a pointer to its record for update and remove. bounds_
 * covers every stored box and clips the queries.
 */
#include "zxcore/spatial/spatialhash.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "zxcore/log/message.h"
#include "zxcore/runtime/crc.h"

namespace zelvo {

// One stored object: its pointer first, so that a cell entry pointing at the record also
// points at the object's pointer.
struct spatialhash_t::object_record_t {
    void* object;
    aabox_t box;      // corners ordered component-wise
    int level;        // the finest level it is entered into
    unsigned bucket;  // its object bucket
};

// The cells of a box at one level, both ends included on every axis.
struct spatialhash_t::cell_range_t {
    int low[3];
    int high[3];

    bool contains(const int cell[3]) const
    {
        for (unsigned i = 0; i < 3; ++i)
            if (cell[i] < low[i] || cell[i] > high[i]) return false;
        return true;
    }
};

namespace {

// Bucket counts by size index, finest level first.
constexpr unsigned LEVEL_BUCKET_COUNTS[spatialhash_t::MAX_LEVELS + 1] = {65537, 16381, 4093, 1021, 257};
constexpr unsigned POOL_NODES_PER_CHUNK = 16;
constexpr float EMPTY_BOUND = 3.37e38f;

// The pools shared by every spatial hash. They are never destroyed, so a hash that
// outlives the other static objects can still give its nodes back.
bmem_manager_t& record_pool()
{
    // Only raw bytes and a pointer are static, so no destructor runs at exit; the pool is built in
    // place on the first call.
    alignas(bmem_manager_t) static unsigned char storage[sizeof(bmem_manager_t)];
    static bmem_manager_t* pool = ::new (storage) bmem_manager_t();
    return *pool;
}

bmem_manager_t& pointer_pool()
{
    alignas(bmem_manager_t) static unsigned char storage[sizeof(bmem_manager_t)];
    static bmem_manager_t* pool = ::new (storage) bmem_manager_t();
    return *pool;
}

aabox_t ordered_box(const vec3_t& a, const vec3_t& b)
{
    aabox_t box;
    for (unsigned i = 0; i < 3; ++i) {
        box.min[i] = a[i] < b[i] ? a[i] : b[i];
        box.max[i] = a[i] < b[i] ? b[i] : a[i];
    }
    return box;
}

uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The whole-number part of a coordinate as an int; coordinates beyond the range of int
// are held at its ends, and a NaN counts as 0.
long long floor_to_int(float v)
{
    if (!(v == v)) return 0;
    // The limits are compared in double because float cannot represent INT_MAX. The long long
    // result lets cell_of add an origin without overflowing int.
    const double f = std::floor(double(v));
    if (f < double(INT_MIN)) return INT_MIN;
    if (f > double(INT_MAX)) return INT_MAX;
    return static_cast<long long>(f);
}

}  // namespace

spatialhash_t::spatialhash_t() : spatialhash_t(200.0f, 8.0f, 4, 3.0f) {}

spatialhash_t::spatialhash_t(float cell_size, float ratio, unsigned level_count, float threshold)
{
    const unsigned count = level_count % (MAX_LEVELS + 1);
    float sizes[MAX_LEVELS] = {};
    float size = cell_size;
    // Filled from the back because build_levels wants the coarsest size first: the default 200,
    // ratio 8 and 4 levels give 102400, 12800, 1600, 200.
    for (unsigned i = count; i-- > 0;) {
        sizes[i] = size;
        size *= ratio;
    }
    build_levels(sizes, count, threshold);
}

spatialhash_t::spatialhash_t(const float* cell_sizes, float threshold)
{
    // The list ends at the first size that is not above 0, so the caller has to terminate it; a
    // null pointer gives no levels.
    unsigned given = 0;
    while (cell_sizes && cell_sizes[given] > 0) ++given;
    build_levels(cell_sizes, given % (MAX_LEVELS + 1), threshold);
}

spatialhash_t::~spatialhash_t()
{
    free_levels();
}

void spatialhash_t::build_levels(const float* sizes_coarsest_first, unsigned count, float threshold)
{
    records_.init_mm(sizeof(object_record_t), POOL_NODES_PER_CHUNK, &record_pool());
    results_.init_mm(POOL_NODES_PER_CHUNK, &pointer_pool());
    level_count_ = count;
    for (unsigned i = 0; i < count; ++i) {
        level_t& level = levels_[i];
        const float size = sizes_coarsest_first[i];
        level.threshold = threshold;
        // A cell narrower than half a unit still spans one whole unit of the integer grid.
        const long rounded = std::lround(size);
        const int whole = rounded < 1 ? 1 : rounded > INT_MAX ? INT_MAX : static_cast<int>(rounded);
        for (int& s : level.cell_size) s = whole;
        // Taken from the size as given, not the rounded one: 0.25 has a whole cell size of 1 but a
        // reciprocal of 4, which choose_level uses.
        level.reciprocal = 1.0f / size;
        level.index = i;
        level.size_index = count - 1 - i;
        level.bucket_count = LEVEL_BUCKET_COUNTS[level.size_index];
        level.cells.init_mm(POOL_NODES_PER_CHUNK, &pointer_pool());
        level.buckets = static_cast<vptrlist_node_t**>(zx_alloc_vector(sizeof(vptrlist_node_t*) * level.bucket_count));
        if (!level.buckets) {
            error("[spatialhash] no memory for the cell buckets of %u levels", count);
            // One missing bucket array drops all the levels. Objects can still be recorded
            // afterwards, at level -1, but queries find nothing.
            free_levels();
            break;
        }
        std::memset(level.buckets, 0, sizeof(vptrlist_node_t*) * level.bucket_count);
    }
    recompute();
}

void spatialhash_t::free_levels()
{
    for (level_t& level : levels_) {
        level.cells.remove_all();
        zx_free_vector(level.buckets);
        // After a failed build the destructor comes through here again, so no freed pointer may
        // stay behind.
        level.buckets = nullptr;
    }
    level_count_ = 0;
}

vdatalist_node_t* spatialhash_t::find(const void* object) const
{
    const unsigned bucket = crc12(&object, sizeof(object));
    for (vdatalist_node_t* node = object_buckets_[bucket]; node; node = node->next) {
        const object_record_t* record = static_cast<const object_record_t*>(node->data());
        // Records of one bucket stand next to each other in records_, and the bucket points at the
        // first, so a record of another bucket ends the search.
        if (record->bucket != bucket) break;
        if (record->object == object) return node;
    }
    return nullptr;
}

int spatialhash_t::get_object_level(const void* object) const
{
    const vdatalist_node_t* node = find(object);
    return node ? static_cast<const object_record_t*>(node->data())->level : -1;
}

void spatialhash_t::unlink_object_bucket(vdatalist_node_t* node)
{
    const object_record_t* record = static_cast<const object_record_t*>(node->data());
    // Only the head of a bucket's run needs repair. The next record takes over if it belongs to
    // the same bucket; otherwise the bucket becomes empty.
    if (object_buckets_[record->bucket] != node) return;
    vdatalist_node_t* next = node->next;
    const bool same_bucket = next && static_cast<const object_record_t*>(next->data())->bucket == record->bucket;
    object_buckets_[record->bucket] = same_bucket ? next : nullptr;
}

unsigned spatialhash_t::choose_level(const aabox_t& box) const
{
    float extent = box.max.x - box.min.x;
    if (box.max.y - box.min.y > extent) extent = box.max.y - box.min.y;
    if (box.max.z - box.min.z > extent) extent = box.max.z - box.min.z;
    // Tries the finest level first and takes the first whose cells hold the longest side within
    // the threshold. With the defaults, an extent of 1000 is 5 cells at level 3, over the
    // threshold of 3, but 0.625 at level 2, so 2 is chosen. Level 0 takes whatever is left.
    for (unsigned i = level_count_; i-- > 1;)
        if (extent * levels_[i].reciprocal <= levels_[i].threshold) return i;
    return 0;
}

namespace {

int cell_of(float v, int origin, int cell_size)
{
    // The division truncates toward zero: with origin 0 and cell size 200, both -150 and 150 fall
    // into cell 0. The result never decreases as v grows, so an ordered box gives low <= high.
    return static_cast<int>((floor_to_int(v) + origin) / cell_size);
}

// The bucket of a cell: the twelve bytes of its three integers, each as a signed byte,
// folded by h = 2h + b in unsigned arithmetic (so the bucket is never negative).
unsigned cell_bucket(const int cell[3], unsigned bucket_count)
{
    unsigned char bytes[3 * sizeof(int32_t)];
    for (unsigned axis = 0; axis < 3; ++axis) {
        const uint32_t v = static_cast<uint32_t>(cell[axis]);
        for (unsigned b = 0; b < 4; ++b) bytes[axis * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    uint32_t h = 0;
    // Different cells may share a bucket: (0, 1, 0) folds to 128 because seven doublings follow
    // its byte, and (0, 0, 16) also gives 16 * 8 = 128. Callers must therefore expect foreign
    // records and repeated visits to one bucket.
    for (unsigned char byte : bytes) h = h * 2 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
    return h % bucket_count;
}

// Calls visit(cell) for every cell of the range.
template <class visit_fn>
void for_each_cell(const int low[3], const int high[3], visit_fn visit)
{
    int cell[3];
    // The counters are wider than int so that a range ending at INT_MAX still terminates.
    for (long long x = low[0]; x <= high[0]; ++x)
        for (long long y = low[1]; y <= high[1]; ++y)
            for (long long z = low[2]; z <= high[2]; ++z) {
                cell[0] = int(x);
                cell[1] = int(y);
                cell[2] = int(z);
                visit(cell);
            }
}

}  // namespace

bool spatialhash_t::enter_bucket(level_t& level, unsigned bucket, object_record_t* record)
{
    // All buckets of a level share one list. Each used bucket is a run of records sorted by object
    // address and closed by a node with a null value, which stops the walks. An unused bucket is
    // null, so a run is never left with only its marker.
    vptrlist_node_t* first = level.buckets[bucket];
    if (!first) {
        vptrlist_node_t* marker = level.cells.append(nullptr);
        vptrlist_node_t* node = marker ? level.cells.insert(marker, record) : nullptr;
        if (!node) {
            level.cells.remove_pos(marker);
            return false;
        }
        level.buckets[bucket] = node;
        return true;
    }
    vptrlist_node_t* at = first;
    while (at->value && address(static_cast<object_record_t*>(at->value)->object) < address(record->object)) at = at->next;
    // Several cells of one box can hash to this bucket, but the record is kept once.
    if (at->value == record) return true;
    vptrlist_node_t* node = level.cells.insert(at, record);
    if (!node) return false;
    if (at == first) level.buckets[bucket] = node;
    return true;
}

void spatialhash_t::leave_bucket(level_t& level, unsigned bucket, object_record_t* record)
{
    vptrlist_node_t* first = level.buckets[bucket];
    if (!first) return;
    vptrlist_node_t* at = first;
    while (at->value && address(static_cast<object_record_t*>(at->value)->object) < address(record->object)) at = at->next;
    // Another cell of the same bucket may have taken it out already.
    if (at->value != record) return;
    vptrlist_node_t* next = at->next;
    level.cells.remove_pos(at);
    if (at != first) return;
    // If the marker follows the removed head, the run is empty and the marker goes too.
    if (next->value) {
        level.buckets[bucket] = next;
    } else {
        level.cells.remove_pos(next);
        level.buckets[bucket] = nullptr;
    }
}

namespace {

void range_of(const aabox_t& box, const int origin[3], const int cell_size[3], int low[3], int high[3])
{
    for (unsigned i = 0; i < 3; ++i) {
        low[i] = cell_of(box.min[i], origin[i], cell_size[i]);
        high[i] = cell_of(box.max[i], origin[i], cell_size[i]);
    }
}

}  // namespace

void spatialhash_t::enter_levels(object_record_t* record)
{
    bool complete = true;
    // Entering the coarser levels as well lets a query that starts at a coarse level find small
    // objects there without visiting finer cells. A level of -1 enters nothing.
    for (int i = record->level; i >= 0; --i) {
        level_t& level = levels_[i];
        cell_range_t range;
        range_of(record->box, level.origin, level.cell_size, range.low, range.high);
        for_each_cell(range.low, range.high, [&](const int cell[3]) {
            if (!enter_bucket(level, cell_bucket(cell, level.bucket_count), record)) complete = false;
        });
    }
    if (!complete) error("[spatialhash] no memory to enter object %p into every cell", record->object);
}

void spatialhash_t::leave_levels(object_record_t* record)
{
    for (int i = record->level; i >= 0; --i) {
        level_t& level = levels_[i];
        cell_range_t range;
        range_of(record->box, level.origin, level.cell_size, range.low, range.high);
        for_each_cell(range.low, range.high,
                      [&](const int cell[3]) { leave_bucket(level, cell_bucket(cell, level.bucket_count), record); });
    }
}

void spatialhash_t::move_in_level(level_t& level, object_record_t* record, const aabox_t& new_box)
{
    cell_range_t old_range, new_range;
    range_of(record->box, level.origin, level.cell_size, old_range.low, old_range.high);
    range_of(new_box, level.origin, level.cell_size, new_range.low, new_range.high);
    for_each_cell(old_range.low, old_range.high, [&](const int cell[3]) {
        if (!new_range.contains(cell)) leave_bucket(level, cell_bucket(cell, level.bucket_count), record);
    });
    // A cell the object keeps may share its bucket with a cell it left: entering every
    // cell of the new range puts such a bucket right again (entering is idempotent).
    bool complete = true;
    for_each_cell(new_range.low, new_range.high, [&](const int cell[3]) {
        if (!enter_bucket(level, cell_bucket(cell, level.bucket_count), record)) complete = false;
    });
    if (!complete) error("[spatialhash] no memory to enter object %p into every cell", record->object);
}

uint64_t spatialhash_t::count_cells(const level_t& level, const aabox_t& box) const
{
    cell_range_t range;
    range_of(box, level.origin, level.cell_size, range.low, range.high);
    uint64_t count = 1;
    for (unsigned i = 0; i < 3; ++i) {
        // At most 2^16 before and 2^32 + 1 cells on an axis: the product fits.
        count *= uint64_t(int64_t(range.high[i]) - range.low[i] + 1);
        // Both end cells count: 0 to 400 at cell size 200 covers cells 0, 1 and 2, so a cube of
        // that side has 27. Above the limit the result only means too many, not the true count.
        if (count > MAX_CELLS_PER_BOX) return MAX_CELLS_PER_BOX + 1;
    }
    return count;
}

int spatialhash_t::choose_bounded_level(const aabox_t& box, const void* object) const
{
    const int chosen = static_cast<int>(choose_level(box));
    for (int i = chosen; i >= 0; --i) {
        if (count_cells(levels_[i], box) > MAX_CELLS_PER_BOX) continue;
        if (i != chosen)
            warning("[spatialhash] object %p covers over %u cells at level %d: it lives at level %d", object,
                    MAX_CELLS_PER_BOX, chosen, i);
        return i;
    }
    error("[spatialhash] object %p covers over %u cells even at level 0: it is not stored", object,
          MAX_CELLS_PER_BOX);
    return -1;
}

void spatialhash_t::insert(const vec3_t& a, const vec3_t& b, void* object)
{
    // One record per object: a second insertion replaces the first.
    if (find(object)) remove(object);
    const aabox_t box = ordered_box(a, b);
    const int level = level_count_ ? choose_bounded_level(box, object) : -1;
    // Any earlier record of the object is already gone at this point, so a refused box leaves the
    // object unstored.
    if (level_count_ && level < 0) return;
    const unsigned bucket = crc12(&object, sizeof(object));
    vdatalist_node_t* first = object_buckets_[bucket];
    // Inserting before the bucket's first record, or appending when it has none, keeps every
    // bucket's records together, as find requires.
    vdatalist_node_t* node = first ? records_.insert(first) : records_.append();
    if (!node) {
        error("[spatialhash] no memory to store object %p", object);
        return;
    }
    object_buckets_[bucket] = node;
    object_record_t* record = static_cast<object_record_t*>(node->data());
    record->object = object;
    record->box = box;
    record->bucket = bucket;
    record->level = level;
    enter_levels(record);
    bounds_.enlarge(record->box);
}

bool spatialhash_t::update(void* object, const vec3_t& a, const vec3_t& b)
{
    vdatalist_node_t* node = find(object);
    if (!node) return false;
    object_record_t* record = static_cast<object_record_t*>(node->data());
    const aabox_t box = ordered_box(a, b);
    if (length_squared(box.min - record->box.min) + length_squared(box.max - record->box.max) == 0) return true;
    // An update keeps the level chosen at insertion. A false result can therefore mean an
    // oversized box as well as an unknown object, and in both cases nothing has changed.
    if (record->level >= 0 && count_cells(levels_[record->level], box) > MAX_CELLS_PER_BOX) {
        error("[spatialhash] the new box of object %p covers over %u cells at its level %d: it keeps its box",
              object, MAX_CELLS_PER_BOX, record->level);
        return false;
    }
    // move_in_level reads the old box from the record, so the new one is stored only after every
    // level has moved.
    for (int i = record->level; i >= 0; --i) move_in_level(levels_[i], record, box);
    record->box = box;
    bounds_.enlarge(box);
    return true;
}

bool spatialhash_t::remove(void* object)
{
    vdatalist_node_t* node = find(object);
    if (!node) return false;
    // The order matters: the cells are found through the record's box and the bucket's next head
    // through the node, so the node is released last.
    leave_levels(static_cast<object_record_t*>(node->data()));
    unlink_object_bucket(node);
    records_.remove_pos(node);
    return true;
}

void spatialhash_t::collect(level_t& level, unsigned bucket, const aabox_t& box, bool living_here_only)
{
    // Bucket and results are both sorted by address, so one forward pass merges them. With results
    // 10, 30 and a bucket of 20, 30, 40, the 20 goes in before 30, the 30 is skipped as a
    // duplicate and the search for 40 moves on past 30.
    vptrlist_node_t* merge_at = results_.get_head();
    for (vptrlist_node_t* node = level.buckets[bucket]; node && node->value; node = node->next) {
        const object_record_t* record = static_cast<const object_record_t*>(node->value);
        if (living_here_only && record->level != static_cast<int>(level.index)) continue;
        if (!record->box.intersects(box)) continue;
        while (merge_at && address(merge_at->value) < address(record->object)) merge_at = merge_at->next;
        if (merge_at && merge_at->value == record->object) continue;
        results_.insert(merge_at, record->object);
    }
}

const vptrlist_t& spatialhash_t::query(const vec3_t& a, const vec3_t& b)
{
    results_.remove_all();
    aabox_t box = ordered_box(a, b);
    for (unsigned i = 0; i < 3; ++i) {
        if (box.max[i] < bounds_.min[i] || box.min[i] > bounds_.max[i]) return results_;
        // Clipping loses nothing, since every stored box lies inside bounds_, and it keeps a huge
        // query from walking empty cells. It also lets choose_level see the smaller box.
        if (box.min[i] < bounds_.min[i]) box.min[i] = bounds_.min[i];
        if (box.max[i] > bounds_.max[i]) box.max[i] = bounds_.max[i];
    }
    if (level_count_ == 0) return results_;
    const unsigned first = choose_level(box);
    for (int i = static_cast<int>(first); i >= 0; --i) {
        level_t& level = levels_[i];
        cell_range_t range;
        range_of(box, level.origin, level.cell_size, range.low, range.high);
        // The first level already holds every object living there or at a finer level, so coarser
        // levels add only their own. A query starting at level 2 finds objects of levels 2 and 3
        // there, then those living at 1 and 0.
        const bool living_here_only = i != static_cast<int>(first);
        for_each_cell(range.low, range.high, [&](const int cell[3]) {
            collect(level, cell_bucket(cell, level.bucket_count), box, living_here_only);
        });
    }
    return results_;
}

void spatialhash_t::recompute()
{
    // The inverted box meets no query, and the first enlarge replaces it. Inserts and updates only
    // widen bounds_, and removals leave it alone, so this rescan is what tightens it.
    bounds_.min = vec3_t(EMPTY_BOUND, EMPTY_BOUND, EMPTY_BOUND);
    bounds_.max = vec3_t(-EMPTY_BOUND, -EMPTY_BOUND, -EMPTY_BOUND);
    for (vdatalist_node_t* node = records_.get_head(); node; node = node->next)
        bounds_.enlarge(static_cast<const object_record_t*>(node->data())->box);
}

void spatialhash_t::clear()
{
    // Cell entries and object buckets point into records_, so all three are emptied together. The
    // bucket arrays are zeroed, not freed, which keeps the levels ready for new objects.
    records_.remove_all();
    for (unsigned i = 0; i < level_count_; ++i) {
        levels_[i].cells.remove_all();
        std::memset(levels_[i].buckets, 0, sizeof(vptrlist_node_t*) * levels_[i].bucket_count);
    }
    std::memset(object_buckets_, 0, sizeof(object_buckets_));
}

}  // namespace zelvo

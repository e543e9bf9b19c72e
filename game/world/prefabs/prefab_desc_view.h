// Reading a prefab descriptor (".pdd") safely.
//
// A prefab descriptor lists the prefab's exits (its nodes), the traffic curves through it
// and its traffic light locators, all in the prefab's local frame, as little-endian words
// and floats at offsets its header gives. A view checks the whole layout once (version 14,
// one to six exits, every table and every exit's edge point range inside the data) and then
// reads the records field by field, never by casting the data. A view over a descriptor
// item holds one lock on the item's data for its lifetime.
//
// Header words: 0 version, 1 exit count, 2 curve count, 4 light locator count, 8 offset of
// the exits (1376 bytes each), 9 of the curves (128 bytes each), 11 of the locators (32
// bytes each), 14 of the edge points and 15 of the edge normals (12 bytes each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/resource/c_item_lock.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr uint32_t PREFAB_MAX_EXITS = 6;
inline constexpr uint32_t PREFAB_EXIT_LANES = 8;
inline constexpr uint32_t PREFAB_NO_CURVE = 0xFFFFFFFFu;
inline constexpr size_t PREFAB_HEADER_BYTES = 64;
inline constexpr size_t PREFAB_EXIT_BYTES = 1376;
inline constexpr size_t PREFAB_CURVE_BYTES = 128;
inline constexpr size_t PREFAB_LOCATOR_BYTES = 32;
inline constexpr size_t PREFAB_POINT_BYTES = 12;

struct prefab_exit_t {
    uint32_t first_edge_point = 0;
    uint32_t edge_point_count = 0;  // 0: the exit has no terrain side
    vec3_t position;
    vec3_t direction;                          // pointing into the prefab
    uint32_t lanes[PREFAB_EXIT_LANES] = {};    // lane curve ids, PREFAB_NO_CURVE for none
    uint32_t ending[PREFAB_EXIT_LANES] = {};   // ids of the curves that end here

    // The lanes that name a curve.
    uint32_t lane_count() const;
};

struct prefab_curve_t {
    uint32_t flags = 0;
    uint32_t exit_mask = 0;  // bit m + 1: leads to exit m
    vec3_t start, end;
    vec3_t start_tangent, end_tangent;  // unit length
    float length = 0.0f;
    uint32_t next[8] = {};
    uint32_t siblings[4] = {};
    uint32_t next_count = 0;
    uint32_t sibling_count = 0;
    uint32_t light_index = 0;
};

struct prefab_locator_t {
    vec3_t position;
    quat_t rotation;
    uint32_t exit = 0;
};

class prefab_desc_view_t {
public:
    // A view of bytes owned by the caller.
    prefab_desc_view_t(const uint8_t* data, size_t size);
    // A view of a descriptor item's data, locked while the view lives; an item that
    // cannot be loaded gives an invalid view.
    explicit prefab_desc_view_t(c_item_t* item);

    // Whether the layout was checked whole; why not (empty when it was).
    bool is_valid() const { return problem_.empty(); }
    const std::string& get_problem() const { return problem_; }

    // Valid views only; indices below the counts.
    uint32_t exit_count() const { return exit_count_; }
    uint32_t curve_count() const { return curve_count_; }
    uint32_t locator_count() const { return locator_count_; }
    prefab_exit_t exit(uint32_t index) const;
    prefab_curve_t curve(uint32_t index) const;
    prefab_locator_t locator(uint32_t index) const;
    // Edge point and normal i of the tables; i within an exit's range.
    vec3_t edge_point(uint32_t index) const;
    vec3_t edge_normal(uint32_t index) const;

    prefab_desc_view_t(const prefab_desc_view_t&) = delete;
    prefab_desc_view_t& operator=(const prefab_desc_view_t&) = delete;

private:
    void check();
    bool table_fits(size_t offset, uint64_t count, size_t record, const char* what);
    uint32_t word(size_t offset) const;
    float real(size_t offset) const;
    vec3_t vector(size_t offset) const;

    c_item_lock_t lock_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::string problem_;
    uint32_t exit_count_ = 0, curve_count_ = 0, locator_count_ = 0;
    size_t exits_ = 0, curves_ = 0, locators_ = 0, points_ = 0, normals_ = 0;
    uint64_t point_count_ = 0;  // points the exits' ranges reach
};

}  // namespace zelvo

#pragma GCC visibility pop

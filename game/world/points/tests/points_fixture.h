// The point item tests' fixture: the world tests' fixture (a world controller made current)
// with the point item classes registered, map records in memory files, and the editor
// lines read back from the debug line cache.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/world/testing/world_fixture.h"
#include "zxcore/testing/memory_file.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// One queued editor line strip.
struct drawn_line_t {
    std::vector<vec3_t> points;
    uint32_t colour;
};

class points_test : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new item of the class, owned by the world's item array at the next save index.
    template <class T>
    T* add_point_item()
    {
        T* item = static_cast<T*>(T::create_instance(system));
        item->save_index = world->items.count;
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
        return item;
    }
    // The node array grows by count empty slots (as the map loader grows it).
    void add_empty_node_slots(unsigned count);
    // The item's saved record.
    static std::vector<uint8_t> save(kdop_item_u* item);
    // Loads bytes from offset 4 (past the type code, which the map loader reads).
    static bool load(kdop_item_u* item, const std::vector<uint8_t>& bytes, uint32_t node_index_base = 0);
    // The strips queued since the last call, emptied.
    static std::vector<drawn_line_t> lines();

    node_item_u* node_at(unsigned index) const { return static_cast<node_item_u*>(world->nodes.data[index]); }
};

// Little-endian fields of a record.
uint32_t record_u32(const std::vector<uint8_t>& bytes, size_t offset);
uint64_t record_u64(const std::vector<uint8_t>& bytes, size_t offset);
float record_f32(const std::vector<uint8_t>& bytes, size_t offset);
void record_put_u32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);

// Where an item's own fields begin: after the type code and the common part.
inline constexpr size_t POINT_FIELDS = 4 + ITEM_COMMON_RECORD_BYTES;

// Equal within a float's rounding of the values the tests use.
inline bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-4f)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

}  // namespace zelvo

#pragma GCC visibility pop

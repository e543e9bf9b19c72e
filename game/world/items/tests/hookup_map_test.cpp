// The hook-up state map: operation sequences, removal keeping the order, and an insert
// whose value array cannot grow.
#include <gtest/gtest.h>

#include "game/world/items/hookup_map.h"
#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {
namespace {

// The map compares keys as pointers, so only the addresses of these descriptors matter; being
// elements of one array makes them distinct.
const unit_descriptor_t classes[3] = {};
const unit_descriptor_t* const a = &classes[0];
const unit_descriptor_t* const b = &classes[1];
const unit_descriptor_t* const c = &classes[2];
// Only the addresses of these serve as values; the ints themselves are never read.
int states[3];

// Tells an absent key from a key whose value is null: absent gives an all-ones pointer, which no
// entry in these tests holds.
const void* value_of(const hookup_map_t& map, hookup_map_t::key_t key)
{
    const hookup_map_t::value_t* value = map.find(key);
    return value ? *value : reinterpret_cast<const void*>(-1);
}

TEST(hookup_map, insert_add_set_and_find_as_a_sequence)
{
    hookup_map_t map;
    EXPECT_EQ(map.find(a), nullptr) << "an empty map finds nothing";
    EXPECT_FALSE(map.contains(a));
    EXPECT_FALSE(map.set(a, &states[0])) << "set of an absent key";
    EXPECT_TRUE(map.insert(a, &states[0]));
    EXPECT_FALSE(map.insert(a, &states[1])) << "a key twice";
    EXPECT_EQ(value_of(map, a), &states[0]) << "the first value stays";
    EXPECT_TRUE(map.add(b, &states[1]));
    EXPECT_FALSE(map.add(b, &states[2]));
    EXPECT_TRUE(map.insert(nullptr, &states[2])) << "the null class is a key like any";
    EXPECT_TRUE(map.contains(b));
    // set overwrites the value in place, so b still counts once in the total of three below.
    EXPECT_TRUE(map.set(b, &states[2]));
    EXPECT_EQ(value_of(map, b), &states[2]);
    EXPECT_EQ(value_of(map, nullptr), &states[2]);
    EXPECT_EQ(map.get_count(), 3u);
    map.clear();
    EXPECT_EQ(map.get_count(), 0u);
    // Both counts are checked because the keys and the values are cleared separately.
    EXPECT_EQ(map.get_value_count(), 0u);
    EXPECT_EQ(map.find(a), nullptr);
}

TEST(hookup_map, removing_the_first_of_three_keeps_the_others_in_order)
{
    hookup_map_t map;
    map.insert(a, &states[0]);
    map.insert(b, &states[1]);
    map.insert(c, &states[2]);
    // Removing entry 0 moves b to index 0 and c to index 1 in both arrays; if only one array
    // moved, the values found below would belong to the wrong keys.
    EXPECT_TRUE(map.remove(a));
    EXPECT_FALSE(map.remove(a)) << "absent now";
    EXPECT_EQ(map.get_count(), 2u);
    EXPECT_EQ(map.get_value_count(), 2u);
    EXPECT_EQ(value_of(map, b), &states[1]);
    EXPECT_EQ(value_of(map, c), &states[2]);
    // find gives addresses inside one value array, so neighbouring entries lie exactly one element
    // apart.
    EXPECT_EQ(map.find(b) + 1, map.find(c)) << "b before c";
}

// A map over arrays of fixed capacity: two keys, one value.
class limited_map_t : public hookup_map_t {
public:
    // The base constructor runs before the two member arrays are constructed, so it may only store
    // their addresses and must not use the arrays.
    limited_map_t() : hookup_map_t(&keys_, &values_) {}

private:
    array_fixed_t<key_t, 2> keys_;
    array_fixed_t<value_t, 1> values_;
};

TEST(hookup_map, an_insert_whose_value_array_cannot_grow_changes_neither_array)
{
    limited_map_t map;
    EXPECT_TRUE(map.insert(a, &states[0]));
    // The second insert needs room for two. The key array has it and the value array does not, so
    // the insert must be refused before the key is appended.
    EXPECT_FALSE(map.insert(b, &states[1]));
    EXPECT_EQ(map.get_count(), 1u);
    EXPECT_EQ(map.get_value_count(), 1u);
    EXPECT_FALSE(map.contains(b));
    EXPECT_EQ(value_of(map, a), &states[0]);
}

}  // namespace
}  // namespace zelvo

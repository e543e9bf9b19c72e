// Helpers of the memory manager's tests: small resource classes, a manager over a pool of
// a few KiB, holding items as the library's lock holders do, and reading a pool's layout.
//
// Classes (registered in no bank; the manager creates them from their descriptors):
//   test_resource_u   loads data of a chosen size filled with a pattern of its name, then
//                     enters the LRU as a holder that releases its fix does; records moves
//   derived_resource_u  a test_resource_u of its own class
//   other_resource_u    a resource of an unrelated class
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/mm_manager.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// What the test resources do, set by each test.
struct test_resources_t {
    struct move_t {
        std::string name;
        void* old_data;
        void* new_data;
        bool is_after;  // post_move (else pre_move)
    };

    std::map<std::string, size_t> sizes;  // data size by name; 64 when absent
    std::vector<std::string> failing;     // names whose load fails
    std::vector<move_t> moves;
    std::function<void(c_item_t*)> during_load;  // called inside a load, before the data exists

    size_t size_of(const std::string& name) const;
    bool is_failing(const std::string& name) const;
};

test_resources_t& test_resources();

class test_resource_u : public resource_unit_u {
    ZX_UNIT(test_resource_u, resource_unit_u);

    bool load_memory() override;
    void pre_move(void* old_address, void* new_address) override;
    void post_move(void* old_address, void* new_address) override;
};

class derived_resource_u : public test_resource_u {
    ZX_UNIT(derived_resource_u, test_resource_u);
};

class other_resource_u : public resource_unit_u {
    ZX_UNIT(other_resource_u, resource_unit_u);
};

// Whether the item's resident data still holds the pattern its load wrote.
bool holds_pattern(const c_item_t* item);

// Held access as the library's lock holders take it: a reference, a load when not resident,
// then a fix (or a lock) on the item and on the counter it shares with its parent.
void hold_fixed(c_item_t* item);
void hold_locked(c_item_t* item);
// Drops what hold_fixed / hold_locked took; an item neither fixed nor locked any more enters
// the LRU again.
void drop_fixed(c_item_t* item);
void drop_locked(c_item_t* item);

// One block of a pool as its chain shows it.
struct block_view_t {
    size_t offset;  // of the header from the pool's start
    size_t size;
    bool is_used;
    bool operator==(const block_view_t&) const = default;
};
std::vector<block_view_t> pool_layout(const mm_pool_t& pool);
std::string describe(const std::vector<block_view_t>& layout);

// The log's message texts with every address ("0x..." or "(nil)") written as "@".
std::vector<std::string> masked_messages(const capture_log_t& log);

// A manager with one pool of POOL_SIZE bytes in its own unit system; every item left is
// destroyed at the end and the test resources are reset.
class mm_test : public testing::Test {
protected:
    static constexpr size_t POOL_SIZE = 4096;

    mm_test();
    ~mm_test() override;

    c_item_t* load(const char* name, size_t size, uint32_t flags = 0, unsigned type = 3,
                   const unit_descriptor_t* descriptor = &test_resource_u::unit_descriptor);
    unsigned char* pool_start() const { return manager.get_heap().get_pool(0).start; }

    unit_bank_t bank;
    unit_system_t units{bank};
    std::vector<unsigned char> memory;
    mm_manager_t manager{&units};
};

}  // namespace zelvo
